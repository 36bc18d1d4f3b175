#pragma once

#include "core/reports/page_setup.h"
#include "core/reports/report_common.h"
#include "gui/data/form_helpers.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <optional>

class QBoxLayout;
class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace zentora {
class DataTable;
class Prompter;
class TDM;
class ClientListWalk;
struct Settings;
} // namespace zentora

namespace zentora::gui {

class DateField;

// Where a list report goes.
enum class ListOutput { Screen, Printer, PdfFile };

// A row of radio buttons "grp<name>" holding "rb<name>0".."rb<name>n", the first chosen; the
// button ids are the positions.
QGroupBox* RadioGroup(const QString& title, const QStringList& captions, const QString& name,
                      QButtonGroup* group, QWidget* parent, int columns = 1);
QString ComboCode(const QComboBox* combo);
void SelectComboCode(QComboBox* combo, const QString& code);
// The values of a field over a table's rows in its first tag's order (a lookup list).
QStringList TableValues(DataTable& table, const QString& field);

// The bottom of every list window's form: printer, margin and result lines, the gauge and the
// Select, Page Setup, Start and Exit buttons.
struct ListFooterForm {
    QLabel* lblPrinter = nullptr;
    QLabel* lblMargins = nullptr;
    QLabel* lblResult = nullptr;
    QProgressBar* gauge = nullptr;
    QPushButton* btnSelect = nullptr;
    QPushButton* btnPageSetup = nullptr;
    QPushButton* btnStart = nullptr;
    QPushButton* btnExit = nullptr;

    void build(QWidget* host, QBoxLayout* layout, const QString& selectCaption,
               const QString& startCaption);
};

// What every list window shares: the control record held while it is open, the printer line,
// the margin line, the result line and gauge, Start and Exit, the Save dialog and the report
// destinations. Tests replace the two hooks to run without a modal dialog.
class ListWindowBase : public QDialog {
    Q_OBJECT
public:
    ListWindowBase(TDM& dm, Settings& settings, Prompter& prompter, QWidget* parent);
    ~ListWindowBase() override;

    // The file a Save dialog chose; empty when cancelled.
    struct SaveRequest {
        QString title;
        QString presetPath;
        QString filter;
        QString defaultSuffix;
    };
    std::function<QString(const SaveRequest&)> chooseSaveFile;
    // Delivers a built report to the screen or the printer.
    std::function<ReportOutcome(ReportDocument&, ListOutput)> deliverReport;

    QString resultText() const;

protected:
    // Wires the footer of the window's form; the margin line reads "<top caption>" and
    // "<left caption>" with the List margins.
    void attachFooter(const ListFooterForm& footer, const QString& topCaption,
                      const QString& leftCaption);
    void refreshMarginLine(bool labels = false);
    // The date boxes in the workstation's short date format.
    void useShortDateFormat(std::initializer_list<DateField*> boxes);
    // Calls `chosen` each time a button of one of the groups becomes the checked one.
    void whenChosen(std::initializer_list<QButtonGroup*> groups,
                    const std::function<void()>& chosen);
    void showResult(const QString& text);
    void setProgress(int percent); // -1 hides the gauge
    // The report to its output; PDF through the Save dialog on Pdf Path with the preset name.
    void runReport(ReportDocument& document, ListOutput output, const QString& pdfFileName);
    QString askSaveFile(const SaveRequest& request);
    virtual void start() = 0;
    // The page setup tab "Page Setup" opens on; nothing: the tab shown when it last closed.
    virtual std::optional<PageSetupTab> pageSetupTab() const { return PageSetupTab::List; }
    void done(int result) override;

    TDM& dm_;
    Settings& settings_;
    Prompter& prompter_;
    QPushButton* btnStart_ = nullptr;
    QPushButton* btnExit_ = nullptr;
    QPushButton* btnSelect_ = nullptr;
    QPushButton* btnPageSetup_ = nullptr;
    QLabel* lblPrinter_ = nullptr;
    QLabel* lblMargins_ = nullptr;
    QLabel* lblResult_ = nullptr;
    QProgressBar* gauge_ = nullptr;

private:
    void selectPrinter();
    void openPageSetup();
    void startClicked();
    QString topCaption_;
    QString leftCaption_;
    bool closed_ = false;
};

} // namespace zentora::gui
