/*
 * Runs the client list window. It fills the choice lists, loads the stored criteria from the
 * control table and shows only the value boxes that fit the chosen options. On start, the controls
 * become a ClientListCriteria, then a ListSelection, then a ClientListWalk, which feeds a report,
 * a label sheet, a mail-merge file or an export file. The client and test tables get their order
 * and deleted-row filter on opening; restoreTables puts these back. Both done() and the destructor
 * call restoreTables, and a guard makes it run once.
 */
#include "gui/reports/client_list_window.h"

#include "core/app/clock.h"
#include "core/app/prompter.h"
#include "core/app/settings.h"
#include "core/clients/client_codes.h"
#include "core/data/data_module.h"
#include "core/data/text_ops.h"
#include "core/reports/label_report.h"
#include "core/reports/label_sheet.h"
#include "core/reports/list_control.h"
#include "core/reports/list_csv.h"
#include "core/reports/list_reports.h"
#include "core/reports/list_walk.h"
#include "gui/app/window_registry.h"
#include "gui/data/date_field.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace zentora::gui {

namespace {

// The code compares checkedId() of the output group with these positions. Ids 0 to 2 (Screen,
// Printer, PdfFile) go to the list report and show the format choice; the higher ids write labels
// or files.
enum Output { Screen, Printer, PdfFile, Labels, MailMerge, Export };

// Selects the first item whose text equals the trimmed text, ignoring case; with no match the
// combo keeps its current item.
void selectText(QComboBox* combo, const QString& text) {
    const int i = combo->findText(text.trimmed(), Qt::MatchFixedString);
    if (i >= 0)
        combo->setCurrentIndex(i);
}

} // namespace

// Order matters here: the form is built before anything touches its widgets, and the lists are
// filled before loadCriteria so stored texts can be found in them. showChoiceBoxes runs once by
// hand so the boxes match the loaded choices before any button is clicked.
TFrmCLLst::TFrmCLLst(TDM& dm, Settings& settings, Prompter& prompter, QWidget* parent)
    : ListWindowBase(dm, settings, prompter, parent) {
    setObjectName(QStringLiteral("FrmCLLst"));
    setWindowTitle(QStringLiteral("List Client data"));
    form_.build(this);
    attachFooter(form_.footer, QStringLiteral("Margins top="), QStringLiteral("Left="));
    resize(900, 560);
    useShortDateFormat({form_.dtDate1, form_.dtDate2, form_.dtDate3, form_.dtDate4});
    fillLists();
    loadCriteria();
    whenChosen({form_.option1, form_.option2, form_.dateRange}, [this] { showChoiceBoxes(); });
    whenChosen({form_.output}, [this] { outputChosen(); });
    showChoiceBoxes();

    // Both tables get their order and have deleted rows hidden only when both are open;
    // restoreTables undoes this on close.
    auto& clients = dm_.TableClient;
    auto& tests = dm_.TableTest;
    if (clients.isOpen() && tests.isOpen()) {
        clients.setActiveTag(QStringLiteral("NAME"));
        tests.setActiveTag(QStringLiteral("ID"));
        clients.setShowDeleted(false);
        tests.setShowDeleted(false);
    }
    move(settings_.CallerLeft, settings_.CallerTop);
}

// Covers a window closed without done(); restoreTables does nothing if done() already ran it.
TFrmCLLst::~TFrmCLLst() {
    restoreTables();
}

// The criteria are saved only while the control table is in edit mode. The tables are restored
// before the base class closes the dialog.
void TFrmCLLst::done(int result) {
    if (dm_.TableControl.isEditing())
        StoreClientCriteria(dm_.TableControl, criteria());
    restoreTables();
    ListWindowBase::done(result);
}

// Back to the name order without a range, deleted rows shown again.
void TFrmCLLst::restoreTables() {
    // restored_ makes this run once, since both done() and the destructor call it.
    if (restored_)
        return;
    restored_ = true;
    try {
        auto& clients = dm_.TableClient;
        if (clients.isOpen()) {
            clients.setActiveTag(QStringLiteral("NAME"));
            clients.clearScope();
            clients.setShowDeleted(true);
            clients.first();
        }
        if (dm_.TableTest.isOpen()) {
            dm_.TableTest.setActiveTag(QStringLiteral("ID"));
            dm_.TableTest.setShowDeleted(true);
        }
    } catch (const DataError&) {
        // closing never fails over the tables' order
    }
}

