/*
 * Checks the audiogram importers: the two XML layouts, the measurement-standard XML and the Medrx
 * text export, each writing into a ThresholdSet. Most tests start from `filledSet`, where every
 * slot holds a value and is masked. `expectSet` then demands each unnamed slot be "---" and
 * unmasked, which proves every import clears the set first. This holds for successful imports,
 * empty ones, malformed input and unreadable files. Fixtures come from the source tree, and the
 * neighbour-format test also needs the external fixtures folder.
 */
#include "core/audiometry/audiogram_import.h"

#include "tests/support/test_support.h"

#include <QFile>
#include <QStringEncoder>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

using namespace zentora;

namespace {

// A failed open is reported but the empty read is still returned, so the later comparisons show
// what went missing.
QByteArray readFixture(const char* name) {
    QFile file(QStringLiteral(ZENTORA_SOURCE_DIR "/tests/core/audiometry/import/") +
               QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

QString qs(const char* text) {
    return QString::fromUtf8(text);
}

// Expected content of a set: slot index -> text; every other slot must be "---".
struct Expected {
    std::map<int, const char*> air;
    std::map<int, const char*> bone;
    std::vector<int> airMasked;
    std::vector<int> boneMasked;
};

void expectSet(const ThresholdSet& set, const Expected& expected) {
    // Every slot index up to kSlotCount is checked, so a stray value anywhere fails the test.
    for (int i = 0; i < kSlotCount; ++i) {
        const auto air = expected.air.find(i);
        EXPECT_EQ(set.air[i], air == expected.air.end() ? kNoResult : qs(air->second))
            << "air slot index " << i;
        const auto bone = expected.bone.find(i);
        EXPECT_EQ(set.bone[i], bone == expected.bone.end() ? kNoResult : qs(bone->second))
            << "bone slot index " << i;
        // std::count turns into a bool, so a duplicated index in the list changes nothing.
        const bool airMasked = std::count(expected.airMasked.begin(), expected.airMasked.end(), i);
        EXPECT_EQ(set.airMask[i], airMasked ? kMasked : kNotMasked) << "air mask index " << i;
        const bool boneMasked =
            std::count(expected.boneMasked.begin(), expected.boneMasked.end(), i);
        EXPECT_EQ(set.boneMask[i], boneMasked ? kMasked : kNotMasked) << "bone mask index " << i;
    }
}

// A set with something in every slot, to show that an import starts from a cleared set.
ThresholdSet filledSet() {
    ThresholdSet set;
    set.air.fill(QStringLiteral(" 50"));
    set.bone.fill(QStringLiteral(" 40"));
    set.airMask.fill(kMasked);
    set.boneMask.fill(kMasked);
    return set;
}

// Ten slots are set in all: eight air with masks at 15 and 7, and two bone with a mask at 15.
const Expected kAurical{
    // so_ACR: 2000 Hz 355 tenths -> " 35" (slot 18), masked 1000 Hz, -55 tenths -> " -5",
    // missing and unreadable intensities read 0, the later 6000 Hz point wins. The second
    // curve takes its first MeasCond (so_ACL) and first Curve, wherever they are nested.
    {{17, " 35"},
     {15, " 20"},
     {13, " -5"},
     {19, "  0"},
     {21, "  0"},
     {20, " 45"},
     {0, " 15"},
     {7, "120"}},
    {{15, " 25"}, {17, " 30"}},
    {15, 7},
    {15}};

// Five air slots and one bone slot, which is the 6 points the Affinity test expects.
const Expected kAffinity{
    // A point's values carry over to the next point of its curve; an Intensity before the
    // curve's first Frequency is not taken; "4k" is no frequency.
    {{2, " 25"}, {4, " 25"}, {6, " -5"}, {7, " 50"}, {21, " 45"}},
    {{8, " 60"}},
    {6, 7},
    {8}};

// Ten air slots and four bone slots, which is the 14 points the Medrx test expects. The "55 " and
// "   " entries show that the text is kept untrimmed.
const Expected kMedrx{
    // Characters 7 to 9, untrimmed and padded on the left; a section ends at an empty line;
    // "Bone Conduction" with a capital C is no heading.
    {{12, " 15"},
     {13, " 20"},
     {15, " 30"},
     {17, "-10"},
     {19, "  V"},
     {3, " 30"},
     {0, "   "},
     {10, "105"},
     {9, "55 "},
     {7, "   "}},
    {{13, " 10"}, {15, " 15"}, {6, " 25"}, {8, " 35"}},
    {},
    {}};

} // namespace

TEST(AudiogramImport, AuricalLayout) {
    ThresholdSet set = filledSet();
    const auto result = ImportAudiogramXml(readFixture("aurical.xml"), set);
    ASSERT_TRUE(result.ok) << result.message.toStdString();
    EXPECT_EQ(result.layout, AudiogramFileLayout::Aurical);
    EXPECT_EQ(result.points, 11);
    expectSet(set, kAurical);
}

TEST(AudiogramImport, AffinityLayout) {
    ThresholdSet set = filledSet();
    const auto result = ImportAudiogramXml(readFixture("affinity.xml"), set);
    ASSERT_TRUE(result.ok) << result.message.toStdString();
    EXPECT_EQ(result.layout, AudiogramFileLayout::Affinity);
    EXPECT_EQ(result.points, 6);
    expectSet(set, kAffinity);
}

TEST(AudiogramImport, MedrxLayout) {
    ThresholdSet set = filledSet();
    const auto result = ImportMedrxText(readFixture("medrx.txt"), set);
    ASSERT_TRUE(result.ok) << result.message.toStdString();
    EXPECT_EQ(result.layout, AudiogramFileLayout::Medrx);
    EXPECT_EQ(result.points, 14);
    expectSet(set, kMedrx);
}

// What real exports do to the same content must not change what is imported.
TEST(AudiogramImport, ExportVariantsReadAlike) {
    using Transform = std::function<QByteArray(QByteArray)>;
    const auto replace = [](const char* from, const char* to) {
        return [=](QByteArray data) { return data.replace(from, to); };
    };
    const auto utf16 = [](QByteArray data) {
        data.replace("UTF-8", "UTF-16");
        // Little-endian UTF-16 with a byte-order mark. The declaration now names UTF-16 so the
        // parser must honour it.
        QStringEncoder encoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
        return QByteArray(encoder.encode(QString::fromUtf8(data)));
    };
    const auto latin1 = [](QByteArray data) {
        // The added attribute holds a single 0xE9 byte, which is valid ISO-8859-1 but not valid
        // UTF-8 on its own. Decoding must follow the declaration.
        return data.replace("UTF-8", "ISO-8859-1").replace("Header", "Header Note=\"\xE9\"");
    };
    const auto prefixed = [](QByteArray data) {
        // Every tag gets an "a:" prefix. End tags and the processing instruction are then restored
        // to valid forms. Two attributes are prefixed as well, so attribute lookup must ignore
        // prefixes.
        data.replace("<", "<a:").replace("<a:/", "</a:").replace("<a:?", "<?");
        return data.replace(" SignalOutput1=", " a:SignalOutput1=").replace("Freq1=", "a:Freq1=");
    };
    const struct {
        const char* name;
        Transform transform;
    } variants[] = {
        {"utf-8 byte-order mark", [](QByteArray d) { return "\xEF\xBB\xBF" + d; }},
        {"utf-16 with byte-order mark", utf16},
        {"iso-8859-1 declaration", latin1},
        {"windows line ends", replace("\n", "\r\n")},
        {"no declaration, no line ends",
         [](QByteArray d) { return d.mid(d.indexOf('\n') + 1).replace("\n", ""); }},
        {"default namespace", replace("<Session>", "<Session xmlns=\"urn:x-audio\">")},
        {"undeclared prefixes", prefixed},
        {"declared prefix",
         [&](QByteArray d) {
             // The same prefixed text, now with the prefix bound to a namespace on the root.
             return prefixed(d).replace("<a:Session>", "<a:Session xmlns:a=\"urn:x-audio\">");
         }},
        {"surrounding whitespace", [](QByteArray d) { return "\n  \t" + d + "\n\n  "; }},
    };
    // Every variant must give exactly the same 11 points and slots as the plain Aurical fixture.
    for (const auto& variant : variants) {
        SCOPED_TRACE(variant.name);
        ThresholdSet set = filledSet();
        const auto result = ImportAudiogramXml(variant.transform(readFixture("aurical.xml")), set);
        ASSERT_TRUE(result.ok) << result.message.toStdString();
        EXPECT_EQ(result.points, 11);
        expectSet(set, kAurical);
    }
    // The Medrx fixture itself has Windows line ends, which is why the first variant turns them
    // into Unix ones.
    for (const auto& [name, transform] : std::initializer_list<std::pair<const char*, Transform>>{
             {"unix line ends", replace("\r\n", "\n")},
             {"utf-8 byte-order mark", [](QByteArray d) { return "\xEF\xBB\xBF" + d; }},
             {"utf-16 with byte-order mark", [](QByteArray d) {
                  QStringEncoder encoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
                  // The text is read as Latin-1 before being re-encoded, so every byte value
                  // survives the round trip.
                  return QByteArray(encoder.encode(QString::fromLatin1(d)));
              }}}) {
        SCOPED_TRACE(name);
        ThresholdSet set = filledSet();
        const auto result = ImportMedrxText(transform(readFixture("medrx.txt")), set);
        ASSERT_TRUE(result.ok);
        EXPECT_EQ(result.points, 14);
        expectSet(set, kMedrx);
    }
}

TEST(AudiogramImport, ValuesThatDoNotFitASlot) {
    // Decimals are cut ("15.0", "15,5"); a level wider than three characters would shift every
    // following slot of the stored field and is taken as no result.
    const QByteArray xml = R"(<R><ToneAudiogram><C><MeasCond SignalOutput1=" so_ACL "/><Curve>
        <Point><Frequency>250.0</Frequency><Intensity>15.0</Intensity></Point>
        <Point><Frequency>500</Frequency><Intensity>15,5</Intensity></Point>
        <Point><Frequency>1000</Frequency><Intensity>1000</Intensity></Point>
        <Point><Frequency>2000</Frequency><Intensity>-100</Intensity></Point>
        <Point><Frequency>3000</Frequency><Intensity>99999999999999999999</Intensity></Point>
        <Point><Frequency>4000</Frequency><Intensity>+20</Intensity></Point>
        </Curve></C></ToneAudiogram></R>)";
    ThresholdSet set;
    ASSERT_TRUE(ImportAudiogramXml(xml, set).ok);
    // 250 and 500 Hz keep " 15" after their decimals are cut. The four-character 1000 and -100
    // become "---". The overflowing value reads as 0, and "+20" loses its sign.
    expectSet(
        set,
        {{{1, " 15"}, {2, " 15"}, {4, "---"}, {6, "---"}, {7, "  0"}, {8, " 20"}}, {}, {}, {}});
}

TEST(AudiogramImport, NothingToImportLeavesTheSetCleared) {
    const struct {
        const char* name;
        QByteArray data;
        bool xml;
        const char* reason;
    } cases[] = {
        {"medrx without its first line", "Air Conduction - Right Ear\n 500  20\n", false,
         "Audiometry [Audiogram]"},
        {"medrx heading on the second line",
         "\nAudiometry [Audiogram]\nAir Conduction - Right Ear\n"
         " 500  20\n",
         false, "Audiometry [Audiogram]"},
        {"empty text file", "", false, "Audiometry [Audiogram]"},
        {"xml of another layout", "<Root><Audiogram/></Root>", true, "ToneAudiogram"},
        {"aurical without a tone audiogram", "<Root><Action><Public/></Action></Root>", true,
         "ToneTHRAudiogram"},
        {"curves without points",
         "<Root><ToneAudiogram><C><MeasCond SignalOutput1=\"so_ACL\"/>"
         "<Curve/></C></ToneAudiogram></Root>",
         true, "nothing imported"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ThresholdSet set = filledSet();
        // Each case still reports success with zero points. The message must name what was looked
        // for.
        const auto result = c.xml ? ImportAudiogramXml(c.data, set) : ImportMedrxText(c.data, set);
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(result.points, 0);
        EXPECT_TRUE(result.message.contains(QLatin1String(c.reason)))
            << result.message.toStdString();
        // Equality with a fresh ThresholdSet shows the filled set was cleared even though nothing
        // was imported.
        EXPECT_EQ(set, ThresholdSet());
    }
}

TEST(AudiogramImport, MalformedXmlIsReportedAndLeavesTheSetCleared) {
    const QByteArray aurical = readFixture("aurical.xml");
    // Each input must fail XML parsing: truncated, two roots, empty, crossed tags, a duplicate
    // attribute and an unknown encoding.
    const QByteArray cases[] = {
        aurical.left(aurical.size() / 2),    // cut off after some complete points
        aurical + "<Extra/>",                // a second root
        QByteArray(),                        // no element at all
        "<?xml version=\"1.0\"?><a><b></a>", // crossed tags
        "<a x=\"1\" x=\"2\"/>",              // attribute twice
        "<?xml version=\"1.0\" encoding=\"no-such-encoding\"?><a/>",
    };
    for (const auto& data : cases) {
        SCOPED_TRACE(data.left(60).toStdString());
        ThresholdSet set = filledSet();
        const auto result = ImportAudiogramXml(data, set);
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.message.isEmpty());
        // A parse failure still leaves the set cleared, not half-filled with the points read
        // before the error.
        EXPECT_EQ(set, ThresholdSet());
    }
}

TEST(AudiogramImport, FileExtensionChoosesTheLayout) {
    testsupport::TempDir dir;
    // The file is closed when `file` goes out of scope at the lambda's end, before the import
    // opens it by name.
    const auto write = [&](const std::string& name, const QByteArray& data) {
        QFile file(QString::fromStdString((dir / name).string()));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return file.fileName();
    };
    const QByteArray xml = readFixture("aurical.xml");
    const QByteArray text = readFixture("medrx.txt");
    const struct {
        std::string name;
        QByteArray data;
        AudiogramFileLayout layout;
        int points;
    } cases[] = {
        {"session.xml", xml, AudiogramFileLayout::Aurical, 11},
        {"SESSION.XML", xml, AudiogramFileLayout::Medrx, 0}, // only ".xml" exactly is XML
        {"session.Xml", xml, AudiogramFileLayout::Medrx, 0},
        {"export.txt", text, AudiogramFileLayout::Medrx, 14},
        {"export", text, AudiogramFileLayout::Medrx, 14},
        {"export.xml.txt", text, AudiogramFileLayout::Medrx, 14},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ThresholdSet set = filledSet();
        const auto result = ImportAudiogramFile(write(c.name, c.data), set);
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(result.layout, c.layout);
        EXPECT_EQ(result.points, c.points);
        // Only the empty imports check the set, since they must leave it cleared.
        if (c.points == 0) {
            EXPECT_EQ(set, ThresholdSet());
        }
    }
}

TEST(AudiogramImport, UnreadableFileIsReported) {
    testsupport::TempDir dir;
    ThresholdSet set = filledSet();
    const auto missing =
        ImportAudiogramFile(QString::fromStdString((dir / "gone.xml").string()), set);
    EXPECT_FALSE(missing.ok);
    EXPECT_TRUE(missing.message.contains(QLatin1String("cannot open")));
    EXPECT_EQ(set, ThresholdSet());

    set = filledSet();
    // A directory path also fails. Only the missing file's message is checked for its wording.
    const auto folder = ImportAudiogramFile(QString::fromStdString(dir.path().string()), set);
    EXPECT_FALSE(folder.ok);
    EXPECT_EQ(set, ThresholdSet());
}

// Neighbouring real-world formats: read without harm, nothing imported, a reason given.
TEST(AudiogramImport, RealWorldNeighbourFormats) {
    ZENTORA_REQUIRE_FIXTURES();
    const auto folder = testsupport::fixturesDir() / "audiogram-import";
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const auto name = entry.path().filename().string();
        // The measurement standard's files are read (tests/core/exchange).
        if (entry.path().extension() != ".xml" || name.rfind("himsa-", 0) == 0 ||
            name.rfind("noah-", 0) == 0)
            continue;
        SCOPED_TRACE(name);
        ++seen;
        ThresholdSet set = filledSet();
        const auto result = ImportAudiogramFile(QString::fromStdString(entry.path().string()), set);
        EXPECT_TRUE(result.ok) << result.message.toStdString();
        // These files are classed as Affinity but hold no tone audiogram. The result is success
        // with zero points and a message naming ToneAudiogram.
        EXPECT_EQ(result.layout, AudiogramFileLayout::Affinity);
        EXPECT_EQ(result.points, 0);
        EXPECT_TRUE(result.message.contains(QLatin1String("ToneAudiogram")))
            << result.message.toStdString();
        EXPECT_EQ(set, ThresholdSet());

        // The same bytes given to the text reader are no Medrx export either.
        set = filledSet();
        QFile file(QString::fromStdString(entry.path().string()));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Only the point count and the cleared set are checked here, not whether the text reader
        // reports success.
        const auto asText = ImportMedrxText(file.readAll(), set);
        EXPECT_EQ(asText.points, 0);
        EXPECT_EQ(set, ThresholdSet());
    }
    // At least one file must have been tried, so an empty or wrongly filtered folder fails the
    // test.
    EXPECT_GE(seen, 1);
}

