/*
 * Tests the page setup dialog and the custom label window offscreen, each test starting from an
 * emptied temporary folder and default settings. A test changes s_ before building a window,
 * drives child widgets looked up by object name, and checks what Save wrote with readBack, which
 * loads the settings again from the saved files. Modal windows opened by a button or by the window
 * registry are driven through onNextModal, which must be queued before the call that blocks. Label
 * and envelope output goes to a delivery hook; two tests render it to PDF and read the text back
 * with the external pdftotext tool.
 */
#include "core/app/prompter.h"
#include "core/app/settings.h"
#include "core/data/data_module.h"
#include "core/data/demo_data.h"
#include "core/data/schema.h"
#include "core/reports/label_sheet.h"
#include "core/reports/page_setup.h"
#include "core/reports/report_pdf.h"
#include "gui/app/window_registry.h"
#include "gui/clients/data_entry_window.h"
#include "gui/data/data_grid.h"
#include "gui/reports/custom_label_window.h"
#include "gui/reports/label_windows.h"
#include "gui/reports/page_setup_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>

using namespace zentora;
using namespace zentora::gui;

namespace {

// Looks a widget up by object name and stops the whole run with qFatal when none exists, so a
// renamed widget fails loudly instead of crashing on a null pointer.
template <typename W> W* child(QWidget* window, const char* name) {
    W* widget = window->findChild<W*>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no widget %s", name);
    return widget;
}

void chooseLabelType(TFrmPageSetup& window, int type) {
    auto* combo = child<QComboBox>(&window, "cbLabelType");
    // findData matches the item data, not the text; a type missing from the list gives -1 and
    // clears the box.
    combo->setCurrentIndex(combo->findData(type));
    // Setting the index from code does not emit activated, which Qt sends only for a user's
    // choice, so it is emitted here to run the window's handling of a pick.
    emit combo->activated(combo->currentIndex());
}

QStringList listItems(QListWidget* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}

// Runs `action` on the modal window that opens next (once the event loop shows it).
void onNextModal(std::function<void(QWidget*)> action) {
    // A zero-delay timer fires on the next event loop turn, which is inside the modal loop the
    // caller starts right after. It therefore has to be queued before the click or open call that
    // blocks.
    QTimer::singleShot(0, [action] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            qFatal("no modal window opened");
        action(modal);
    });
}

// A fixed client address used as label content; its first field is the word the PDF check searches
// for.
AddressFields annLee() {
    return {QStringLiteral("Ann"),    QStringLiteral("Lee"), QStringLiteral("1 Short St"),
            QStringLiteral("Sydney"), QStringLiteral("NSW"), QStringLiteral("2000")};
}

} // namespace

class LabelWindowsTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    Settings s_;
    ScriptedPrompter prompter_;

    // Writes raw bytes as MERGE.CFG in the data folder. The page setup reads that file as its
    // merge-field list, one name per CRLF line.
    void writeMerge(const QByteArray& bytes) {
        QFile file(dir_.filePath(QStringLiteral("MERGE.CFG")));
        // A failing QVERIFY here returns only from this helper; the test is still marked failed
        // but goes on running.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Starts from defaults and loads the workstation file, then the system file, so it sees only
    // what a window saved, not edits left in s_.
    Settings readBack() {
        Settings back;
        back.ComputerName = s_.ComputerName;
        InitSettingsDefaults(back, dir_.path());
        LoadWorkstationSettings(back, s_.WorkstationIniPath);
        LoadSystemSettings(back, s_.SystemFilePath);
        return back;
    }

private slots:
    void init() {
        QVERIFY(dir_.isValid());
        // The temporary folder lives as long as the test object, so it is wiped and made again to
        // give each test an empty folder.
        QDir(dir_.path()).removeRecursively();
        QDir().mkpath(dir_.path());
        s_ = Settings();
        s_.ComputerName = QStringLiteral("DESK8");
        InitSettingsDefaults(s_, dir_.path());
        // Drops queued answers and recorded prompts from the previous test.
        prompter_ = ScriptedPrompter();
    }

    void pageSetupOpensWithTheSettingsAndTheMergeList() {
        writeMerge("NAME\r\nSURNAME\r\n");
        s_.TopMargins.List = 22;
        s_.LabelFontSize = QStringLiteral("M- Medium");
        s_.LabelType = 1;
        s_.PrinterBin = 11;
        s_.ListFont = QStringLiteral("Courier");
        TFrmPageSetup window(s_, prompter_, PageSetupTab::MailMerge);
        QCOMPARE(child<QTabWidget>(&window, "PageControl")->currentIndex(),
                 int(PageSetupTab::MailMerge));
        QCOMPARE(child<QLineEdit>(&window, "edListTop")->text(), QStringLiteral("22"));
        // The stored size has no trailing space, but the box still selects its item, whose text
        // ends in one.
        QCOMPARE(child<QComboBox>(&window, "cbFontSize")->currentText(),
                 QStringLiteral("M- Medium "));
        QCOMPARE(child<QComboBox>(&window, "cbLabelType")->currentText(), LabelTypeFor(1)->entry);
        QVERIFY(child<QGroupBox>(&window, "pnlCustom")->isHidden());
        QCOMPARE(child<QComboBox>(&window, "cbTray")->currentText(),
                 QStringLiteral("LargeCapacity"));
        QCOMPARE(child<QComboBox>(&window, "cbLetterTray")->count(), 14);
        QCOMPARE(child<QLabel>(&window, "lblListFont")->text(), QStringLiteral("Courier"));
        QCOMPARE(child<QLabel>(&window, "lblListFont")->font().family(), QStringLiteral("Courier"));
        QCOMPARE(listItems(child<QListWidget>(&window, "lbSelected")),
                 (QStringList{QStringLiteral("NAME"), QStringLiteral("SURNAME")}));
        const QStringList available = listItems(child<QListWidget>(&window, "lbAvailable"));
        // Every client field is offered except the two already in the merge list.
        QCOMPARE(available.size(), qsizetype(TableSpecFor(TableId::Client).fields.size()) - 2);
        QVERIFY(!available.contains(QStringLiteral("NAME")));
        QVERIFY(available.contains(QStringLiteral("STREET")));
    }

    void labelTypesAndTheCustomPanel() {
        s_.LabelType = 4;
        s_.LabelColumns = 2;
        s_.LabelWidth = QStringLiteral("50.8");
        s_.LabelHeight = QStringLiteral("25.4");
        {
            // The Dymo type stores its number and keeps the measured sheet.
            TFrmPageSetup window(s_, prompter_, PageSetupTab::Label);
            // Each window sits in its own block, so it is destroyed before readBack loads what it
            // saved.
            chooseLabelType(window, 10);
            QVERIFY(!child<QGroupBox>(&window, "pnlCustom")->isHidden());
            child<QPushButton>(&window, "btnSave")->click();
            QCOMPARE(window.result(), int(QDialog::Accepted));
        }
        Settings back = readBack();
        QCOMPARE(back.LabelType, 10);
        QCOMPARE(back.LabelWidth, QStringLiteral("50.8"));
        QCOMPARE(back.LabelHeight, QStringLiteral("25.4"));
        // Choosing this type shows the custom panel, and the width, height and column count from
        // s_ are saved unchanged.
        QCOMPARE(back.LabelColumns, 2);
        {
            TFrmPageSetup window(s_, prompter_, PageSetupTab::Label);
            chooseLabelType(window, 6);
            // Choosing type 6 fills the vertical offset with 9 and hides the panel. Type 5 is then
            // saved with the columns field emptied, and 3 columns and the offset 9 are what get
            // stored.
            QCOMPARE(child<QLineEdit>(&window, "edVOffset")->text(), QStringLiteral("9"));
            QVERIFY(child<QGroupBox>(&window, "pnlCustom")->isHidden());
            chooseLabelType(window, 5);
            child<QLineEdit>(&window, "edColumns")->clear();
            child<QPushButton>(&window, "btnSave")->click();
        }
        back = readBack();
        QCOMPARE(back.LabelType, 5);
        QCOMPARE(back.LabelColumns, 3);
        QCOMPARE(back.LabelVOffset, 9);
        {
            TFrmPageSetup window(s_, prompter_, PageSetupTab::Label);
            // The window starts from the 3 columns saved into s_ by the previous one, so Up gives
            // 4. Six Down clicks stop at 1 and never go below it.
            child<QToolButton>(&window, "btnColumnsUp")->click();
            QCOMPARE(child<QLineEdit>(&window, "edColumns")->text(), QStringLiteral("4"));
            for (int i = 0; i < 6; ++i)
                child<QToolButton>(&window, "btnColumnsDown")->click();
            QCOMPARE(child<QLineEdit>(&window, "edColumns")->text(), QStringLiteral("1"));
        }
    }

    void badMarginStopsTheSaveAndTheWindowStays() {
        writeMerge("ID\r\n");
        TFrmPageSetup window(s_, prompter_, PageSetupTab::Report);
        window.show();
        // The value uses the letter O, so it is not a number.
        child<QLineEdit>(&window, "edLetterTop")->setText(QStringLiteral("1O"));
        child<QPushButton>(&window, "btnAddAll")->click();
        child<QPushButton>(&window, "btnSave")->click();
        // The error prompt comes before anything is written: neither settings file exists, and the
        // merge list stays as it was despite Add All.
        QVERIFY(window.isVisible());
        QVERIFY(prompter_.lastText().contains(QStringLiteral("\"1O\" is not a valid number")));
        QCOMPARE(prompter_.shown.back().icon, PromptIcon::Error);
        QVERIFY(!QFile::exists(s_.WorkstationIniPath));
        QVERIFY(!QFile::exists(s_.SystemFilePath));
        QCOMPARE(LoadMergeFields(s_.DataFolder), QStringList{QStringLiteral("ID")});
    }

    void cancelAsksAndNoKeepsTheEdits() {
        TFrmPageSetup window(s_, prompter_, PageSetupTab::Report);
        window.show();
        child<QLineEdit>(&window, "edReportTop")->setText(QStringLiteral("44"));
        // answer queues the reply for the next prompt; No leaves the window open with the edit
        // kept.
        prompter_.answer(PromptButton::No);
        child<QPushButton>(&window, "btnCancel")->click();
        QCOMPARE(prompter_.lastText(), QStringLiteral("Are you sure you want to cancel ?"));
        QVERIFY(window.isVisible());
        QCOMPARE(child<QLineEdit>(&window, "edReportTop")->text(), QStringLiteral("44"));
        prompter_.answer(PromptButton::Yes);
        // Escape asks the same question; Yes closes the window as rejected, leaving s_ at its
        // default margin and writing no file.
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(!window.isVisible());
        QCOMPARE(window.result(), int(QDialog::Rejected));
        QCOMPARE(s_.TopMargins.Report, 10);
        QVERIFY(!QFile::exists(s_.WorkstationIniPath));
    }

    void traysFontsAndMergeButtons() {
        TFrmPageSetup window(s_, prompter_, PageSetupTab::MailMerge);
        QStringList asked;
        // Replacing the chooser keeps a real font dialog from opening; it records the family it is
        // handed and returns a fixed one.
        window.setFontChooser([&asked](const QString& family, QWidget*) {
            asked << family;
            return std::optional<QString>(QStringLiteral("DejaVu Sans Mono Condensed"));
        });
        auto* allTrays = child<QCheckBox>(&window, "chkAllTrays");
        auto* letterTray = child<QFrame>(&window, "pnlLetterTray");
        QVERIFY(!letterTray->isHidden());
        // Ticking all trays hides the letter tray panel, and unticking shows it again.
        allTrays->setChecked(true);
        QVERIFY(letterTray->isHidden());
        allTrays->setChecked(false);
        QVERIFY(!letterTray->isHidden());
        // The tray index chosen here is saved as PrinterBin 5.
        child<QComboBox>(&window, "cbTray")->setCurrentIndex(5);

        child<QPushButton>(&window, "btnLabelFont")->click();
        QCOMPARE(asked, QStringList{QStringLiteral("Arial")});
        // The label and the saved font show "DejaVu Sans Mono", not the full string the chooser
        // returned.
        QCOMPARE(child<QLabel>(&window, "lblLabelFont")->text(),
                 QStringLiteral("DejaVu Sans Mono"));

        auto* available = child<QListWidget>(&window, "lbAvailable");
        auto* selected = child<QListWidget>(&window, "lbSelected");
        const auto pick = [](QListWidget* list, const QString& text) {
            // findItems gives an empty list for an unknown text, and value(0) then yields null,
            // which clears the current item.
            list->setCurrentItem(list->findItems(text, Qt::MatchExactly).value(0));
        };
        pick(available, QStringLiteral("SURNAME"));
        child<QPushButton>(&window, "btnAddField")->click();
        // SURNAME stays highlighted, so NAME goes in before it.
        pick(available, QStringLiteral("NAME"));
        child<QPushButton>(&window, "btnAddField")->click();
        QCOMPARE(listItems(selected),
                 (QStringList{QStringLiteral("NAME"), QStringLiteral("SURNAME")}));
        QCOMPARE(selected->currentItem()->text(), QStringLiteral("NAME"));
        // Moving the field down keeps it current, so it moves with the highlight.
        child<QPushButton>(&window, "btnFieldDown")->click();
        QCOMPARE(listItems(selected),
                 (QStringList{QStringLiteral("SURNAME"), QStringLiteral("NAME")}));
        QCOMPARE(selected->currentItem()->text(), QStringLiteral("NAME"));
        pick(available, QStringLiteral("CITY"));
        child<QPushButton>(&window, "btnAddField")->click();
        // CITY goes in before the current selected field, NAME, not at the end.
        QCOMPARE(listItems(selected),
                 (QStringList{QStringLiteral("SURNAME"), QStringLiteral("CITY"),
                              QStringLiteral("NAME")}));
        pick(selected, QStringLiteral("SURNAME"));
        child<QPushButton>(&window, "btnRemoveField")->click();
        // A removed field goes back to the end of the available list and becomes its current item.
        QCOMPARE(available->item(available->count() - 1)->text(), QStringLiteral("SURNAME"));
        QCOMPARE(available->currentItem()->text(), QStringLiteral("SURNAME"));
        child<QCheckBox>(&window, "chkFieldNames")->setChecked(false);
        child<QPushButton>(&window, "btnSave")->click();

        Settings back = readBack();
        QCOMPARE(back.LabelFont, QStringLiteral("DejaVu Sans Mono"));
        QCOMPARE(back.PrinterBin, 5);
        QVERIFY(!back.MergeFieldnames);
        QCOMPARE(LoadMergeFields(s_.DataFolder),
                 (QStringList{QStringLiteral("CITY"), QStringLiteral("NAME")}));
    }

    void setupMenuItemOpensThePageSetupOnTheReportTab() {
        // Registers the "PageSetup" and "CustomLabels" windows; both are unregistered at the end
        // so later tests start without them.
        RegisterLabelWindows(s_, prompter_);
        int tab = -1;
        onNextModal([&tab](QWidget* modal) {
            auto* window = qobject_cast<TFrmPageSetup*>(modal);
            QVERIFY(window);
            tab = child<QTabWidget>(window, "PageControl")->currentIndex();
            child<QLineEdit>(window, "edReportLeft")->setText(QStringLiteral("25"));
            child<QPushButton>(window, "btnSave")->click();
        });
        // Returns only after the modal window queued above has saved and closed, so the tab and
        // margin can be checked right after.
        QVERIFY(OpenRegisteredWindow(QStringLiteral("PageSetup"), nullptr));
        QCOMPARE(tab, int(PageSetupTab::Report));
        QCOMPARE(readBack().LeftMargins.Report, 25);
        UnregisterWindow(QStringLiteral("PageSetup"));
        UnregisterWindow(QStringLiteral("CustomLabels"));
    }

    void sheetPickerFollowsClicksAndSpinBoxes() {
        TFrmCustomLabel window(s_, prompter_, annLee());
        auto* column = child<QSpinBox>(&window, "spStartColumn");
        auto* row = child<QSpinBox>(&window, "spStartRow");
        // With default settings the sheet has 3 columns and 8 rows; sheet buttons are named
        // lblC<column>R<row>.
        QCOMPARE(column->maximum(), 3);
        QCOMPARE(row->maximum(), 8);
        QVERIFY(child<QRadioButton>(&window, "rbClient")->isChecked());
        QVERIFY(child<QRadioButton>(&window, "rbPrinter")->isChecked());
        QCOMPARE(child<QSpinBox>(&window, "spEnvelopeTop")->value(), 150);
        QCOMPARE(child<QSpinBox>(&window, "spEnvelopeLeft")->value(), 70);
        QVERIFY(
            child<QLabel>(&window, "lblPrinter")->text().startsWith(QStringLiteral("Printer=")));
        child<QPushButton>(&window, "lblC2R3")->click();
        QCOMPARE(column->value(), 2);
        QCOMPARE(row->value(), 3);
        // Collects the buttons whose dynamic property "chosen" is true; clicks and spin box
        // changes should leave exactly one.
        const auto chosenBoxes = [&window] {
            QStringList chosen;
            for (QPushButton* box : window.findChildren<QPushButton*>())
                if (box->property("chosen").toBool())
                    chosen << box->objectName();
            return chosen;
        };
        QCOMPARE(chosenBoxes(), QStringList{QStringLiteral("lblC2R3")});
        row->setValue(8);
        column->setValue(1);
        QCOMPARE(chosenBoxes(), QStringList{QStringLiteral("lblC1R8")});
        row->setValue(9);
        // The spin box clamps to its maximum, so 9 becomes 8; spCount likewise keeps a minimum of
        // 1.
        QCOMPARE(row->value(), 8);
        child<QSpinBox>(&window, "spCount")->setValue(0);
        QCOMPARE(child<QSpinBox>(&window, "spCount")->value(), 1);
    }

    void twoColumnSheetHidesTheThirdColumn() {
        s_.LabelColumns = 2;
        TFrmCustomLabel window(s_, prompter_, annLee());
        // With 2 columns the third column's buttons are hidden and the column spin box stops at 2.
        QVERIFY(child<QPushButton>(&window, "lblC3R1")->isHidden());
        QVERIFY(!child<QPushButton>(&window, "lblC2R8")->isHidden());
        auto* column = child<QSpinBox>(&window, "spStartColumn");
        column->setValue(3);
        QCOMPARE(column->value(), 2);
    }

    void labelsPrintWhereChosenAndRememberTheChoices() {
        TFrmCustomLabel window(s_, prompter_, annLee());
        QByteArray pdf;
        LabelOutput sentTo = LabelOutput::Printer;
        // The hook replaces real output: it records where output was sent and renders the document
        // to PDF bytes.
        window.setDelivery([&](ReportDocument& document, LabelOutput output, QWidget*) {
            sentTo = output;
            pdf = RenderReportPdf(document, {});
            return ReportOutcome::done();
        });
        window.show();
        child<QPushButton>(&window, "lblC2R3")->click();
        child<QSpinBox>(&window, "spCount")->setValue(3);
        child<QSpinBox>(&window, "spLabelLeft")->setValue(0);
        child<QSpinBox>(&window, "spLabelTop")->setValue(0);
        child<QRadioButton>(&window, "rbScreen")->setChecked(true);
        child<QPushButton>(&window, "btnLabels")->click();
        QCOMPARE(sentTo, LabelOutput::Screen);
        QCOMPARE(window.result(), int(QDialog::Accepted));
        QVERIFY(!window.isVisible());
        // The left label margin is saved to the files, while start column, row and count are
        // checked on s_ in memory.
        QCOMPARE(readBack().LeftMargins.Label, 0);
        QCOMPARE(s_.LabelStartColumn, 2);
        QCOMPARE(s_.LabelStartRow, 3);
        QCOMPARE(s_.LabelCount, 3);

        // The three names land in column 2 from row 3 on.
        const QString path = dir_.filePath(QStringLiteral("labels.pdf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(pdf);
        file.close();
        QProcess text;
        text.start(QStringLiteral("pdftotext"),
                   {QStringLiteral("-bbox"), path, QStringLiteral("-")});
        QVERIFY(text.waitForFinished());
        const QString html = QString::fromUtf8(text.readAllStandardOutput());
        static const QRegularExpression word(
            QStringLiteral("xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\"[^>]*>Ann<"));
        QList<QPointF> found;
        for (auto it = word.globalMatch(html); it.hasNext();) {
            const auto m = it.next();
            // Converts points to millimetres: an xMin of 198 gives 198 * 25.4 / 72 = 69.85.
            found << QPointF(m.captured(1).toDouble() * 25.4 / 72,
                             m.captured(2).toDouble() * 25.4 / 72);
        }
        QCOMPARE(found.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QVERIFY2(std::abs(found[i].x() - 69.85) < 0.05,
                     qPrintable(QString::number(found[i].x())));
            // Every copy sits at the same x, and y steps by 35.98 mm per row: the first expects
            // 71.96 and the third 143.92, each within 0.05 mm.
            QVERIFY(std::abs(found[i].y() - (2 + i) * 35.98) < 0.05);
        }

        // The next opening starts from the remembered choices.
        TFrmCustomLabel again(s_, prompter_, annLee());
        QCOMPARE(child<QSpinBox>(&again, "spStartColumn")->value(), 2);
        QCOMPARE(child<QSpinBox>(&again, "spCount")->value(), 3);
    }

    void envelopeAndNoClient() {
        {
            TFrmCustomLabel window(s_, prompter_, annLee());
            PageSettings page;
            window.setDelivery([&page](ReportDocument& document, LabelOutput, QWidget*) {
                page = document.page();
                // The hook reports a failure, so its message must be shown and the window must
                // stay open.
                return ReportOutcome::failed(QStringLiteral("No printer is installed."));
            });
            window.show();
            child<QSpinBox>(&window, "spEnvelopeTop")->setValue(105);
            child<QPushButton>(&window, "btnEnvelope")->click();
            QCOMPARE(page.orientation, QPageLayout::Landscape);
            QCOMPARE(page.topMm, 105.0);
            QCOMPARE(page.leftMm, 70.0);
            // A failed print is shown and the window stays for another try.
            QCOMPARE(prompter_.lastText(), QStringLiteral("No printer is installed."));
            QVERIFY(window.isVisible());
            // The envelope margin typed before printing stays in s_ even though the print failed.
            QCOMPARE(s_.EnvelopeTopMargin, 105);
        }
        // Without a client the "labels for" group is hidden, and both print buttons prompt instead
        // of calling the hook.
        TFrmCustomLabel window(s_, prompter_, std::nullopt);
        bool delivered = false;
        window.setDelivery([&delivered](ReportDocument&, LabelOutput, QWidget*) {
            delivered = true;
            return ReportOutcome::done();
        });
        window.show();
        QVERIFY(child<QGroupBox>(&window, "grpLabelsFor")->isHidden());
        child<QPushButton>(&window, "btnLabels")->click();
        child<QPushButton>(&window, "btnEnvelope")->click();
        QVERIFY(!delivered);
        QVERIFY(window.isVisible());
        QCOMPARE(prompter_.lastText(), QStringLiteral("There is no client selected to print for."));
    }

    void setupButtonRefreshesTheSheet() {
        TFrmCustomLabel window(s_, prompter_, annLee());
        window.show();
        // The setup button opens the page setup modally on the Label tab. After its save, the
        // sheet takes the new column count and left margin without being reopened.
        onNextModal([](QWidget* modal) {
            auto* setup = qobject_cast<TFrmPageSetup*>(modal);
            QVERIFY(setup);
            QCOMPARE(child<QTabWidget>(setup, "PageControl")->currentIndex(),
                     int(PageSetupTab::Label));
            chooseLabelType(*setup, 2);
            child<QLineEdit>(setup, "edLabelLeft")->setText(QStringLiteral("3"));
            child<QPushButton>(setup, "btnSave")->click();
        });
        child<QPushButton>(&window, "btnSetup")->click();
        QVERIFY(child<QPushButton>(&window, "lblC3R1")->isHidden());
        QCOMPARE(child<QSpinBox>(&window, "spStartColumn")->maximum(), 2);
        QCOMPARE(child<QSpinBox>(&window, "spLabelLeft")->value(), 3);
    }

    void customLabelsOpensFromTheRegistry() {
        RegisterLabelWindows(s_, prompter_);
        bool opened = false;
        onNextModal([&opened](QWidget* modal) {
            opened = qobject_cast<TFrmCustomLabel*>(modal) != nullptr;
            // Exit closes the modal, so OpenRegisteredWindow can return.
            child<QPushButton>(modal, "btnExit")->click();
        });
        QVERIFY(OpenRegisteredWindow(QStringLiteral("CustomLabels"), nullptr));
        QVERIFY(opened);
        UnregisterWindow(QStringLiteral("PageSetup"));
        UnregisterWindow(QStringLiteral("CustomLabels"));
    }

    void dataEntryLabelsButtonPrintsTheSelectedClient() {
        DemoOptions options;
        options.clients = 12;
        options.testsPerClient = 1;
        GenerateDemoData(dir_.path(), options);
        // The global DM and the app prompter are set for this run and reset before dm goes out of
        // scope at the end of the function.
        setAppPrompter(&prompter_);
        TDM dm(s_, prompter_);
        DM = &dm;
        QVERIFY(dm.mOpenDbf());
        RegisterLabelWindows(s_, prompter_);
        QByteArray pdf;
        QString surname;
        {
            TFrmDataIn window(EntryRequest{}, dm, s_, prompter_);
            window.show();
            auto* grid = window.findChild<DataGrid*>(QStringLiteral("DBGridClient"));
            // Selecting a grid row moves the client table's current record, so the surname read
            // next is the selected client's.
            grid->setCurrentIndex(grid->model()->index(3, 1));
            surname = dm.TableClient.text(QStringLiteral("SURNAME")).trimmed();
            QPushButton* labelsButton = nullptr;
            // The button is found by its caption, which has two trailing spaces.
            for (QPushButton* button : window.findChildren<QPushButton*>())
                if (button->text() == QStringLiteral("Labels  "))
                    labelsButton = button;
            QVERIFY(labelsButton);
            onNextModal([&pdf](QWidget* modal) {
                auto* labels = qobject_cast<TFrmCustomLabel*>(modal);
                QVERIFY(labels);
                labels->setDelivery([&pdf](ReportDocument& document, LabelOutput, QWidget*) {
                    pdf = RenderReportPdf(document, {});
                    return ReportOutcome::done();
                });
                child<QPushButton>(labels, "btnLabels")->click();
            });
            // The click blocks in the label window's modal loop while the queued action swaps in
            // the hook and prints.
            labelsButton->click();
        }
        DM = nullptr;
        setAppPrompter(nullptr);
        UnregisterWindow(QStringLiteral("PageSetup"));
        UnregisterWindow(QStringLiteral("CustomLabels"));

        const QString path = dir_.filePath(QStringLiteral("client.pdf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(pdf);
        file.close();
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
        QVERIFY(text.waitForFinished());
        // A non-empty surname is required so that contains cannot pass on an empty string.
        QVERIFY(!surname.isEmpty());
        QVERIFY(QString::fromUtf8(text.readAllStandardOutput()).contains(surname));
    }
};

QTEST_MAIN(LabelWindowsTest)
#include "label_windows_test.moc"
