#pragma once

#include "xbase/value.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace xbase {

// Table file versions (first byte of the file).
enum class DbfVersion : std::uint8_t {
    FoxBase = 0x02,
    DBase3 = 0x03,      // FoxPro 2.x / dBASE III without memo
    FoxPro2Memo = 0xF5, // FoxPro 2.x with memo
    Vfp = 0x30,
    VfpAutoinc = 0x31,
    VfpVarchar = 0x32,
};

// Table flags (byte 28).
constexpr std::uint8_t kFlagStructuralIndex = 0x01;
constexpr std::uint8_t kFlagHasMemo = 0x02;
constexpr std::uint8_t kFlagIsDbc = 0x04;

// Visual FoxPro field flags (descriptor byte 18).
constexpr std::uint8_t kFieldSystem = 0x01;
constexpr std::uint8_t kFieldNullable = 0x02;
constexpr std::uint8_t kFieldBinary = 0x04;
constexpr std::uint8_t kFieldAutoinc = 0x08;

constexpr std::size_t kBacklinkSize = 263;
constexpr std::uint8_t kCodePage1252 = 0x03;

// One field as the record holds it.
struct FieldLayout {
    FieldDef def;
    std::uint16_t offset = 0; // from the start of the record (byte 0 is the deleted flag)
    std::uint32_t autoincNext = 0;
    std::uint8_t autoincStep = 0;
    int nullBit = -1;      // bit in _NullFlags set when the value is null
    int varLengthBit = -1; // V/Q: bit set when the true length is in the field's last byte

    bool isMemo() const; // kept in the memo file: M, G, W, and B of FoxPro 2.x tables
    bool isSystem() const { return (def.flags & kFieldSystem) != 0; }
};

// The fixed part of a table file: header, field descriptors and (Visual FoxPro) backlink.
struct DbfHeader {
    std::uint8_t version = static_cast<std::uint8_t>(DbfVersion::DBase3);
    int updateYear = 0, updateMonth = 0, updateDay = 0;
    std::uint32_t recordCount = 0;
    std::uint16_t headerLength = 0;
    std::uint16_t recordLength = 0;
    std::uint8_t flags = 0;
    std::uint8_t codePageMark = 0;
    std::vector<FieldLayout> fields; // every descriptor, system fields included
    int nullFlagsField = -1;         // index of _NullFlags in fields, or -1
    std::string backlink;            // Visual FoxPro: the database container's path

    bool isVisualFoxPro() const;
    bool hasMemoFields() const;
    bool hasAutoinc() const;
    std::string lastUpdate() const; // YYYYMMDD

    // Parses the first headerLength bytes of a file whose total size is fileSize.
    // Throws Error naming fileName and what is wrong.
    static DbfHeader parse(std::string_view bytes, std::uint64_t fileSize,
                           const std::string& fileName);
    // The header length a file announces in its first 32 bytes (for reading the rest).
    static std::uint16_t announcedLength(std::string_view first32);

    // A header for a new, empty table. Names are upper-cased and checked; throws Error.
    static DbfHeader build(const std::vector<FieldDef>& fields, bool visualFoxPro,
                           std::uint8_t codePageMark);

    std::string serialize() const;
    // The record-count and date bytes alone (offsets 1..7), rewritten on append.
    std::string serializeCountAndDate() const;
    void stampToday();
};

} // namespace xbase