TEST(AudiogramImport, MeasurementStandardTakesTheFirstAudiogram) {
    const QString dir = QStringLiteral(ZENTORA_SOURCE_DIR "/tests/core/exchange/fixtures/");
    ThresholdSet set;
    AudiogramImportResult result = ImportAudiogramFile(dir + "standalone_500.xml", set);
    ASSERT_TRUE(result.ok) << result.message.toStdString();
    EXPECT_EQ(result.layout, AudiogramFileLayout::MeasurementStandard);
    EXPECT_EQ(result.points, 5);
    // A no-response point arrives as kNoResponse, a masked bone point keeps its flag, and a 10000
    // Hz point is dropped with a note in the message.
    EXPECT_EQ(set.airAt(Ear::Right, F4000), kNoResponse);
    EXPECT_TRUE(set.isMasked(Conduction::Bone, Ear::Left, F2000));
    EXPECT_TRUE(result.message.contains(qs("10000 Hz not kept")));

    result = ImportAudiogramFile(dir + "patients_502.xml", set);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.points, 1);
    // Of the three audiograms only the first is imported, which yields the single point at left
    // 1000 Hz.
    EXPECT_EQ(set.airAt(Ear::Left, F1000), qs(" 25"));
    EXPECT_TRUE(result.message.startsWith(qs("the file holds 3 audiograms: the first")));

    // The set still holds the previous import here. The truncated document must fail and clear it.
    result = ImportAudiogramXml("<Patients><Patient>", set);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(set, ThresholdSet());
}
