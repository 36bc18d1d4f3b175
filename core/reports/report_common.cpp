/*
 * Shared helpers for the reports. They build the credit line, file-safe names and PDF paths, find
 * a tester's signature bitmap in the data folder, and produce the practice heading block and
 * client name, address and date lines. FieldTicked reads yes/no fields, and the question lists it
 * fills are drawn by DrawQuestions. QuestionsBandHeight and DrawQuestions use the same 3 + rows *
 * 5.5 spacing, so a band sized by the one fits what the other draws.
 */
#include "core/reports/report_common.h"

#include "core/app/settings.h"
#include "core/audiometry/test_row.h"
#include "core/data/text_ops.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>

namespace zentora {

QString ReportCreditLine(const Settings& settings) {
    return QStringLiteral("Zentora Audio for ") + DoubleFirstAmpersand(settings.Licencee.trimmed());
}

QString SafeFileNamePart(const QString& text) {
    // Characters not allowed in file names on common systems; together with control characters and
    // DEL they become "_".
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        out += (c.unicode() < 0x20 || c.unicode() == 0x7f || forbidden.contains(c)) ? u'_' : c;
    // Turning ".." into "__" and stripping leading and trailing spaces and dots: "A/B.." becomes
    // "A_B__", and ". Smith " becomes "Smith". The result may be empty.
    out.replace(QStringLiteral(".."), QStringLiteral("__"));
    while (!out.isEmpty() && (out.front() == u' ' || out.front() == u'.'))
        out.remove(0, 1);
    while (!out.isEmpty() && (out.back() == u' ' || out.back() == u'.'))
        out.chop(1);
    return out;
}

QString PdfFolder(const Settings& settings) {
    const QString folder = LocalFolder(settings.PdfPath, settings.DataFolder);
    // Falls back to the data folder when LocalFolder gives an empty path.
    return folder.isEmpty() ? settings.DataFolder : folder;
}

QString PresetPdfFileName(const Settings& settings, const QString& name, const QString& surname,
                          const QString& suffix) {
    const QString file =
        SafeFileNamePart(name.trimmed()) + u'_' + SafeFileNamePart(surname.trimmed()) + suffix;
    return QDir(PdfFolder(settings)).filePath(file);
}

QString SignatureFilePath(const QString& dataFolder, const QString& tester) {
    const QString wanted = SafeFileNamePart(tester.trimmed());
    if (wanted.isEmpty() || dataFolder.isEmpty())
        return {};
    const QString fileName = wanted + QStringLiteral(".bmp");
    const QDir dir(dataFolder);
    // The folder listing is compared without case, so "smith.BMP" is found for tester "Smith". The
    // result is empty for a blank tester or folder, or when nothing matches.
    for (const QString& entry : dir.entryList(QDir::Files))
        if (entry.compare(fileName, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return {};
}

QImage SignatureImage(const QString& dataFolder, const QString& tester) {
    const QString path = SignatureFilePath(dataFolder, tester);
    if (path.isEmpty())
        return {};
    QImageReader reader(path);
    // The format is taken from the file's bytes, not its suffix; read() returns a null image when
    // decoding fails.
    reader.setDecideFormatFromContent(true);
    return reader.read();
}

std::array<QString, 5> TopPracticeHeading(const Settings& s) {
    const QString tel = IsBlank(s.Tel) ? QString() : QStringLiteral("Tel: ") + s.Tel.trimmed();
    const QString fax = IsBlank(s.Fax) ? QString() : QStringLiteral("Fax: ") + s.Fax.trimmed();
    std::array<QString, 5> lines;
    lines[0] = PracticeHeadingLine(0, s);
    lines[1] = PracticeHeadingLine(1, s);
    // Five right-column lines. With a second street, its City and phones follow; without one,
    // City, phones and a single space fill the rest. A blank Tel or Fax leaves only the spaces
    // between them.
    if (!IsBlank(s.Street2)) {
        lines[2] = s.Street2.trimmed();
        lines[3] = s.City.trimmed();
        lines[4] = tel + QStringLiteral("  ") + fax;
    } else {
        lines[2] = s.City.trimmed();
        lines[3] = tel + QStringLiteral("    ") + fax;
        lines[4] = QStringLiteral(" ");
    }
    return lines;
}

static QString joinTrimmed(const QStringList& parts) {
    QStringList kept;
    for (const QString& part : parts)
        if (!part.trimmed().isEmpty())
            kept << part.trimmed();
    // Blank parts are dropped so no double spaces appear: "Mr", "" and "Smith" give "Mr Smith".
    return kept.join(u' ');
}

QString ClientNameLine(const TestRow& client) {
    return joinTrimmed({client.text(clientfield::TITLE), client.text(clientfield::NAME),
                        client.text(clientfield::SURNAME)});
}

QString ClientCityLine(const TestRow& client) {
    return joinTrimmed({client.text(clientfield::CITY), client.text(clientfield::STATE),
                        client.text(clientfield::ZIP)});
}

std::array<QString, 3> ClientAddressLines(const TestRow& client) {
    const QString street2 = client.text(clientfield::STREET2).trimmed();
    // Always three lines; without a second street the city line moves up and the third is empty.
    if (street2.isEmpty())
        return {client.text(clientfield::STREET).trimmed(), ClientCityLine(client), QString()};
    return {client.text(clientfield::STREET).trimmed(), street2, ClientCityLine(client)};
}

QString ReportDateText(const Settings& settings, const QDate& date) {
    return ShortDateText(settings, date);
}

QString FieldDateText(const Settings& settings, const TestRow& row, const QString& field) {
    return ShortDateText(settings, row.date(field));
}

bool FieldTicked(const TestRow& row, const QString& field) {
    // Y, T, .T. and TRUE count as ticked in any case and with surrounding spaces; anything else,
    // empty included, is unticked.
    const QString value = row.text(field).trimmed().toUpper();
    return value == QStringLiteral("Y") || value == QStringLiteral("T") ||
           value == QStringLiteral(".T.") || value == QStringLiteral("TRUE");
}

void DrawPracticeHeading(ReportCanvas& canvas, const Settings& settings, double top) {
    const auto lines = TopPracticeHeading(settings);
    const double width = 95;
    const QRectF column(canvas.width() - width, top, width, 4.6);
    for (int i = 0; i < 5; ++i)
        canvas.text(column.translated(0, i * 4.6), lines[i],
                    canvas.font(10, i == 0 && settings.NameBold),
                    Qt::AlignRight | Qt::AlignVCenter);
}

double QuestionsBandHeight(int rows) {
    // 3 above the rows, 5.5 per row and 2 below: 4 rows give 27.
    return 3 + rows * 5.5 + 2;
}

void DrawQuestions(ReportCanvas& canvas, const QList<std::pair<QString, bool>>& items,
                   bool closingRule) {
    // Two columns, filled down then across, as the questionnaire on the entry window reads.
    const int rows = int((items.size() + 1) / 2);
    const double columnWidth = canvas.width() / 2;
    const QFont font = canvas.font(10);
    for (int i = 0; i < items.size(); ++i) {
        // std::max guards the division on an empty list. With 7 items and 4 rows, item 5 goes to
        // column 5 / 4 = 1 at y = 3 + 1 * 5.5 = 8.5.
        const double x = (i / std::max(rows, 1)) * columnWidth;
        const double y = 3 + (i % std::max(rows, 1)) * 5.5;
        canvas.checkBox(QRectF(x + 2, y + 0.8, 3.4, 3.4), items[i].second);
        canvas.text(QRectF(x + 8, y, columnWidth - 10, 5), items[i].first, font);
    }
    if (closingRule) {
        // The closing rule sits 0.8 above the bottom of a band sized by QuestionsBandHeight.
        const double y = QuestionsBandHeight(rows) - 0.8;
        canvas.line(0, y, canvas.width(), y, 0.3);
    }
}

static void addFree(QList<std::pair<QString, bool>>& items, const QString& caption, bool ticked) {
    // A free question without a caption is not asked, so neither its caption nor box prints.
    if (!caption.trimmed().isEmpty())
        items.append({caption.trimmed(), ticked});
}

QList<std::pair<QString, bool>> ClientQuestionItems(const TestRow& client,
                                                    const Settings& settings) {
    using namespace clientfield;
    // Five fixed questions, up to three captioned free questions, and Referred medically always
    // last, so 6 to 9 items.
    QList<std::pair<QString, bool>> items = {
        {QStringLiteral("Exposure to gun fire"), FieldTicked(client, EXPLOSIVES)},
        {QStringLiteral("Noisy hobbies"), FieldTicked(client, HOBBIES)},
        {QStringLiteral("Use power tools"), FieldTicked(client, POWERTOOLS)},
        {QStringLiteral("History of hearing troubles"), FieldTicked(client, TROUBLE)},
        {QStringLiteral("Exposure to childhood antibiotics"), FieldTicked(client, ANTIBIOTIC)}};
    addFree(items, settings.Questions[0], FieldTicked(client, OTHER1));
    addFree(items, settings.Questions[1], FieldTicked(client, OTHER2));
    addFree(items, settings.Questions[2], FieldTicked(client, OTHER3));
    items.append({QStringLiteral("Referred medically"), FieldTicked(client, REFERRED)});
    return items;
}

QList<std::pair<QString, bool>> TestQuestionItems(const TestRow& test, const Settings& settings) {
    using namespace testfield;
    // The same layout for a test, without a Referred item: 5 to 8 items.
    QList<std::pair<QString, bool>> items = {
        {QStringLiteral("Dizziness"), FieldTicked(test, DIZZINESS)},
        {QStringLiteral("Ringing in the rear (tinnitus) "), FieldTicked(test, RINGING)},
        {QStringLiteral("Frequent colds"), FieldTicked(test, COLDS)},
        {QStringLiteral("Discharges"), FieldTicked(test, DISCHARGES)},
        {QStringLiteral("Mumps / Measles"), FieldTicked(test, MUMPS)}};
    addFree(items, settings.TestQuests[0], FieldTicked(test, OTHER1));
    addFree(items, settings.TestQuests[1], FieldTicked(test, OTHER2));
    addFree(items, settings.TestQuests[2], FieldTicked(test, OTHER3));
    return items;
}

} // namespace zentora
