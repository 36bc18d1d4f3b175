/*
 * Reads, checks, builds and writes the fixed part of a dBASE or FoxPro table file: the 32-byte
 * header, one 32-byte descriptor per field, the 0x0D end mark and, for Visual FoxPro, the
 * backlink. parse turns raw bytes into a DbfHeader whose FieldLayouts carry each field's record
 * offset, and rejects any inconsistency with an Error naming the file. build does the same from
 * FieldDefs for a new table, appending _NullFlags when fields are nullable. Both finish with
 * assignNullBits, which needs nullFlagsField set first. serialize writes the header back, and
 * serializeCountAndDate gives the seven bytes rewritten on append after stampToday.
 */
#include "xbase/dbf_header.h"

#include "xbase/error.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <set>

namespace xbase {

namespace {

// Little-endian reads; the caller must keep at+3 (or at+1) inside b, which parse does by reading
// only within headerLength.
std::uint32_t le32(std::string_view b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

std::uint16_t le16(std::string_view b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      static_cast<unsigned char>(b[at + 1]) << 8);
}

void putLe32(std::string& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

void putLe16(std::string& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
}

// Formats a byte for messages as 0x and two upper-case hex digits; the mask keeps it to two
// digits.
std::string hexByte(unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", v & 0xFF);
    return buf;
}

// Accepts the version bytes of DbfVersion plus 0xFB; anything else is refused as not a FoxPro
// table.
bool isKnownVersion(std::uint8_t v) {
    switch (v) {
    case 0x02:
    case 0x03:
    case 0xF5:
    case 0xFB:
    case 0x30:
    case 0x31:
    case 0x32:
        return true;
    default:
        return false;
    }
}

bool isVfpVersion(std::uint8_t v) {
    return v == 0x30 || v == 0x31 || v == 0x32;
}

// The byte width a type must have, or 0 when the descriptor decides.
std::uint8_t fixedWidth(char type, bool vfp) {
    switch (type) {
    case 'D':
    case 'Y':
    case 'T':
        return 8;
    case 'L':
        return 1;
    case 'I':
        return 4;
    case 'B':
        return vfp ? 8 : 0;
    default:
        return 0;
    }
}

// The view is built from a literal without its terminator, so a NUL type byte is not found and
// counts as unknown.
bool isKnownType(char type) {
    return std::string_view("CNFDLMBGIYTVQWP0").find(type) != std::string_view::npos;
}

// Numbers bits in field order, skipping system fields: a V or Q field takes a length bit first,
// then a nullable field takes a null bit. For a nullable C, a nullable V and a plain Q, C gets
// null bit 0, V gets length bit 1 and null bit 2, and Q gets length bit 3.
void assignNullBits(DbfHeader& h, const std::string& fileName) {
    int bits = 0;
    for (auto& f : h.fields) {
        if (f.isSystem())
            continue;
        if (f.def.type == 'V' || f.def.type == 'Q')
            f.varLengthBit = bits++;
        if (f.def.flags & kFieldNullable)
            f.nullBit = bits++;
    }
    if (bits == 0)
        return;
    if (h.nullFlagsField < 0) {
        // No _NullFlags: nothing can be null and every V/Q field is full length.
        for (auto& f : h.fields)
            f.nullBit = f.varLengthBit = -1;
        return;
    }
    // Each _NullFlags byte holds eight bits, so 9 bits need a field at least 2 bytes long.
    if (bits > h.fields[static_cast<std::size_t>(h.nullFlagsField)].def.length * 8)
        throw Error(fileName + ": the _NullFlags field is too short for its nullable fields");
}

// ASCII-only upper-casing, so name comparison ignores case only for a to z.
std::string upper(std::string s) {
    for (auto& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

} // namespace

bool FieldLayout::isMemo() const {
    switch (def.type) {
    case 'M':
    case 'G':
    case 'W':
    case 'P':
        return true;
    case 'B':
        return def.length != 8; // 8 bytes: a double (Visual FoxPro)
    default:
        return false;
    }
}

bool DbfHeader::isVisualFoxPro() const {
    return isVfpVersion(version);
}

bool DbfHeader::hasMemoFields() const {
    return std::any_of(fields.begin(), fields.end(), [](const auto& f) { return f.isMemo(); });
}

bool DbfHeader::hasAutoinc() const {
    return std::any_of(fields.begin(), fields.end(), [](const auto& f) {
        return (f.def.flags & kFieldAutoinc) != 0 && f.def.type == 'I';
    });
}

// Returns an empty string for an impossible month or day, as a zeroed header has; the year is cut
// to four digits so the buffer always fits.
std::string DbfHeader::lastUpdate() const {
    if (updateMonth < 1 || updateMonth > 12 || updateDay < 1 || updateDay > 31)
        return "";
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", updateYear % 10000, updateMonth, updateDay);
    return buf;
}

// Reads bytes 8 and 9 so a caller can fetch the whole header before calling parse; fewer than 10
// bytes gives 0.
std::uint16_t DbfHeader::announcedLength(std::string_view first32) {
    return first32.size() >= 10 ? le16(first32, 8) : 0;
}

DbfHeader DbfHeader::parse(std::string_view b, std::uint64_t fileSize,
                           const std::string& fileName) {
    if (b.size() < 32 || fileSize < 32)
        throw Error(fileName + ": truncated header (the file is shorter than 32 bytes)");
    DbfHeader h;
    h.version = static_cast<std::uint8_t>(b[0]);
    if (!isKnownVersion(h.version))
        throw Error(fileName + ": not a FoxPro table (unknown version byte " + hexByte(h.version) +
                    ")");
    int yy = static_cast<unsigned char>(b[1]);
    // The year is one byte: 100 and up count from 1900, below 80 count from 2000, and 80 to 99
    // from 1900, so 5 gives 2005, 95 gives 1995 and 124 gives 2024.
    h.updateYear = yy >= 100 ? 1900 + yy : (yy < 80 ? 2000 + yy : 1900 + yy);
    h.updateMonth = static_cast<unsigned char>(b[2]);
    h.updateDay = static_cast<unsigned char>(b[3]);
    h.recordCount = le32(b, 4);
    h.headerLength = le16(b, 8);
    h.recordLength = le16(b, 10);
    h.flags = static_cast<std::uint8_t>(b[28]);
    h.codePageMark = static_cast<std::uint8_t>(b[29]);

    const bool vfp = h.isVisualFoxPro();
    // At least 33 bytes (header plus end mark) and within both the file and the given bytes, so
    // every descriptor read below stays inside b.
    if (h.headerLength < 33 || h.headerLength > fileSize || h.headerLength > b.size())
        throw Error(fileName + ": inconsistent header (header length " +
                    std::to_string(h.headerLength) + " does not fit the file of " +
                    std::to_string(fileSize) + " bytes)");
    // Also guards the division by recordLength when counting records at the end.
    if (h.recordLength < 1)
        throw Error(fileName + ": inconsistent header (record length 0)");

    std::size_t pos = 32;
    std::set<std::string> names;
    // Byte 0 of each record is the deleted flag, so the first field starts at 1.
    std::uint32_t offset = 1;
    bool terminated = false;
    while (pos < h.headerLength) {
        if (static_cast<unsigned char>(b[pos]) == 0x0D) {
            terminated = true;
            break;
        }
        // A partial descriptor ends the scan; the missing end mark then raises the error below.
        if (pos + 32 > h.headerLength)
            break;
        FieldLayout f;
        std::string_view rawName = b.substr(pos, 11);
        // The name runs to the first NUL of its 11 bytes and is cut to 10 characters.
        f.def.name = std::string(rawName.substr(0, std::min(rawName.find('\0'), std::size_t{10})));
        f.def.type = b[pos + 11];
        f.def.length = static_cast<std::uint8_t>(b[pos + 16]);
        f.def.decimals = static_cast<std::uint8_t>(b[pos + 17]);
        // Flags, autoincrement values and the stored offset are read only for Visual FoxPro
        // descriptors; other versions get zeros.
        f.def.flags = vfp ? static_cast<std::uint8_t>(b[pos + 18]) : 0;
        f.autoincNext = vfp ? le32(b, pos + 19) : 0;
        f.autoincStep = vfp ? static_cast<std::uint8_t>(b[pos + 23]) : 0;
        f.offset = static_cast<std::uint16_t>(offset);
        const std::string where = fileName + ": field " + std::to_string(h.fields.size() + 1);
        // Visual FoxPro keeps each field's place in the record; one that disagrees with the
        // widths before it would read another field's bytes.
        if (vfp && le32(b, pos + 12) != offset)
            throw Error(where + " (" + f.def.name + ") starts at byte " +
                        std::to_string(le32(b, pos + 12)) + " of the record instead of " +
                        std::to_string(offset) + " (inconsistent header)");
        // A name whose first byte is NUL comes out empty here.
        if (f.def.name.empty() ||
            f.def.name.find_first_of(std::string_view("\0", 1)) != std::string::npos)
            throw Error(where + " has no name");
        if (!isKnownType(f.def.type))
            throw Error(where + " (" + f.def.name + ") has an unknown field type " +
                        hexByte(static_cast<unsigned char>(f.def.type)) +
                        (f.def.type >= 0x20 && f.def.type < 0x7F
                             ? std::string(" '") + f.def.type + "'"
                             : std::string()));
        if (f.def.length == 0)
            throw Error(where + " (" + f.def.name + ") has length 0");
        std::uint8_t width = fixedWidth(f.def.type, vfp);
        // Types with a fixed width must match it exactly; a D field of length 10 is refused.
        if (width && f.def.length != width)
            throw Error(where + " (" + f.def.name + ") of type " + f.def.type + " has length " +
                        std::to_string(f.def.length) + " instead of " + std::to_string(width));
        // Memo fields hold a pointer of 4 or 10 bytes; any other length is refused.
        if (f.isMemo() && f.def.length != 4 && f.def.length != 10)
            throw Error(where + " (" + f.def.name + ") is a memo field of length " +
                        std::to_string(f.def.length));
        // Names are compared upper-cased, so Name and NAME count as a repeat.
        if (!names.insert(upper(f.def.name)).second)
            throw Error(where + " repeats the name " + f.def.name);
        // Only a type '0' field becomes nullFlagsField; a field merely named _NullFlags is marked
        // system but supplies no bits.
        if (f.def.type == '0' || upper(f.def.name) == "_NULLFLAGS") {
            f.def.flags |= kFieldSystem;
            if (f.def.type == '0')
                h.nullFlagsField = static_cast<int>(h.fields.size());
        }
        // offset is 32-bit, so a long field list cannot wrap before it is compared with
        // recordLength; fields C10 and N5 start at 1 and 11 and end at 16, which must equal
        // recordLength.
        offset += f.def.length;
        h.fields.push_back(std::move(f));
        pos += 32;
    }
    if (h.fields.empty())
        throw Error(fileName + ": inconsistent header (no field descriptors)");
    // A header length cut to the end of a descriptor still parses; without the end mark the
    // records would be read from the wrong place.
    if (!terminated)
        throw Error(fileName + ": inconsistent header (field list has no end mark before byte " +
                    std::to_string(h.headerLength) + ")");
    if (offset != h.recordLength)
        throw Error(fileName + ": inconsistent header (fields take " + std::to_string(offset) +
                    " bytes with the delete flag, records are " + std::to_string(h.recordLength) +
                    ")");
    // pos is at the end mark, so the backlink starts one byte later; it is read only when all its
    // bytes fit in the header, and stops at its first NUL.
    if (vfp && terminated && pos + 1 + kBacklinkSize <= h.headerLength) {
        std::string_view link = b.substr(pos + 1, kBacklinkSize);
        h.backlink = std::string(link.substr(0, link.find('\0')));
    }
    // Must follow the loop, because it needs nullFlagsField.
    assignNullBits(h, fileName);

    // Whole records between the header and the end of the file: a 1000-byte file with a 296-byte
    // header and 16-byte records holds 44.
    const std::uint64_t room = (fileSize - h.headerLength) / h.recordLength;
    if (h.recordCount > room)
        throw Error(fileName + ": record count " + std::to_string(h.recordCount) +
                    " is past the end of the file (it holds " + std::to_string(room) + " records)");
    return h;
}

DbfHeader DbfHeader::build(const std::vector<FieldDef>& defs, bool vfp, std::uint8_t codePageMark) {
    if (defs.empty())
        throw Error("a table needs at least one field");
    if (defs.size() > 254)
        throw Error("a table has at most 254 fields");
    DbfHeader h;
    h.codePageMark = codePageMark;
    std::set<std::string> names;
    std::uint32_t offset = 1;
    int nullable = 0;
    bool autoinc = false;
    for (const auto& in : defs) {
        FieldLayout f;
        f.def = in;
        f.def.name = upper(in.name);
        const std::string& n = f.def.name;
        // Checked after upper-casing, so the letter test covers both cases; the message quotes the
        // name as given.
        if (n.empty() || n.size() > 10 || !(n[0] >= 'A' && n[0] <= 'Z') ||
            n.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") != std::string::npos)
            throw Error("field name '" + in.name +
                        "' must be 1 to 10 letters, digits or _, starting with a letter");
        if (!names.insert(n).second)
            throw Error("field name " + n + " appears twice");
        const char t = f.def.type;
        // Only the nullable and autoincrement bits are taken from the caller, and only for Visual
        // FoxPro; other versions write no flag byte.
        f.def.flags =
            vfp ? static_cast<std::uint8_t>(in.flags & (kFieldNullable | kFieldAutoinc)) : 0;
        switch (t) {
        case 'C':
            if (f.def.length < 1)
                throw Error("character field " + n + " needs a length from 1 to 254");
            f.def.decimals = 0;
            break;
        case 'N':
        case 'F':
            // With decimals above 0, the length must exceed the decimals by at least 2: length 5
            // takes up to 3 decimals, and 4 is refused.
            if (f.def.length < 1 || f.def.length > 20)
                throw Error("numeric field " + n + " needs a length from 1 to 20");
            if (f.def.decimals > 0 && f.def.decimals + 2 > f.def.length)
                throw Error("numeric field " + n + " has too many decimals for its length");
            break;
        case 'D':
        case 'L':
            f.def.length = t == 'D' ? 8 : 1;
            f.def.decimals = 0;
            break;
        case 'M':
        case 'G':
            // Memo pointers are 4 bytes in Visual FoxPro and 10 otherwise; the caller's length is
            // ignored.
            f.def.length = vfp ? 4 : 10;
            f.def.decimals = 0;
            if (vfp && t == 'M' && (in.flags & kFieldBinary))
                f.def.flags |= kFieldBinary;
            break;
        case 'B':
            // In Visual FoxPro B is an 8-byte double that keeps its decimals and is marked binary;
            // otherwise it is 10 bytes, which isMemo reports as a memo field.
            f.def.length = vfp ? 8 : 10;
            if (vfp)
                f.def.flags |= kFieldBinary;
            else
                f.def.decimals = 0;
            break;
        case 'I':
        case 'Y':
        case 'T':
            if (!vfp)
                throw Error(std::string("field type ") + t + " (" + n +
                            ") needs a Visual FoxPro table");
            f.def.length = t == 'I' ? 4 : 8;
            f.def.decimals = t == 'Y' ? 4 : 0;
            f.def.flags |= kFieldBinary;
            break;
        default:
            throw Error(std::string("field type ") + t + " (" + n + ") cannot be created");
        }
        // Autoincrement is dropped on any type other than I; a kept one starts at 1 and steps by
        // 1.
        if ((f.def.flags & kFieldAutoinc) == kFieldAutoinc && t != 'I')
            f.def.flags = static_cast<std::uint8_t>(f.def.flags & ~kFieldAutoinc);
        if ((f.def.flags & kFieldAutoinc) == kFieldAutoinc) {
            f.def.flags |= kFieldBinary;
            f.autoincNext = 1;
            f.autoincStep = 1;
            autoinc = true;
        }
        if (f.def.flags & kFieldNullable)
            ++nullable;
        f.offset = static_cast<std::uint16_t>(offset);
        offset += f.def.length;
        h.fields.push_back(std::move(f));
    }
    // _NullFlags goes last, with one bit per nullable field rounded up to whole bytes: 9 nullable
    // fields give 2 bytes.
    if (nullable > 0) {
        FieldLayout nf;
        nf.def = FieldDef{"_NullFlags", '0', static_cast<std::uint8_t>((nullable + 7) / 8), 0,
                          kFieldSystem | kFieldBinary};
        nf.offset = static_cast<std::uint16_t>(offset);
        offset += nf.def.length;
        h.nullFlagsField = static_cast<int>(h.fields.size());
        h.fields.push_back(std::move(nf));
    }
    // Checked before the cast, because recordLength is 16 bits.
    if (offset > 65535)
        throw Error("records would be longer than 65535 bytes");
    h.recordLength = static_cast<std::uint16_t>(offset);
    // Header, one descriptor per field, end mark and, for Visual FoxPro, the backlink: three
    // Visual FoxPro fields give 32+96+1+263 = 392.
    h.headerLength =
        static_cast<std::uint16_t>(32 + 32 * h.fields.size() + 1 + (vfp ? kBacklinkSize : 0));
    // The version follows what the fields need: autoincrement in Visual FoxPro, memo fields
    // otherwise.
    if (vfp)
        h.version = static_cast<std::uint8_t>(autoinc ? DbfVersion::VfpAutoinc : DbfVersion::Vfp);
    else
        h.version = static_cast<std::uint8_t>(h.hasMemoFields() ? DbfVersion::FoxPro2Memo
                                                                : DbfVersion::DBase3);
    if (vfp && h.hasMemoFields())
        h.flags |= kFlagHasMemo;
    // Its messages name the table as new table.
    assignNullBits(h, "new table");
    h.stampToday();
    return h;
}

void DbfHeader::stampToday() {
    // Appends stamp the header every time; the calendar lookup is done once a minute.
    static std::time_t cachedMinute = -1;
    static std::tm cached{};
    const std::time_t now = std::time(nullptr);
    if (now / 60 != cachedMinute) {
        localtime_r(&now, &cached);
        cachedMinute = now / 60;
    }
    updateYear = cached.tm_year + 1900;
    updateMonth = cached.tm_mon + 1;
    updateDay = cached.tm_mday;
}

// Bytes 1 to 7 of the file: year modulo 100, month, day, then the little-endian record count; 2005
// is written as 5, which parse reads back as 2005.
std::string DbfHeader::serializeCountAndDate() const {
    std::string b(7, '\0');
    b[0] = static_cast<char>(updateYear % 100);
    b[1] = static_cast<char>(updateMonth);
    b[2] = static_cast<char>(updateDay);
    putLe32(b, 3, recordCount);
    return b;
}

std::string DbfHeader::serialize() const {
    // Zero-filled to headerLength, so padding, name tails and the backlink area stay NUL;
    // headerLength must leave room for every descriptor and the end mark.
    std::string b(headerLength, '\0');
    b[0] = static_cast<char>(version);
    b.replace(1, 7, serializeCountAndDate());
    putLe16(b, 8, headerLength);
    putLe16(b, 10, recordLength);
    b[28] = static_cast<char>(flags);
    b[29] = static_cast<char>(codePageMark);
    const bool vfp = isVisualFoxPro();
    std::size_t pos = 32;
    for (const auto& f : fields) {
        std::string name = f.def.name.substr(0, 10);
        b.replace(pos, name.size(), name);
        b[pos + 11] = f.def.type;
        // The record offset is written for every version; parse checks it only for Visual FoxPro.
        putLe32(b, pos + 12, f.offset);
        b[pos + 16] = static_cast<char>(f.def.length);
        b[pos + 17] = static_cast<char>(f.def.decimals);
        if (vfp) {
            b[pos + 18] = static_cast<char>(f.def.flags);
            putLe32(b, pos + 19, f.autoincNext);
            b[pos + 23] = static_cast<char>(f.autoincStep);
        }
        pos += 32;
    }
    b[pos] = 0x0D;
    // At most 262 bytes of the backlink are copied, so the last byte of its area stays NUL and
    // parse finds where it ends.
    if (vfp && !backlink.empty() && pos + 1 + kBacklinkSize <= b.size())
        b.replace(pos + 1, std::min(backlink.size(), kBacklinkSize - 1),
                  backlink.substr(0, kBacklinkSize - 1));
    return b;
}

} // namespace xbase
