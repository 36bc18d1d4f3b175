#pragma once

#include "core/reports/list_file.h"

#include <QString>

#include <memory>
#include <vector>

namespace zentora {

// A list or export as an Excel workbook of one sheet: the header row in bold and frozen, each
// value a typed cell (numbers as numbers, dates as dates, everything else as text, so text that
// begins with = + - or @ stays text), and column widths from the longest value. Written with
// libxlsxwriter row by row to a temporary file that replaces `path` when finished.
class XlsxFile : public ListFile {
public:
    // `dateFormat` is a Qt date format (the settings' short date), shown by Excel alike.
    XlsxFile(const QString& path, const QString& sheetName, const QString& dateFormat);
    ~XlsxFile() override;

    QString path() const override { return path_; }
    bool open(QString* error) override;
    void header(const QString& names, bool wanted) override;
    void value(std::string_view windows1252) override;
    void value(const QString& text) override;
    void number(std::string_view windows1252) override;
    void date(std::string_view stored, std::string_view shown) override;
    void percent(std::string_view windows1252) override;
    void endLine() override;
    bool commit(QString* error) override;

    // Excel's number format of a Qt date format ("dd/MM/yyyy" -> "dd/mm/yyyy"); ISO for one
    // that is not made of day, month and year alone.
    static QString ExcelDateFormat(const QString& qtFormat);

private:
    struct Workbook;
    void text(const QByteArray& utf8);
    void cellWritten(int width);
    void fail(const QString& message);

    QString path_;
    QString partPath_;
    QString sheetName_;
    QString dateFormat_;
    std::unique_ptr<Workbook> book_;
    std::vector<int> widths_;
    unsigned row_ = 0;
    int column_ = 0;
    QString error_;
};

} // namespace zentora
