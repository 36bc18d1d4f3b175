/*
 * Tests the compound index layer in several areas: key encodings and their byte order, bulk-sorted
 * key lists, and tag trees built in bulk and then changed one pair at a time. It also covers
 * cursors with seeks, scopes and ordinals, damage reports, and two processes sharing one file.
 * Files written by other programs are opened, and an outside Perl reader walks the files written
 * here. Most tree tests compare check() or entries() against a model of (key, recno) pairs held in
 * a vector or set. Damage tests rewrite bytes of T.CDX between a create and a reopen.
 */
#include "xbase/cdx_file.h"
#include "xbase/cdx_key.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using namespace xbase;

namespace {

// Writes two lowercase hex digits per byte, high nibble first, so "AB" becomes "4142". Expected
// encodings and the Perl reader's output use this form.
std::string hex(std::string_view bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

using Pair = std::pair<std::string, std::uint32_t>;

// Keeps only key and record number, so entry lists compare with == against models and against each
// other.
std::vector<Pair> pairs(const std::vector<CdxEntry>& entries) {
    std::vector<Pair> out;
    for (const auto& e : entries)
        out.emplace_back(e.key, e.recno);
    return out;
}

// Fields not set here keep their CdxTagSpec defaults. Tests change keyType or unique on the
// returned copy.
CdxTagSpec charSpec(const std::string& name, std::size_t length) {
    CdxTagSpec specEntry;
    specEntry.name = name;
    specEntry.expression = "UPPER(" + name + ")";
    specEntry.keyLength = length;
    return specEntry;
}

// Lengths run from 0 to maxLength, so empty words occur; callers pad every word with
// cdxkey::character.
std::string randomWord(std::mt19937& rng, std::size_t maxLength) {
    std::uniform_int_distribution<std::size_t> len(0, maxLength);
    std::uniform_int_distribution<int> letter(0, 5); // few letters: many shared prefixes
    std::string s(len(rng), ' ');
    for (char& c : s)
        c = static_cast<char>('A' + letter(rng));
    return s;
}

// ------------------------------------------------------------------------------------------
// Key encoding

TEST(CdxKeys, EncodingsMatchFoxProFiles) {
    struct Case {
        std::string key;
        const char* hex;
    };
    // The expected bytes show several rules. Integers are stored big-endian with the sign bit
    // flipped: -1 is 7fffffff and 0 is 80000000. 0 and -0.0 encode alike. Character keys are
    // padded with spaces or cut to length. The null marker adds a leading 0x80 byte, and a null
    // key of length 4 is five zero bytes.
    const Case cases[] = {
        {cdxkey::integer(1), "80000001"},
        {cdxkey::integer(-1), "7fffffff"},
        {cdxkey::integer(0), "80000000"},
        {cdxkey::date(2450269), "c142b1ae80000000"},
        {cdxkey::number(0), "8000000000000000"},
        {cdxkey::number(-0.0), "8000000000000000"},
        {cdxkey::character("AB", 4), "41422020"},
        {cdxkey::character("ABCDEF", 4), "41424344"},
        {cdxkey::logical(true), "54"},
        {cdxkey::withNullMarker(cdxkey::integer(1)), "8080000001"},
        {cdxkey::nullKey(4, '\0'), "0000000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hex(c.key), c.hex);
    // Decoding reverses the encoding for a negative integer and a negative fraction.
    EXPECT_EQ(cdxkey::decodeInteger(cdxkey::integer(-123456)), -123456);
    EXPECT_EQ(cdxkey::decodeNumber(cdxkey::number(-2.5)), -2.5);
}

// Compares the encoded strings with std::string's <. Each neighbour in these sorted lists must
// therefore encode to larger bytes, across sign changes and extreme magnitudes.
TEST(CdxKeys, ByteOrderIsValueOrder) {
    const double numbers[] = {-1e300, -1000.5, -1, -0.25, 0, 1e-300, 0.25, 1, 2, 1000.5, 1e300};
    for (std::size_t i = 1; i < std::size(numbers); ++i)
        EXPECT_LT(cdxkey::number(numbers[i - 1]), cdxkey::number(numbers[i])) << numbers[i];
    const std::int32_t ints[] = {INT32_MIN, -70000, -1, 0, 1, 70000, INT32_MAX};
    for (std::size_t i = 1; i < std::size(ints); ++i)
        EXPECT_LT(cdxkey::integer(ints[i - 1]), cdxkey::integer(ints[i])) << ints[i];
    EXPECT_LT(cdxkey::dateTime(2450269, 0), cdxkey::dateTime(2450269, 1000));
    // The last millisecond of a day must sort before the next day's date key.
    EXPECT_LT(cdxkey::dateTime(2450269, 86399000), cdxkey::date(2450270));
}

// ------------------------------------------------------------------------------------------
// Trees on (key, recno) pairs, checked against a model

// Bulk builds sort keys eight bytes at a time; the order must be the byte order of the whole
// key (reversed for descending tags) with record numbers ascending among equal keys.
TEST(CdxKeyLists, SortInKeyOrderWithRecordNumbersAmongEqualKeys) {
    struct Case {
        std::size_t keyLength;
        bool descending;
        bool shuffledRecnos;
        std::size_t count;
    };
    // Key lengths below, at and above eight bytes test keys shorter than one chunk, exactly one
    // chunk and many chunks, up to 240 bytes.
    const Case cases[] = {
        {1, false, false, 5000},  {5, true, false, 3000},   {8, false, true, 4000},
        {12, false, false, 9000}, {16, true, true, 20000},  {20, false, false, 40},
        {240, true, false, 700},  {9, false, false, 30000},
    };
    for (const auto& c : cases) {
        // Seeding from the case's shape makes each case reproducible.
        std::mt19937 rng(static_cast<unsigned>(c.keyLength * 31 + c.count));
        std::vector<std::uint32_t> recnos(c.count);
        for (std::size_t i = 0; i < c.count; ++i)
            recnos[i] = static_cast<std::uint32_t>(i + 1);
        if (c.shuffledRecnos)
            std::shuffle(recnos.begin(), recnos.end(), rng);
        CdxKeyList keys(c.keyLength);
        std::vector<Pair> model;
        std::uniform_int_distribution<int> byte(0, 255);
        for (std::uint32_t r : recnos) {
            // Few distinct words and some high bytes: long runs of equal leading chunks.
            std::string key = cdxkey::character(randomWord(rng, c.keyLength), c.keyLength);
            // Every seventh record gets a random last byte, often above 0x7F. Only an unsigned
            // byte comparison orders these as memcmp does.
            if (!key.empty() && r % 7 == 0)
                key.back() = static_cast<char>(byte(rng));
            keys.add(key, r);
            model.emplace_back(key, r);
        }
        // memcmp compares unsigned bytes. Descending reverses only the key comparison, and equal
        // keys still go by ascending record number, the rule keys.sort must match.
        std::stable_sort(model.begin(), model.end(), [&](const Pair& a, const Pair& b) {
            int k = std::memcmp(a.first.data(), b.first.data(), c.keyLength);
            if (k != 0)
                return c.descending ? k > 0 : k < 0;
            return a.second < b.second;
        });
        keys.sort(c.descending);
        std::vector<Pair> sorted;
        for (std::size_t i = 0; i < keys.size(); ++i)
            sorted.emplace_back(std::string(keys.key(i)), keys.recno(i));
        EXPECT_EQ(sorted, model) << "key length " << c.keyLength << (c.descending ? " desc" : "");
    }
}

class CdxTree : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    // dir is declared before file, so it is built first and file can be formed from its path.
    std::filesystem::path file = dir / "T.CDX";
};

TEST_F(CdxTree, BulkBuildWritesEveryPairInOrderAndReportsProgress) {
    auto cdx = CdxFile::create(file, CdxFile::Mode::Shared);
    std::mt19937 rng(7);
    std::vector<Pair> model;
    CdxKeyList keys(12);
    // Words of at most 12 letters from A to F repeat often, so many pairs differ only in record
    // number.
    for (std::uint32_t r = 1; r <= 20000; ++r) {
        std::string key = cdxkey::character(randomWord(rng, 12), 12);
        keys.add(key, r);
        model.emplace_back(key, r);
    }
    // Sorting the pairs orders them by key bytes and then record number, the order check()
    // returns.
    std::sort(model.begin(), model.end());
    std::size_t lastDone = 0;
    std::size_t calls = 0;
    CdxTag& tag =
        cdx->createTag(charSpec("NAME", 12), keys, [&](std::size_t done, std::size_t total) {
            EXPECT_EQ(total, 20000u);
            EXPECT_GE(done, lastDone);
            lastDone = done;
            ++calls;
        });
    EXPECT_EQ(lastDone, 20000u);
    EXPECT_GT(calls, 1u);
    EXPECT_EQ(pairs(tag.check()), model);

    // A second open must find the expression and every pair, so the build is held in the file
    // itself.
    auto reopened = CdxFile::open(file, CdxFile::Mode::Shared);
    ASSERT_EQ(reopened->tagCount(), 1u);
    EXPECT_EQ(reopened->tag(0).expression(), "UPPER(NAME)");
    EXPECT_EQ(pairs(reopened->tag(0).check()), model);
}

TEST_F(CdxTree, RandomInsertsAndRemovesKeepTheTreeSound) {
    struct Shape {
        std::size_t keyLength;
        CdxKeyType type;
        std::size_t initial;
    };
    // All four tags share one file. The first starts from an empty bulk build; the others start
    // with 3000, 500 and 50 pairs.
    const Shape shapes[] = {{1, CdxKeyType::Character, 0},
                            {8, CdxKeyType::Binary, 3000},
                            {40, CdxKeyType::Character, 500},
                            {240, CdxKeyType::Character, 50}};
    std::mt19937 rng(11);
    auto cdx = CdxFile::create(file, CdxFile::Mode::Shared);
    int n = 0;
    for (const auto& shape : shapes) {
        auto makeKey = [&] {
            if (shape.type == CdxKeyType::Binary)
                return cdxkey::number(static_cast<double>(rng() % 2000) - 1000);
            return cdxkey::character(randomWord(rng, shape.keyLength), shape.keyLength);
        };
        std::set<Pair> model;
        CdxKeyList keys(shape.keyLength);
        std::uint32_t recno = 0;
        for (std::size_t i = 0; i < shape.initial; ++i) {
            std::string k = makeKey();
            // The third argument is the pad byte: a space for character keys, zero for binary
            // ones.
            keys.add(k, ++recno, shape.type == CdxKeyType::Character ? ' ' : '\0');
            model.emplace(k, recno);
        }
        CdxTagSpec specEntry = charSpec("T" + std::to_string(++n), shape.keyLength);
        specEntry.keyType = shape.type;
        CdxTag& tag = cdx->createTag(specEntry, keys);
        for (int round = 0; round < 4000; ++round) {
            // About two rounds in three insert and the rest remove a random model pair. An empty
            // model always inserts.
            if (model.empty() || rng() % 3 != 0) {
                std::string k = makeKey();
                // A third of inserts reuse an existing record number, so one record can hold
                // several keys. The rest take a new number.
                std::uint32_t r = rng() % 3 == 0 && recno ? 1 + rng() % recno : ++recno;
                // Only pairs new to the model reach the tag, so every insert made must succeed.
                if (model.emplace(k, r).second) {
                    ASSERT_TRUE(tag.insert(k, r));
                }
            } else {
                auto it = model.begin();
                std::advance(it, rng() % model.size());
                ASSERT_TRUE(tag.remove(it->first, it->second));
                model.erase(it);
            }
        }
        // No round uses record 999999, so this removal must fail and leave the tree unchanged.
        EXPECT_FALSE(tag.remove(makeKey(), 999999));
        EXPECT_EQ(pairs(tag.check()), std::vector<Pair>(model.begin(), model.end()))
            << "key length " << shape.keyLength;
        // Emptying the tree leaves a usable root.
        for (const auto& p : model)
            ASSERT_TRUE(tag.remove(p.first, p.second));
        // After every pair is removed, the tag must check as empty and still accept an insert.
        EXPECT_TRUE(tag.check().empty());
        std::string k = makeKey();
        tag.insert(k, 1);
        EXPECT_EQ(tag.check().size(), 1u);
    }
    // Each of the four tags ends with the single pair inserted after it was emptied, and a fresh
    // open must see that pair.
    auto reopened = CdxFile::open(file, CdxFile::Mode::Shared);
    EXPECT_EQ(reopened->tagCount(), 4u);
    for (CdxTag* t : reopened->tags())
        EXPECT_EQ(t->check().size(), 1u) << t->name();
}

TEST_F(CdxTree, TagsKeepCreationOrderAndFreedPagesAreReused) {
    // Opens in exclusive mode, unlike the shared mode of most tests.
    auto cdx = CdxFile::create(file, CdxFile::Mode::Exclusive);
    const char* names[] = {"NAME", "ID", "REFNO", "MTAG", "STATUS"};
    // Each tag gets 3000 number strings in scrambled order, so each tag spans many pages.
    for (const char* name : names) {
        CdxKeyList keys(8);
        for (std::uint32_t r = 1; r <= 3000; ++r)
            keys.add(std::to_string(r * 7919 % 3001), r);
        cdx->createTag(charSpec(name, 8), keys);
    }
    for (std::size_t i = 0; i < std::size(names); ++i)
        EXPECT_EQ(cdx->tag(i).name(), names[i]);
    // Lookup by name ignores case, so "refno" finds REFNO, the third tag.
    EXPECT_EQ(cdx->findTag("refno"), &cdx->tag(2));
    EXPECT_EQ(cdx->findTag("nothing"), nullptr);

    // The size is taken before ID is removed. The 300 inserts into REFNO afterwards must fit in
    // the pages ID gave back, so the size stays the same.
    auto size = std::filesystem::file_size(file);
    cdx->removeTag("ID");
    EXPECT_EQ(cdx->tagCount(), 4u);
    EXPECT_EQ(cdx->tag(1).name(), "REFNO");
    CdxTag& refno = cdx->tag(1);
    for (std::uint32_t r = 3001; r <= 3300; ++r)
        refno.insert(cdxkey::character(std::to_string(r), 8), r);
    EXPECT_EQ(std::filesystem::file_size(file), size) << "new nodes should come from freed pages";
    EXPECT_EQ(refno.check().size(), 3300u);
    // ID is already gone, so a second removal throws.
    EXPECT_THROW(cdx->removeTag("ID"), Error);

    CdxKeyList bad(8);
    // A 13-character tag name and a key length of 300 are both refused with Error.
    EXPECT_THROW(cdx->createTag(charSpec("TOO_LONG_NAME", 8), bad), Error);
    EXPECT_THROW(cdx->createTag(charSpec("X", 300), bad), Error);
}

TEST_F(CdxTree, UniqueTagsHoldTheFirstRecordOfEachKey) {
    auto cdx = CdxFile::create(file, CdxFile::Mode::Shared);
    CdxKeyList keys(2);
    // Three records share AA and arrive out of order.
    for (std::uint32_t r : {5u, 3u, 9u})
        keys.add("AA", r);
    keys.add("BB", 4);
    CdxTagSpec specEntry = charSpec("U", 2);
    specEntry.unique = true;
    CdxTag& tag = cdx->createTag(specEntry, keys);
    // Record 3 is the lowest holding AA, so after the build sorts by key and record number it
    // comes first and is the one a unique tag keeps.
    EXPECT_EQ(pairs(tag.entries()), (std::vector<Pair>{{"AA", 3}, {"BB", 4}}));
    // BB already has an entry, so a unique tag refuses a second one from another record.
    EXPECT_FALSE(tag.insert("BB", 1));
    EXPECT_TRUE(tag.insert("CC", 1));
    // The unique flag survives a reopen.
    EXPECT_TRUE(CdxFile::open(file, CdxFile::Mode::Shared)->tag(0).unique());
}

// ------------------------------------------------------------------------------------------
// Cursors

class CdxCursors : public CdxTree {
protected:
    // B, D, F, H and Y each get keys from 10000 to 10299 on 300 consecutive records: B takes
    // 1–300, D 301–600, F 601–900, H 901–1200 and Y 1201–1500. The extra D10005 takes record 1501,
    // for 1501 pairs in all.
    void SetUp() override {
        cdx = CdxFile::create(file, CdxFile::Mode::Shared);
        CdxKeyList keys(6);
        // Three keys per prefix letter, "A00001".., plus equal keys in record number order.
        std::uint32_t r = 0;
        for (char letter : std::string("BDFHY"))
            for (int i = 0; i < 300; ++i)
                keys.add(std::string(1, letter) + std::to_string(10000 + i), ++r);
        keys.add("D10005", ++r);
        tag = &cdx->createTag(charSpec("K", 6), keys);
    }
    std::unique_ptr<CdxFile> cdx;
    CdxTag* tag = nullptr;
};

TEST_F(CdxCursors, SeekExactSoftAndPartial) {
    CdxCursor c(*tag);
    struct Case {
        const char* probe;
        bool soft;
        bool found;
        const char* key; // nullptr = eof
        std::uint32_t recno;
    };
    // Record numbers follow from SetUp. D10005 is D's sixth key, 301 + 5 = 306. F10200 is 601 +
    // 200 = 801. B10299 is 300.
    const Case cases[] = {
        {"D10005", false, true, "D10005", 306},  // first of two equal keys
        {"D", false, true, "D10000", 301},       // a partial key matches keys beginning with it
        {"d", false, false, nullptr, 0},         // seeks are byte exact
        {"C", false, false, nullptr, 0},         // exact miss: eof
        {"C", true, false, "D10000", 301},       // soft miss: next key
        {"F102", true, true, "F10200", 801},     //
        {"Z", true, false, nullptr, 0},          // soft past the end: eof
        {"B10299Q", false, true, "B10299", 300}, // cut to the key length
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.probe);
        // seek reports whether the key was found. A soft miss can still leave the cursor valid, so
        // validity is checked separately.
        EXPECT_EQ(c.seek(k.probe, k.soft), k.found);
        ASSERT_EQ(c.valid(), k.key != nullptr);
        if (k.key) {
            EXPECT_EQ(c.key(), k.key);
            EXPECT_EQ(c.recno(), k.recno);
        }
    }
    ASSERT_TRUE(c.seek("D10005", false));
    // The second D10005, record 1501, comes straight after record 306, and D10006 follows it.
    ASSERT_TRUE(c.next());
    EXPECT_EQ(c.recno(), 1501u);
    ASSERT_TRUE(c.next());
    EXPECT_EQ(c.key(), "D10006");
}

TEST_F(CdxCursors, WalksBothWaysAcrossLeaves) {
    CdxCursor c(*tag);
    std::vector<Pair> forward;
    for (bool ok = c.first(); ok; ok = c.next())
        forward.emplace_back(c.key(), c.recno());
    EXPECT_EQ(forward, pairs(tag->entries()));
    std::vector<Pair> backward;
    for (bool ok = c.last(); ok; ok = c.prev())
        backward.emplace_back(c.key(), c.recno());
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(backward, forward);
    // Stepping back from the first pair leaves the cursor invalid.
    EXPECT_FALSE(c.valid());
    // With no scope set, the count covers every pair.
    EXPECT_EQ(c.countInScope(), 1501u);
}

TEST_F(CdxCursors, ScopesLimitMovementSeeksAndCounts) {
    CdxCursor c(*tag);
    // Bounds match keys that begin with them, so "Y" to "Y" covers all 300 Y keys.
    c.setScope(std::string("Y"), std::string("Y"));
    EXPECT_EQ(c.countInScope(), 300u);
    ASSERT_TRUE(c.first());
    EXPECT_EQ(c.key(), "Y10000");
    ASSERT_TRUE(c.last());
    EXPECT_EQ(c.key(), "Y10299");
    EXPECT_FALSE(c.next());
    // A soft seek before the scope returns false yet leaves the cursor on the scope's first key.
    EXPECT_FALSE(c.seek("B", true)) << "a key before the scope lands on its top";
    EXPECT_EQ(c.key(), "Y10000");

    c.setScope(std::string("D10005"), std::string("F10001"));
    // The 298 pairs are D10005 twice (records 306 and 1501), D10006 to D10299 (294 pairs), then
    // F10000 and F10001.
    EXPECT_EQ(c.countInScope(), 298u);
    ASSERT_TRUE(c.first());
    EXPECT_EQ(c.recno(), 306u);
    EXPECT_FALSE(c.prev());
    // An exact seek outside the scope fails and leaves the cursor invalid.
    EXPECT_FALSE(c.seek("H", false));
    EXPECT_FALSE(c.valid());

    // No key starts with C, so this scope is empty.
    c.setScope(std::string("C"), std::string("C"));
    EXPECT_EQ(c.countInScope(), 0u);
    EXPECT_FALSE(c.first());
    EXPECT_FALSE(c.last());
    c.clearScope();
    EXPECT_EQ(c.countInScope(), 1501u);
}

// Ordinals come from the leaves' key counts: every pair's ordinal is its place in the walk,
// within the scope, and stays right while the tree changes under it.
TEST_F(CdxCursors, OrdinalsMatchTheWalk) {
    CdxCursor c(*tag);
    // Walks forward checking each ordinal against its position, then jumps to every ordinal from
    // last to first and expects the same pair. One past the end must fail and invalidate the
    // cursor.
    const auto check = [&c](std::size_t expectedCount) {
        std::vector<Pair> walked;
        for (bool ok = c.first(); ok; ok = c.next()) {
            ASSERT_EQ(c.ordinal(), walked.size());
            walked.emplace_back(c.key(), c.recno());
        }
        ASSERT_EQ(walked.size(), expectedCount);
        ASSERT_EQ(c.countInScope(), expectedCount);
        for (std::size_t i = walked.size(); i-- > 0;) {
            ASSERT_TRUE(c.goToOrdinal(i));
            ASSERT_EQ(Pair(c.key(), c.recno()), walked[i]);
        }
        EXPECT_FALSE(c.goToOrdinal(expectedCount));
        EXPECT_FALSE(c.valid());
    };
    check(1501);
    c.setScope(std::string("D10005"), std::string("F10001"));
    check(298);
    // A lower bound above the upper bound gives an empty scope.
    c.setScope(std::string("F"), std::string("D"));
    check(0);
    c.clearScope();
    for (std::uint32_t r = 0; r < 400; ++r)
        tag->insert("E" + std::to_string(20000 + r), 5000 + r);
    // The 400 E keys raise the total to 1901 and change the leaf key counts that ordinals are
    // computed from.
    check(1901);
}

TEST_F(CdxCursors, KeepTheirPlaceWhileTheTreeChanges) {
    CdxCursor c(*tag);
    // F10100 is record 701.
    ASSERT_TRUE(c.seek("F10100", false));
    // Enough inserts before the cursor to split leaves under it.
    for (std::uint32_t r = 0; r < 400; ++r)
        tag->insert("E" + std::to_string(20000 + r), 5000 + r);
    ASSERT_TRUE(c.next());
    EXPECT_EQ(c.key(), "F10101");
    ASSERT_TRUE(c.prev());
    EXPECT_EQ(c.key(), "F10100");
    // The pair under the cursor goes away: next lands on what followed it.
    tag->remove("F10100", c.recno());
    // With the cursor's pair gone, next moves to what followed it.
    ASSERT_TRUE(c.next());
    EXPECT_EQ(c.key(), "F10101");
    // Removing the pair under the cursor again, prev lands on F10099, the pair before the removed
    // one.
    tag->remove("F10101", c.recno());
    ASSERT_TRUE(c.prev());
    EXPECT_EQ(c.key(), "F10099");
    // B10007 is record 8, that is 1 + 7.
    EXPECT_TRUE(c.goTo("B10007", 8));
    EXPECT_FALSE(c.stale());
    // No pair B10007/9 exists, so goTo returns false and stops on the following pair.
    EXPECT_FALSE(c.goTo("B10007", 9)) << "lands on the pair after";
    EXPECT_EQ(c.key(), "B10008");
    // Inserting the exact pair the cursor was last sent to makes the cursor report stale.
    tag->insert("B10007", 9);
    EXPECT_TRUE(c.stale());
}

// ------------------------------------------------------------------------------------------
// Damage

TEST_F(CdxTree, DamageIsReportedWithFileAndTag) {
    struct Case {
        const char* what;
        std::function<void(std::fstream&, std::uint32_t root)> damage;
        const char* expect;
    };
    // Each case spoils the root of a freshly built 2000-key tag: its type byte, its first child
    // pointer, or its first separator key.
    const Case cases[] = {
        {"node type",
         [](std::fstream& f, std::uint32_t root) {
             f.seekp(root);
             f.put(char(0x40));
         },
         "bad node type"},
        {"child pointer",
         [](std::fstream& f, std::uint32_t root) {
             // Skips 12 header bytes, the 8-byte key and its 4-byte record number.
             f.seekp(root + 12 + 8 + 4); // first child of the root, big-endian
             f.write("\x7f\x00\x00\x00", 4);
         },
         "outside the file"},
        {"key order",
         [](std::fstream& f, std::uint32_t root) {
             f.seekp(root + 12); // first separator key
             // "zzzzzzzz" sorts after every digit key, so the first separator exceeds those after
             // it.
             f.write("zzzzzzzz", 8);
         },
         "out of order"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        std::uint32_t root = 0;
        {
            auto cdx = CdxFile::create(file, CdxFile::Mode::Shared);
            CdxKeyList keys(8);
            for (std::uint32_t r = 1; r <= 2000; ++r)
                keys.add(std::to_string(100000 + r), r);
            cdx->createTag(charSpec("DATE", 8), keys);
        }
        {
            // The first tag's header follows the file header and the tag list's root leaf.
            std::ifstream in(file, std::ios::binary);
            in.seekg(1024 + 512);
            in.read(reinterpret_cast<char*>(&root), 4);
        }
        {
            std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
            k.damage(f, root);
        }
        auto cdx = CdxFile::open(file, CdxFile::Mode::Shared);
        try {
            cdx->tag(0).check();
            ADD_FAILURE() << "no damage reported";
        } catch (const CdxDamaged& e) {
            // The message must name the file path and the tag as well as the fault.
            EXPECT_NE(std::string(e.what()).find("index damaged: " + file.string() + ", tag DATE"),
                      std::string::npos)
                << e.what();
            EXPECT_NE(std::string(e.what()).find(k.expect), std::string::npos) << e.what();
        }
    }
    {
        // Five bytes cannot hold a header, so even opening the file reports damage.
        std::ofstream f(file, std::ios::binary | std::ios::trunc);
        f << "short";
    }
    EXPECT_THROW(CdxFile::open(file, CdxFile::Mode::Shared), CdxDamaged);
}

// Writes little-endian, the order a node's left and right pointers use.
void put32At(std::fstream& f, std::uint32_t at, std::uint32_t v) {
    const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    f.seekp(at);
    f.write(b, 4);
}

// Every way of walking the tag either gives each pair once in order or reports damage; a
// bounded walk stands in for one that would never end.
void expectWalksReportDamage(CdxTag& tag, std::size_t pairs, bool counting) {
    auto expectDamage = [&](const char* how, const std::function<void()>& walk) {
        SCOPED_TRACE(how);
        try {
            walk();
            ADD_FAILURE() << "walk finished without reporting the damage";
        } catch (const CdxDamaged& e) {
            EXPECT_NE(std::string(e.what()).find("index damaged: "), std::string::npos);
            EXPECT_EQ(e.tag(), "DATE");
        }
    };
    // A walk running past twice the pair count throws std::runtime_error, which expectDamage does
    // not catch. A looping walk therefore fails the test instead of hanging.
    auto bounded = [&](std::size_t steps) {
        if (steps > 2 * pairs)
            throw std::runtime_error("walk does not end");
    };
    expectDamage("forward", [&] {
        CdxCursor c(tag);
        std::size_t steps = 0;
        for (bool ok = c.first(); ok; ok = c.next())
            bounded(++steps);
    });
    expectDamage("backward", [&] {
        CdxCursor c(tag);
        std::size_t steps = 0;
        for (bool ok = c.last(); ok; ok = c.prev())
            bounded(++steps);
    });
    expectDamage("entries", [&] { tag.entries(); });
    // When counting is false the count is left out, since a count can total correctly over damage
    // it does not look at.
    if (counting)
        expectDamage("count", [&] { CdxCursor(tag).countInScope(); });
    expectDamage("check", [&] { tag.check(); });
}

TEST_F(CdxTree, BrokenLeafChainsAreReportedByEveryWalk) {
    struct Case {
        const char* what;
        std::function<void(std::fstream&, const std::vector<std::uint32_t>& leaves)> damage;
        bool countSees; // a count needs no order: swapped leaves count right
    };
    // Setting leaves[1] to point at itself, or leaves[2] to point back at leaves[1], makes a loop.
    // An end mark at leaves[2] cuts off every later leaf. Swapping two leaves' contents breaks key
    // order while the chain stays whole.
    const Case cases[] = {
        {"right pointer at itself",
         [](std::fstream& f, const auto& leaves) { put32At(f, leaves[1] + 8, leaves[1]); }, true},
        {"right pointer back to the left neighbour",
         [](std::fstream& f, const auto& leaves) { put32At(f, leaves[2] + 8, leaves[1]); }, true},
        {"chain ends early",
         [](std::fstream& f, const auto& leaves) { put32At(f, leaves[2] + 8, 0xFFFFFFFFu); }, true},
        {"leaves swapped in the chain",
         [](std::fstream& f, const auto& leaves) {
             // Contents trade places; each page keeps the sibling pointers of its position.
             char a[512], b[512];
             f.seekg(leaves[1]);
             f.read(a, 512);
             f.seekg(leaves[2]);
             f.read(b, 512);
             char pointers[8];
             // Bytes 4 to 11 are the left and right pointers. Swapping them back makes each page
             // keep the neighbours of its place.
             std::memcpy(pointers, a + 4, 8);
             std::memcpy(a + 4, b + 4, 8);
             std::memcpy(b + 4, pointers, 8);
             f.seekp(leaves[1]);
             f.write(b, 512);
             f.seekp(leaves[2]);
             f.write(a, 512);
         },
         false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        {
            auto cdx = CdxFile::create(file, CdxFile::Mode::Shared);
            CdxKeyList keys(8);
            for (std::uint32_t r = 1; r <= 2000; ++r)
                keys.add(std::to_string(100000 + r), r);
            cdx->createTag(charSpec("DATE", 8), keys);
        }
        const auto leaves = testsupport::cdxFirstTagLeaves(file, 8);
        // At least five leaves means leaves 1 and 2 have neighbours on both sides, and cutting the
        // chain at leaves[2] drops real leaves.
        ASSERT_GT(leaves.size(), 4u);
        {
            std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
            k.damage(f, leaves);
        }
        auto cdx = CdxFile::open(file, CdxFile::Mode::Shared);
        expectWalksReportDamage(cdx->tag(0), 2000, k.countSees);
    }
}

// ------------------------------------------------------------------------------------------
// Several processes

TEST_F(CdxTree, TwoProcessesUpdateOneFileAndSeeEachOthersChanges) {
    {
        // The file starts with one empty tag, which both processes then open shared.
        auto cdx = CdxFile::create(file, CdxFile::Mode::Shared);
        CdxKeyList keys(8);
        cdx->createTag(charSpec("ID", 8), keys);
    }
    auto mine = CdxFile::open(file, CdxFile::Mode::Shared);
    CdxTag& tag = mine->tag(0);
    CdxCursor cursor(tag);
    EXPECT_FALSE(cursor.first());
    std::uint32_t before = mine->changeCounter();

    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child inserts 1500 C keys for records 1 to 1500 and reports any exception through its
    // exit status.
    if (child == 0) {
        int status = 0;
        try {
            auto theirs = CdxFile::open(file, CdxFile::Mode::Shared);
            for (std::uint32_t r = 1; r <= 1500; ++r)
                theirs->tag(0).insert(cdxkey::character("C" + std::to_string(r % 97), 8), r);
        } catch (...) {
            status = 1;
        }
        _exit(status);
    }
    // Meanwhile the parent inserts 1500 P keys for records 2001 to 3500, so both processes write
    // the same tag at once.
    for (std::uint32_t r = 2001; r <= 3500; ++r) {
        tag.insert(cdxkey::character("P" + std::to_string(r % 89), 8), r);
        if (r % 100 == 0)
            cursor.first(); // reads between the other process's writes
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // A rise greater than this process's own 1500 inserts shows the child's changes reached the
    // counter too.
    EXPECT_GT(mine->changeCounter(), before + 1500);
    EXPECT_EQ(tag.check().size(), 3000u);
    // "C0" first comes from record 97, since 97 % 97 = 0, and is the smallest C key byte-wise. A
    // partial seek on "C" lands there.
    EXPECT_TRUE(cursor.seek("C", false));
    EXPECT_EQ(cursor.key(), cdxkey::character("C0", 8));
    // A fresh open must see the same pairs as the handle both processes shared.
    EXPECT_EQ(CdxFile::open(file, CdxFile::Mode::Shared)->tag(0).check(), tag.check());
}

// ------------------------------------------------------------------------------------------
// Files written by other programs

struct DbfField {
    std::string name;
    char type;
};

struct DbfInfo {
    std::uint32_t records = 0;
    std::vector<DbfField> fields;
};

// Takes the record count from bytes 4–7, then reads 32-byte descriptors until the 0x0D end mark. A
// name is the descriptor's first 11 bytes up to a zero, and the type is byte 11.
DbfInfo readDbfHeader(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> head(32);
    in.read(reinterpret_cast<char*>(head.data()), 32);
    DbfInfo info;
    std::memcpy(&info.records, head.data() + 4, 4);
    for (;;) {
        unsigned char d[32];
        if (!in.read(reinterpret_cast<char*>(d), 1) || d[0] == 0x0D)
            break;
        in.read(reinterpret_cast<char*>(d + 1), 31);
        std::string name(reinterpret_cast<char*>(d), strnlen(reinterpret_cast<char*>(d), 11));
        info.fields.push_back({name, static_cast<char>(d[11])});
    }
    return info;
}

// Key expressions there use a database's long field names, cut to the stored ten characters.
CdxKeyType keyTypeOf(const std::string& expression, const DbfInfo& dbf) {
    std::string upper = expression;
    for (char& ch : upper)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // Only a bare field name, with no '(' or '+', maps to its field: type C gives Character and
    // any other type Binary. Every other expression counts as Character.
    for (const auto& f : dbf.fields)
        if (upper.substr(0, 10) == f.name && upper.find_first_of("(+") == std::string::npos)
            return f.type == 'C' ? CdxKeyType::Character : CdxKeyType::Binary;
    return CdxKeyType::Character;
}

std::vector<std::filesystem::path> fixtureIndexes() {
    std::vector<std::filesystem::path> out;
    // Extensions are matched in both cases, and sorting fixes the order across runs.
    for (const auto& e :
         std::filesystem::recursive_directory_iterator(testsupport::fixturesDir() / "xbase")) {
        std::string ext = e.path().extension().string();
        if (ext == ".cdx" || ext == ".CDX")
            out.push_back(e.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The table shares the index's stem. An empty path is returned when neither extension exists.
std::filesystem::path tableOf(const std::filesystem::path& cdx) {
    for (const char* ext : {".dbf", ".DBF"}) {
        auto p = cdx;
        p.replace_extension(ext);
        if (std::filesystem::exists(p))
            return p;
    }
    return {};
}

TEST(CdxFixtures, EveryTagOpensWalksAndSeeksLikeAScan) {
    ZENTORA_REQUIRE_FIXTURES();
    auto indexes = fixtureIndexes();
    // The fixture set holds 9 compound indexes with 39 tags in all.
    ASSERT_EQ(indexes.size(), 9u);
    std::size_t tagsSeen = 0;
    for (const auto& path : indexes) {
        SCOPED_TRACE(path.string());
        DbfInfo dbf = readDbfHeader(tableOf(path));
        auto cdx = CdxFile::open(path, CdxFile::Mode::Shared, true);
        for (CdxTag* tag : cdx->tags()) {
            SCOPED_TRACE(tag->name());
            ++tagsSeen;
            tag->setKeyType(keyTypeOf(tag->expression(), dbf));
            auto entries = tag->check();
            // Each tag must hold one pair per table record.
            EXPECT_EQ(entries.size(), dbf.records);
            EXPECT_EQ(pairs(tag->entries()), pairs(entries));
            CdxCursor cursor(*tag);
            // A tag that cannot be sought must be a PINYIN one. Seeking on it throws an Error
            // naming PINYIN, while a walk still reaches every pair.
            if (!tag->seekable()) {
                EXPECT_EQ(tag->collation(), "PINYIN");
                try {
                    cursor.seek(entries.front().key, false);
                    ADD_FAILURE() << "seek on a PINYIN tag";
                } catch (const Error& e) {
                    EXPECT_NE(std::string(e.what()).find("PINYIN"), std::string::npos);
                }
                std::size_t walked = 0;
                for (bool ok = cursor.first(); ok; ok = cursor.next())
                    ++walked;
                EXPECT_EQ(walked, entries.size());
                continue;
            }
            for (std::size_t i = 0; i < entries.size(); ++i) {
                // Seek lands on the first pair of a run of equal keys, so only that pair's record
                // number is compared.
                const bool firstOfKey = i == 0 || entries[i - 1].key != entries[i].key;
                ASSERT_TRUE(cursor.seek(entries[i].key, false));
                if (firstOfKey) {
                    EXPECT_EQ(cursor.recno(), entries[i].recno);
                }
            }
        }
    }
    EXPECT_EQ(tagsSeen, 39u);
}

TEST(CdxFixtures, KeysDecodeToTheTableValues) {
    ZENTORA_REQUIRE_FIXTURES();
    auto base = testsupport::fixturesDir() / "xbase" / "vfpx-samples" / "northwind";
    auto cdx = CdxFile::open(base / "orders.cdx", CdxFile::Mode::Shared, true);
    CdxTag* orderId = cdx->findTag("orderid");
    ASSERT_NE(orderId, nullptr);
    // orderid keys are 4-byte integers, and seeking order 10248 must find record 1.
    orderId->setKeyType(CdxKeyType::Binary);
    EXPECT_EQ(orderId->keyLength(), 4u);
    EXPECT_EQ(orderId->options(), 0x64);
    CdxCursor c(*orderId);
    ASSERT_TRUE(c.seek(cdxkey::integer(10248), false));
    EXPECT_EQ(c.recno(), 1u);
    CdxTag* date = cdx->findTag("ORDERDATE");
    date->setKeyType(CdxKeyType::Binary);
    // ORDERDATE allows nulls, so its keys carry the null marker and every probe and scope bound
    // must carry it too.
    EXPECT_TRUE(date->nullable());
    CdxCursor d(*date);
    ASSERT_TRUE(d.seek(cdxkey::withNullMarker(cdxkey::date(2450269)), false)); // 1996-07-04
    EXPECT_EQ(d.recno(), 1u);
    d.setScope(cdxkey::withNullMarker(cdxkey::date(2450269)),
               cdxkey::withNullMarker(cdxkey::date(2450275)));
    EXPECT_GT(d.countInScope(), 1u);
}

// ------------------------------------------------------------------------------------------
// An independent reader walks the files we write

std::string runPerlWalk(const std::filesystem::path& file, const std::string& tag) {
    // Perl's XBase::Index walks the tag in order and prints each key as hex with its record
    // number. stderr is merged so a reader error shows up in the comparison.
    std::string cmd = "perl -MXBase::Index -e '$i = XBase::Index->new($ARGV[0], tag => $ARGV[1], "
                      "type => \"C\") or die XBase::Index->errstr; $i->prepare_select; while (my "
                      "($k, $r) = $i->fetch) { print unpack(\"H*\", $k), \" $r\\n\" }' '" +
                      file.string() + "' " + tag + " 2>&1";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    // An empty result makes the comparison fail rather than skip.
    if (!p)
        return out;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

TEST_F(CdxTree, PerlXBaseIndexReadsOurTagsExactly) {
    // Skips the test when perl cannot load XBase::Index.
    if (std::system("perl -MXBase::Index -e 1 2>/dev/null") != 0)
        GTEST_SKIP() << "Perl XBase::Index not installed";
    auto cdx = CdxFile::create(file, CdxFile::Mode::Shared);
    std::mt19937 rng(3);
    CdxKeyList names(30), numbers(8), dates(8);
    for (std::uint32_t r = 1; r <= 6000; ++r) {
        names.add(cdxkey::character(randomWord(rng, 30), 30), r);
        // Amounts are multiples of 1/7 from -5000 to about 9285.6, so both negative and fractional
        // values occur.
        numbers.add(cdxkey::number(static_cast<double>(rng() % 100000) / 7 - 5000), r, '\0');
        dates.add(cdxkey::date(2450000 + static_cast<std::int32_t>(rng() % 400)), r, '\0');
    }
    CdxTagSpec num = charSpec("AMOUNT", 8);
    num.keyType = CdxKeyType::Binary;
    CdxTagSpec date = charSpec("DATETEST", 8);
    date.keyType = CdxKeyType::Binary;
    cdx->createTag(charSpec("NAME", 30), names);
    cdx->createTag(num, numbers);
    cdx->createTag(date, dates);
    // Incremental changes too: splits, removals, a new root.
    CdxTag& nameTag = *cdx->findTag("NAME");
    for (std::uint32_t r = 6001; r <= 9000; ++r)
        nameTag.insert(cdxkey::character(randomWord(rng, 30), 30), r);
    for (const auto& e : nameTag.entries())
        if (e.recno % 5 == 0)
            nameTag.remove(e.key, e.recno);

    for (CdxTag* tag : cdx->tags()) {
        SCOPED_TRACE(tag->name());
        std::string expected;
        for (const auto& e : tag->check()) {
            std::string key = e.key;
            while (!key.empty() && key.back() == tag->padByte())
                key.pop_back(); // the reader hands keys back without their compressed tail
            expected += hex(key) + " " + std::to_string(e.recno) + "\n";
        }
        EXPECT_EQ(runPerlWalk(file, tag->name()), expected);
    }
}

} // namespace
