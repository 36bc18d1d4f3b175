/*
 * Collects test-list criteria from the form, restores the saved ones from the control table, and
 * on start turns them into a selection that goes either to a CSV export or to a report, which is
 * shown on screen, printed or saved as a PDF. While the window is open it sets the active tags of
 * the test and client tables and hides their deleted records. restoreTables undoes those settings
 * once, from whichever runs first of done and the destructor, guarded by restored_. Registration
 * adds a factory that runs the window modally, and only while the data module exists.
 */
#include "gui/reports/test_list_window.h"

#include "core/app/clock.h"
#include "core/app/prompter.h"
#include "core/app/settings.h"
#include "core/clients/client_codes.h"
#include "core/data/data_module.h"
#include "core/data/text_ops.h"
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
#include <QLineEdit>
#include <QSpinBox>

namespace zentora::gui {

namespace {

// Each value is compared with form_.output->checkedId(), so this order must match the ids the form
// gives its output buttons; start treats any id other than Screen, Printer or Export as PdfFile.
enum Output { Screen, PdfFile, Printer, Export };

} // namespace

TFrmTeLst::TFrmTeLst(TDM& dm, Settings& settings, Prompter& prompter, QWidget* parent)
    : ListWindowBase(dm, settings, prompter, parent) {
    setObjectName(QStringLiteral("FrmTeLst"));
    setWindowTitle(QStringLiteral("List Client Tests"));
    form_.build(this);
    attachFooter(form_.footer, QStringLiteral("Margins top="), QStringLiteral("Left="));
    resize(880, 500);
    useShortDateFormat({form_.dtDate1, form_.dtDate2});
    // Typed keyword text is uppercased as it is entered, and the caret is saved and put back
    // because setText moves it to the end; setText does not emit textEdited, so the handler does
    // not call itself again.
    connect(form_.edtKeyword, &QLineEdit::textEdited, this, [this](const QString& text) {
        const int at = form_.edtKeyword->cursorPosition();
        form_.edtKeyword->setText(text.toUpper());
        form_.edtKeyword->setCursorPosition(at);
    });
    // The lists are filled before loadCriteria shows the saved criteria in the same boxes.
    fillLists();
    loadCriteria();
    // The choice boxes follow each change of the three button groups, and the direct call makes
    // them match the criteria just loaded.
    whenChosen({form_.option1, form_.option2, form_.dateRange}, [this] { showChoiceBoxes(); });
    showChoiceBoxes();
    // The tables are set up only when both are open; restoreTables checks each table on its own,
    // so a table left alone here still gets its tag, filter or scope reset when the window closes.
    if (dm_.TableTest.isOpen() && dm_.TableClient.isOpen()) {
        dm_.TableTest.setActiveTag(QStringLiteral("DATE"));
        dm_.TableClient.setActiveTag(QStringLiteral("ID"));
        dm_.TableTest.setShowDeleted(false);
        dm_.TableClient.setShowDeleted(false);
    }
    move(settings_.CallerLeft, settings_.CallerTop);
}

// If done already ran, restored_ makes this call a no-op.
TFrmTeLst::~TFrmTeLst() {
    restoreTables();
}

// Criteria are stored only while the control table is in edit state; the tables are restored
// before the base class closes the dialog.
void TFrmTeLst::done(int result) {
    if (dm_.TableControl.isEditing())
        StoreTestCriteria(dm_.TableControl, criteria());
    restoreTables();
    ListWindowBase::done(result);
}

void TFrmTeLst::restoreTables() {
    if (restored_)
        return;
    // The flag is set before the work, so a DataError thrown part way is not retried by the
    // destructor.
    restored_ = true;
    try {
        if (dm_.TableClient.isOpen()) {
            dm_.TableClient.setActiveTag(QStringLiteral("NAME"));
            dm_.TableClient.clearFilter();
            dm_.TableClient.setShowDeleted(true);
        }
        if (dm_.TableTest.isOpen()) {
            dm_.TableTest.setActiveTag(QStringLiteral("ID"));
            dm_.TableTest.clearScope();
            dm_.TableTest.setShowDeleted(true);
        }
    } catch (const DataError&) {
        // closing never fails over the tables' order
    }
}

void TFrmTeLst::fillLists() {
    FillCommonCodeLists(form_.commonBoxes(), settings_);
    // The group and site boxes take the values of the GROUP and SITE fields of their tables.
    form_.cboGroup->addItems(TableValues(dm_.TableGroup, QStringLiteral("GROUP")));
    form_.cboSite->addItems(TableValues(dm_.TableSite, QStringLiteral("SITE")));
}

// Only the common boxes and the keyword are shown from the saved criteria; the group and site
// boxes are not set here.
void TFrmTeLst::loadCriteria() {
    TestListCriteria c;
    LoadTestCriteria(dm_.TableControl, c);
    ShowCommonCriteria(form_.commonBoxes(), c);
    form_.edtKeyword->setText(c.keyword);
}

TestListCriteria TFrmTeLst::criteria() const {
    TestListCriteria c;
    // Each button group's checked id is cast straight to its enum, so the ids the form gives the
    // buttons must match the enum values.
    c.option1 = static_cast<TestOption1>(form_.option1->checkedId());
    c.option2 = static_cast<TestOption2>(form_.option2->checkedId());
    c.dateRange = static_cast<TestListDateRange>(form_.dateRange->checkedId());
    ReadCommonCriteria(form_.commonBoxes(), c);
    // The keyword is uppercased again because text put in by loadCriteria through setText never
    // passes through the textEdited handler.
    c.keyword = form_.edtKeyword->text().toUpper();
    c.group = form_.cboGroup->currentText();
    c.site = form_.cboSite->currentText();
    return c;
}

// At most one box per option group is visible: the one that matches the checked id, and none if
// the id matches no listed value.
void TFrmTeLst::showChoiceBoxes() {
    const auto one = static_cast<TestOption1>(form_.option1->checkedId());
    form_.boxTag1->setVisible(one == TestOption1::Tag1);
    form_.boxTag2->setVisible(one == TestOption1::Tag2);
    form_.boxPostcode->setVisible(one == TestOption1::Postcode);
    form_.boxGroup->setVisible(one == TestOption1::Group);
    form_.boxSite->setVisible(one == TestOption1::Site);
    const auto two = static_cast<TestOption2>(form_.option2->checkedId());
    form_.boxKeyword->setVisible(two == TestOption2::Keyword);
    form_.boxStatus->setVisible(two == TestOption2::Status);
    form_.boxBinaural->setVisible(two == TestOption2::Binaural);
    // Any date-range id other than 0 shows the date box.
    form_.boxDate->setVisible(form_.dateRange->checkedId() != 0);
}

void TFrmTeLst::start() {
    const TestListCriteria c = criteria();
    // Criteria are stored before they are checked, so invalid criteria are saved as well.
    if (dm_.TableControl.isEditing())
        StoreTestCriteria(dm_.TableControl, c);
    const ListSelection selection = BuildTestSelection(c, settings_);
    // An invalid selection only beeps and warns, and nothing is run.
    if (!selection.ok()) {
        prompter_.beep();
        prompter_.warn(selection.error);
        return;
    }
    settings_.Title = QStringLiteral("List Tests");
    const int output = form_.output->checkedId();
    // The export path returns before any walk or report document is built.
    if (output == Export) {
        writeExport(selection);
        return;
    }
    TestListWalk walk(dm_, selection, TestListWalk::Purpose::Report);
    ReportDocument document;
    BuildTestListReport(document, walk, settings_, zentora::now());
    // For example, checkedId 1 (PdfFile) falls through to ListOutput::PdfFile, and so does any
    // unknown id.
    const ListOutput to = output == Screen    ? ListOutput::Screen
                          : output == Printer ? ListOutput::Printer
                                              : ListOutput::PdfFile;
    runReport(document, to, QStringLiteral("Test.pdf"));
}

// The default file name is "Tests-" plus today's text with a .csv extension, in the data folder.
void TFrmTeLst::writeExport(const ListSelection& selection) {
    // The test export gets a name of its own; "Clients-" is the client export's.
    const QString path =
        askSaveFile({QStringLiteral("Export data file name"),
                     QDir(settings_.DataFolder)
                         .filePath(QStringLiteral("Tests-") + TodayText() + QStringLiteral(".csv")),
                     QStringLiteral("CSV files (*.csv);;Text files (*.txt);;All files (*)"),
                     QStringLiteral("csv")});
    // An empty path means the save dialog was cancelled, and nothing is written.
    if (path.isEmpty())
        return;
    setProgress(0);
    auto progress = [this](qint64 done, qint64 total) {
        // The row count is reduced by one so that the first row reports 0%; for example done 51 of
        // total 200 gives 50*100/200 = 25%. A total of 0 shows 0. User input is excluded so the
        // window repaints but takes no clicks during the export.
        setProgress(total > 0 ? int(std::max<qint64>(0, done - 1) * 100 / total) : 0);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    const ListFileOutcome outcome =
        WriteTestExport(dm_, selection, settings_, path, CsvEncoding::Utf8WithBom, progress);
    // The test table is moved back to its first record whether or not the export succeeded.
    dm_.TableTest.first();
    // The progress display is reset before either the failure message or the result.
    setProgress(-1);
    if (!outcome.ok()) {
        prompter_.beep();
        prompter_.inform(outcome.message);
        return;
    }
    showResult(RecordsSavedText(outcome.rows, path));
}

// The factory keeps settings and prompter by reference, so both must outlive the registration.
void RegisterTestListWindow(Settings& settings, Prompter& prompter) {
    RegisterWindow(QStringLiteral("ListTests"), [&settings, &prompter](QWidget* parent) {
        // Without a data module the window is not created.
        if (!DM)
            return;
        TFrmTeLst window(*DM, settings, prompter, parent);
        window.exec();
    });
}

} // namespace zentora::gui
