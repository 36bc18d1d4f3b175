#pragma once

#include <QString>

#include <string_view>

namespace zentora {

// Where a list or export file's rows go: the comma-separated file or a workbook. Values come
// in the tables' Windows-1252 bytes or as text; the kind of each value lets a workbook type its
// cell, while the comma-separated file writes every value as text.
class ListFile {
public:
    virtual ~ListFile() = default;

    virtual QString path() const = 0;
    // False with the reason when the file cannot be created.
    virtual bool open(QString* error) = 0;
    // The names of the columns, separated by commas; `wanted` says whether the settings ask
    // for them (a workbook always has its header row).
    virtual void header(const QString& names, bool wanted) = 0;
    // Text, never read as a number or a formula.
    virtual void value(std::string_view windows1252) = 0;
    virtual void value(const QString& text) = 0;
    // A number where the value reads as one, text otherwise ("---", "  V").
    virtual void number(std::string_view windows1252) = 0;
    // A date: the stored YYYYMMDD and its text in the settings' short date format.
    virtual void date(std::string_view stored, std::string_view shown) = 0;
    // A percentage as the tests store it (" 12.3", ">12.3", " --.-").
    virtual void percent(std::string_view windows1252) = 0;
    virtual void endLine() = 0;
    // Writes the file whole; a failure leaves any older file as it was.
    virtual bool commit(QString* error) = 0;
};

} // namespace zentora