// One read of the group table fills both group combos, one for each option.
void TFrmCLLst::fillLists() {
    FillCommonCodeLists(form_.commonBoxes(), settings_);
    form_.cboReference->addItems(ClientReferenceTypes());
    const QStringList groups = TableValues(dm_.TableGroup, QStringLiteral("GROUP"));
    form_.cboGroup->addItems(groups);
    form_.cboGroup2->addItems(groups);
    form_.cboSite->addItems(TableValues(dm_.TableSite, QStringLiteral("SITE")));
    form_.cboReason->addItems(TableValues(dm_.TableRecall, QStringLiteral("REASON")));
}

// Only the second date pair and the reference are set here; the other stored values go through
// ShowCommonCriteria.
void TFrmCLLst::loadCriteria() {
    ClientListCriteria c;
    LoadClientCriteria(dm_.TableControl, c);
    ShowCommonCriteria(form_.commonBoxes(), c);
    form_.dtDate3->setDate(c.date3);
    form_.dtDate4->setDate(c.date4);
    selectText(form_.cboReference, c.reference);
}

// The three choice ids are cast straight to their enums, so each group's button ids must follow
// its enum's order.
ClientListCriteria TFrmCLLst::criteria() const {
    ClientListCriteria c;
    c.option1 = static_cast<ClientOption1>(form_.option1->checkedId());
    c.option2 = static_cast<ClientOption2>(form_.option2->checkedId());
    c.dateRange = static_cast<ClientDateRange>(form_.dateRange->checkedId());
    ReadCommonCriteria(form_.commonBoxes(), c);
    c.date3 = form_.dtDate3->date();
    c.date4 = form_.dtDate4->date();
    c.reference = form_.cboReference->currentText();
    c.group = form_.cboGroup->currentText();
    c.group2 = form_.cboGroup2->currentText();
    c.site = form_.cboSite->currentText();
    c.recallReason = form_.cboReason->currentText();
    return c;
}

// Each value box shows only for the checked choice it belongs to. For example, option 1 Postcode
// shows the postcode range and hides the tag, date, reference and group boxes.
void TFrmCLLst::showChoiceBoxes() {
    const auto one = static_cast<ClientOption1>(form_.option1->checkedId());
    form_.boxPostcode->setVisible(one == ClientOption1::Postcode);
    form_.boxTag1->setVisible(one == ClientOption1::Tag1);
    form_.boxTag2->setVisible(one == ClientOption1::Tag2);
    form_.boxDate12->setVisible(one == ClientOption1::DateEntered ||
                                one == ClientOption1::RecallDate);
    form_.boxReference->setVisible(one == ClientOption1::Reference);
    form_.boxGroup->setVisible(one == ClientOption1::Group);
    const auto two = static_cast<ClientOption2>(form_.option2->checkedId());
    form_.boxStatus->setVisible(two == ClientOption2::Status);
    form_.boxSite->setVisible(two == ClientOption2::Site);
    form_.boxBinaural->setVisible(two == ClientOption2::Binaural);
    form_.boxGroup2->setVisible(two == ClientOption2::Group);
    form_.boxReason->setVisible(two == ClientOption2::RecallReason);
    const auto dates = static_cast<ClientDateRange>(form_.dateRange->checkedId());
    form_.boxDate34->setVisible(dates != ClientDateRange::All);
    form_.lblNote->setVisible(dates == ClientDateRange::LastTestDate);
}

// The format box shows for ids 0 to 2; refreshMarginLine gets true only for Labels.
void TFrmCLLst::outputChosen() {
    const int output = form_.output->checkedId();
    form_.grpFormat->setVisible(output <= PdfFile);
    refreshMarginLine(output == Labels);
}

// Labels and MailMerge open page setup on their own tabs; Screen, Printer, PdfFile and Export use
// the list tab.
std::optional<PageSetupTab> TFrmCLLst::pageSetupTab() const {
    switch (form_.output->checkedId()) {
    case Labels:
        return PageSetupTab::Label;
    case MailMerge:
        return PageSetupTab::MailMerge;
    default:
        return PageSetupTab::List;
    }
}

