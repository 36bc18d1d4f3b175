#pragma once

#include "core/data/schema.h"
#include "core/reports/report_engine.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

namespace zentora {

struct Settings;
class TestRow;

// The client table's fields, as the reports name them.
namespace clientfield = fields::client;

// The result of a print run: ok, cancelled by the user, or an error to show.
struct ReportOutcome {
    enum class Status { Done, Cancelled, Failed };
    Status status = Status::Done;
    QString message;
    // Done, but with something the caller must pass on (a part that could not be read and
    // that the report says is missing).
    QString warning;

    static ReportOutcome done() { return {}; }
    static ReportOutcome cancelled() { return {Status::Cancelled, {}}; }
    static ReportOutcome failed(const QString& message) { return {Status::Failed, message}; }
    bool ok() const { return status == Status::Done; }
};

// Where a built report goes: a PDF file, the printer or the preview.
class ReportDestination {
public:
    virtual ~ReportDestination() = default;
    virtual ReportOutcome deliver(ReportDocument& document) = 0;
};

// "Zentora Audio for " and the practice name, its first "&" doubled.
QString ReportCreditLine(const Settings& settings);

// A name part that cannot change the path it is put into: path separators, drive colons,
// control characters and other characters no file name may hold become "_", and ".." becomes
// "__". Leading and trailing blanks and dots go.
QString SafeFileNamePart(const QString& text);
// The folder offered for PDF files: Pdf Path, or the data folder when that is empty.
QString PdfFolder(const Settings& settings);
// folder/NAME_SURNAME + suffix ("_Test.pdf", "_Loss.pdf", "_RepCard.pdf").
QString PresetPdfFileName(const Settings& settings, const QString& name, const QString& surname,
                          const QString& suffix);

// The tester's signature bitmap (TESTER + ".bmp", matched without regard to case) in the data
// folder only; a null image when there is none or it cannot be read.
QString SignatureFilePath(const QString& dataFolder, const QString& tester);
QImage SignatureImage(const QString& dataFolder, const QString& tester);

// The five right-aligned lines of practice heading on the audiogram top piece and the card.
std::array<QString, 5> TopPracticeHeading(const Settings& settings);

// Client block texts.
QString ClientNameLine(const TestRow& client);                    // TITLE NAME SURNAME
QString ClientCityLine(const TestRow& client);                    // CITY STATE ZIP
std::array<QString, 3> ClientAddressLines(const TestRow& client); // street and the two below
QString ReportDateText(const Settings& settings, const QDate& date);
QString FieldDateText(const Settings& settings, const TestRow& row, const QString& field);
// A logical or "Y"/"T" character field read as a tick.
bool FieldTicked(const TestRow& row, const QString& field);

// The heading band of the top piece and the card: practice heading at the right, the title
// lines at the left.
void DrawPracticeHeading(ReportCanvas& canvas, const Settings& settings, double top);

// The client questions band (check boxes bound to the client row); the closing rule when
// `rule` says so.
double QuestionsBandHeight(int rows);
void DrawQuestions(ReportCanvas& canvas, const QList<std::pair<QString, bool>>& items,
                   bool closingRule);
QList<std::pair<QString, bool>> ClientQuestionItems(const TestRow& client,
                                                    const Settings& settings);
QList<std::pair<QString, bool>> TestQuestionItems(const TestRow& test, const Settings& settings);

// Restores a table position when it goes out of scope, also on an error.
class ScopeExit {
public:
    explicit ScopeExit(std::function<void()> action) : action_(std::move(action)) {}
    ~ScopeExit() {
        if (action_)
            action_();
    }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    std::function<void()> action_;
};

} // namespace zentora
