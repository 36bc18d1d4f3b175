#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace xbase {

// One field of a table as its descriptor holds it. `type` is the xBase type letter
// ('C','N','F','D','L','M','B','G','I','Y','T','V','Q','W','0').
struct FieldDef {
    std::string name; // upper case as stored, at most 10 characters
    char type = 'C';
    std::uint8_t length = 0;
    std::uint8_t decimals = 0;
    std::uint8_t flags = 0; // Visual FoxPro field flags: 0x02 nullable, 0x04 binary, 0x0C autoinc
};

// A typed value as fields yield it and expressions compute it. Character data is bytes in
// the table's code page; dates are Julian day numbers (0 = empty date).
struct Value {
    enum class Kind { Null, Character, Numeric, Date, DateTime, Logical };

    Kind kind = Kind::Null;
    std::string text;        // Character
    double number = 0;       // Numeric
    std::int32_t julian = 0; // Date, DateTime (day part); 0 = empty
    std::int32_t millis = 0; // DateTime: milliseconds since midnight
    bool logical = false;    // Logical

    static Value null() { return {}; }
    static Value character(std::string s) {
        Value v;
        v.kind = Kind::Character;
        v.text = std::move(s);
        return v;
    }
    static Value numeric(double d) {
        Value v;
        v.kind = Kind::Numeric;
        v.number = d;
        return v;
    }
    static Value date(std::int32_t julianDay) {
        Value v;
        v.kind = Kind::Date;
        v.julian = julianDay;
        return v;
    }
    static Value boolean(bool b) {
        Value v;
        v.kind = Kind::Logical;
        v.logical = b;
        return v;
    }
};

// Calendar conversions shared by fields, expressions and index keys.
// Julian day numbers as xBase uses them: 1996-07-04 -> 2450269.
std::int32_t julianFromYmd(int year, int month, int day);
void ymdFromJulian(std::int32_t julian, int& year, int& month, int& day);
// "YYYYMMDD" <-> Julian day; blank or invalid text gives 0, 0 gives 8 blanks.
std::int32_t julianFromDtos(std::string_view yyyymmdd);
std::string dtosFromJulian(std::int32_t julian);

// What an expression reads a row through. Tables implement it; tests can fill one by hand.
class RecordSource {
public:
    virtual ~RecordSource() = default;
    virtual const std::vector<FieldDef>& fields() const = 0;
    // Null only for a field whose null flag is set; a blank N field reads as 0, a blank date
    // as Julian day 0, a blank logical as false.
    virtual Value fieldValue(std::size_t index) const = 0;
    virtual bool isDeleted() const = 0;
    virtual std::uint32_t recordNumber() const = 0;

    // Fast path for expressions scanning many rows: the bytes of a Character field of the
    // current row without a copy, valid until the row changes. Return false (the default) when
    // they cannot be given that way or the value is null; fieldValue is used instead.
    virtual bool characterBytes(std::size_t index, std::string_view& bytes) const {
        (void)index;
        (void)bytes;
        return false;
    }
};

} // namespace xbase