// The criteria are stored before validation (when the control table is editing), so rejected
// criteria are kept too.
void TFrmCLLst::start() {
    const ClientListCriteria c = criteria();
    if (dm_.TableControl.isEditing())
        StoreClientCriteria(dm_.TableControl, c);
    // A selection with an error stops here with a beep and its error text, before any table is
    // walked.
    const ListSelection selection = BuildClientSelection(c, settings_);
    if (!selection.ok()) {
        prompter_.beep();
        prompter_.warn(selection.error);
        return;
    }
    const int output = form_.output->checkedId();
    // Report outputs walk in report mode; labels, mail merge and export use mailing mode. The last
    // argument is true only for report outputs.
    const auto purpose =
        output <= PdfFile ? ClientListWalk::Purpose::Report : ClientListWalk::Purpose::Mailing;
    ClientListWalk walk(dm_, selection, purpose, output <= PdfFile);
    // An empty range ends the run with a beep and a note instead of an empty report.
    if (walk.countInRange() == 0) {
        prompter_.beep();
        showResult(QStringLiteral("No matching data"));
        return;
    }
    // The report overwrites the Title setting with the format's title. The PDF name is the
    // format's stem, then today's text, then .pdf.
    if (output <= PdfFile) {
        const auto format = static_cast<ClientListFormat>(form_.format->checkedId());
        settings_.Title = ClientListTitle(format);
        ReportDocument document;
        BuildClientListReport(document, format, walk, settings_, zentora::today());
        runReport(document, static_cast<ListOutput>(output),
                  ClientListFileStem(format) + TodayText() + QStringLiteral(".pdf"));
        return;
    }
    // Labels first walk every client in range into an address list. The ViewReport setting then
    // sends them to the preview or straight to the printer.
    if (output == Labels) {
        std::vector<ClientLabelAddress> addresses;
        while (walk.next())
            addresses.push_back(ClientLabelAddressFrom(walk.clients()));
        ReportDocument document = ClientListLabelReport(settings_, addresses);
        runReport(document, settings_.ViewReport ? ListOutput::Screen : ListOutput::Printer, {});
        return;
    }
    writeFile(output);
}

void TFrmCLLst::writeFile(int output) {
    // Mail merge needs merge field names from the data folder; with none, it informs and stops
    // before asking for a file.
    const bool merge = output == MailMerge;
    QStringList fields;
    if (merge) {
        fields = ReadMergeFields(settings_.DataFolder);
        if (fields.isEmpty()) {
            prompter_.beep();
            prompter_.inform(NoMergeFieldsText());
            return;
        }
    }
    // Merge suggests Data.TXT in the data folder; export suggests Clients- plus today's text plus
    // .csv there. An empty path means the save dialog was cancelled.
    const QString path =
        merge
            ? askSaveFile({QStringLiteral("MailMerge data file name"),
                           QDir(settings_.DataFolder).filePath(QStringLiteral("Data.TXT")),
                           QStringLiteral("Text files (*.txt);;All files (*)"),
                           QStringLiteral("TXT")})
            : askSaveFile(
                  {QStringLiteral("Export data file name"),
                   QDir(settings_.DataFolder)
                       .filePath(QStringLiteral("Clients-") + TodayText() + QStringLiteral(".csv")),
                   QStringLiteral("CSV files (*.csv);;Text files (*.txt);;All files (*)"),
                   QStringLiteral("csv")});
    if (path.isEmpty())
        return;
    const ListSelection selection = BuildClientSelection(criteria(), settings_);
    setProgress(0);
    // Turns rows done into a percent: 37 of 150 gives 3700 / 150 = 24, and a total of 0 shows 0.
    // Events are processed without user input so the bar repaints while clicks wait.
    auto progress = [this](qint64 done, qint64 total) {
        setProgress(total > 0 ? int(done * 100 / total) : 0);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    const ListFileOutcome outcome = merge ? WriteMailMerge(dm_, selection, fields, settings_, path,
                                                           CsvEncoding::Utf8WithBom, progress)
                                          : WriteClientExport(dm_, selection, settings_, path,
                                                              CsvEncoding::Utf8WithBom, progress);
    // Puts the client table back on its first row whether the write succeeded or not.
    dm_.TableClient.first();
    if (!outcome.ok()) {
        prompter_.beep();
        prompter_.inform(outcome.message);
        return;
    }
    setProgress(100);
    showResult(RecordsSavedText(outcome.rows, path));
}

// Each menu call builds a fresh modal window on the stack, and nothing opens while DM is null.
// When exec() returns, the window's destructor restores the tables.
void RegisterClientListWindow(Settings& settings, Prompter& prompter) {
    RegisterWindow(QStringLiteral("ListClients"), [&settings, &prompter](QWidget* parent) {
        if (!DM)
            return;
        TFrmCLLst window(*DM, settings, prompter, parent);
        window.exec();
    });
}

} // namespace zentora::gui
