/*
 * Drives the report list windows for clients, tests, groups, paragraphs and threshold shifts end
 * to end through their widgets, against a data folder that ListData fills. Each test builds its
 * own ListData and opens a window on that TDM, settings and prompter. It then picks radio buttons
 * by object name and presses btnStart. The chooseSaveFile and deliverReport hooks stand in for the
 * file dialog and the report delivery, so a test can record the preset path, choose the output
 * file or count runs without user input. Results are read back from resultText, the prompter's
 * last message and beep count, the written CSV or PDF text, and the tables' state after reject.
 */
#include "core/audiometry/shift_store.h"
#include "core/data/text_ops.h"
#include "core/reports/list_csv.h"
#include "core/reports/report_pdf.h"
#include "gui/audiometry/paragraph_window.h"
#include "gui/data/date_field.h"
#include "gui/reports/client_list_window.h"
#include "gui/reports/group_list_window.h"
#include "gui/reports/paragraph_list_window.h"
#include "gui/reports/shift_list_window.h"
#include "gui/reports/test_list_window.h"
#include "tests/core/data/data_fixture.h"
#include "tests/core/reports/pdf_reading.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <memory>

using namespace zentora;
using namespace zentora::gui;

namespace {

// A data folder with three clients (one terminated), their tests, two groups and a paragraph.
struct ListData : DataFolderFixture {
    // Fills a data folder used by exactly one test. C1 and C3 have status N and C2 has status T.
    // C1 has a test dated 2024-02-01 marked Y, and C2 has one dated 2024-03-01 marked N. Both
    // groups are active and both carry TAG 3.
    ListData() {
        // Dates are read and written day first, which matches the texts "31/02/2024" and
        // "10/01/2023" that the tests type and look for.
        settings.DateFormat = QStringLiteral("D/M/Y");
        ApplyDateFormat(settings);
        // The TDM is created only after the format is applied, so it starts out with the day-first
        // setting.
        dm = std::make_unique<TDM>(settings, prompter);
        // If this check fails inside the constructor, QVERIFY returns early and the fixture is
        // left with no rows, but the failure is still recorded for the test that is running.
        QVERIFY(dm->mOpenDbf());
        client("C1", "Adams", "2000", "N");
        // The comma and the quotes force CSV quoting for this surname, and the export test looks
        // for the quotes doubled.
        client("C2", "Brown, \"B\"", "3000", "T");
        client("C3", "Clark", "2500", "N");
        test("C1", QDate(2024, 2, 1), "Y");
        test("C2", QDate(2024, 3, 1), "N");
        auto& g = dm->TableGroup;
        // The groups are appended in this order, and the client list tests expect MINE as the
        // default group and OFFICE at combo index 1.
        for (const char* name : {"MINE", "OFFICE"}) {
            g.append();
            g.setText(QStringLiteral("GROUP"), QString::fromLatin1(name));
            g.setText(QStringLiteral("ACTIVE"), QStringLiteral("Y"));
            g.setNumber(QStringLiteral("TAG"), 3);
            g.post();
        }
    }
    // Appends and posts one client row. Every client has the first name Zoë, so list output such
    // as "Clark, Zoë" differs only by surname.
    void client(const char* id, const char* surname, const char* zip, const char* status) {
        auto& t = dm->TableClient;
        t.append();
        t.setText(QStringLiteral("ID"), QString::fromLatin1(id));
        t.setText(QStringLiteral("SURNAME"), QString::fromUtf8(surname));
        t.setText(QStringLiteral("NAME"), QStringLiteral("Zoë"));
        t.setText(QStringLiteral("ZIP"), QString::fromLatin1(zip));
        t.setText(QStringLiteral("STATUS"), QString::fromLatin1(status));
        t.post();
    }
    // Appends and posts one test row. The default AIR is 66 dashes, the same length as the 22
    // three-character readings such as " 10" that the shift test passes.
    void test(const char* id, const QDate& date, const char* abnormal,
              const QString& air = QString(66, u'-')) {
        auto& t = dm->TableTest;
        t.append();
        t.setText(QStringLiteral("ID"), QString::fromLatin1(id));
        t.setDate(QStringLiteral("DATETEST"), date);
        t.setText(QStringLiteral("ABNORMAL"), QString::fromLatin1(abnormal));
        t.setText(QStringLiteral("AIR"), air);
        t.post();
    }
    // Places output files inside the fixture folder, so that preset paths the windows suggest can
    // be compared with paths built here.
    QString path(const QString& name) const { return QDir(folder()).filePath(name); }

    std::unique_ptr<TDM> dm;
};

// Finds a widget by object name, and logs the missing name before it returns null.
template <typename T> T* child(QWidget& w, const char* name) {
    auto* found = w.findChild<T*>(QLatin1String(name));
    if (!found)
        qWarning("no widget %s", name);
    return found;
}

void choose(QWidget& w, const char* radio) {
    // click() emits clicked as well as toggled, just as a user's click does. The windows react to
    // that by showing and hiding their criteria boxes.
    child<QRadioButton>(w, radio)->click();
}

} // namespace

class ListWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void clientListOpensOnAllAndShowsTheChosenBoxes() {
        ListData data;
        TFrmCLLst window(*data.dm, data.settings, data.prompter);
        window.show();
        QCOMPARE(window.windowTitle(), QStringLiteral("List Client data"));
        // Each radio group opens on its first button.
        for (const char* name : {"rbOption10", "rbOption20", "rbDateRange0", "rbOutput0"})
            QVERIFY(child<QRadioButton>(window, name)->isChecked());
        // boxPostcode shows only while rbOption11 is chosen. Switching to rbOption17 hides it
        // again and shows boxGroup in its place.
        QVERIFY(!child<QGroupBox>(window, "boxPostcode")->isVisible());
        choose(window, "rbOption11");
        QVERIFY(child<QGroupBox>(window, "boxPostcode")->isVisible());
        choose(window, "rbOption17");
        QVERIFY(!child<QGroupBox>(window, "boxPostcode")->isVisible());
        QVERIFY(child<QGroupBox>(window, "boxGroup")->isVisible());
        QCOMPARE(child<QComboBox>(window, "cboGroup")->currentText(), QStringLiteral("MINE"));
        // The two "By Group" boxes are two criteria.
        choose(window, "rbOption26");
        // Index 1 is OFFICE, the second group that ListData adds. cboGroup stays on its default
        // MINE, so the two criteria differ.
        child<QComboBox>(window, "cboGroup2")->setCurrentIndex(1);
        QCOMPARE(window.criteria().group, QStringLiteral("MINE"));
        QCOMPARE(window.criteria().group2, QStringLiteral("OFFICE"));
        choose(window, "rbOption23");
        QVERIFY(child<QGroupBox>(window, "boxStatus")->isVisible());
        QCOMPARE(child<QComboBox>(window, "cboStatus")->count(), 10);
        QCOMPARE(child<QComboBox>(window, "cboTag2")->count(), 14);
        QVERIFY(!child<QLabel>(window, "lblNote")->isVisible());
        // Choosing rbDateRange1 reveals lblNote, which is hidden while the first date range is
        // chosen.
        choose(window, "rbDateRange1");
        QVERIFY(child<QLabel>(window, "lblNote")->isVisible());
        QVERIFY(child<QGroupBox>(window, "grpFormat")->isVisible());
        // grpFormat is hidden for rbOutput4 and appears again for rbOutput2.
        choose(window, "rbOutput4");
        QVERIFY(!child<QGroupBox>(window, "grpFormat")->isVisible());
        choose(window, "rbOutput2");
        QVERIFY(child<QGroupBox>(window, "grpFormat")->isVisible());
        QVERIFY(child<QLabel>(window, "lblMargins")->text().startsWith(u"Margins top=10"));
    }

    void clientListExportAndItsResultLine() {
        ListData data;
        TFrmCLLst window(*data.dm, data.settings, data.prompter);
        QString preset;
        const QString file = data.path(QStringLiteral("out.csv"));
        // The hook replaces the save dialog. It records the path the window suggests and answers
        // with the test's own file.
        window.chooseSaveFile = [&](const ListWindowBase::SaveRequest& request) {
            preset = request.presetPath;
            return file;
        };
        choose(window, "rbOption11");
        // A postcode range of 2000 to 3000 covers all three ZIPs (2000, 3000 and 2500). The export
        // of 3 records shows that both ends are inclusive and that the terminated C2 is included.
        child<QLineEdit>(window, "edtPostFrom")->setText(QStringLiteral("2000"));
        child<QLineEdit>(window, "edtPostTo")->setText(QStringLiteral("3000"));
        choose(window, "rbOutput5");
        child<QPushButton>(window, "btnStart")->click();
        // The suggested name is Clients- followed by today's date text and .csv, inside the data
        // folder.
        QCOMPARE(preset,
                 data.path(QStringLiteral("Clients-") + TodayText() + QStringLiteral(".csv")));
        QCOMPARE(window.resultText(), QStringLiteral("3 Records saved in ") + file);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The field is quoted as a whole and its inner quotes are doubled: Brown, "B" is written
        // as "Brown, ""B""".
        QVERIFY(f.readAll().contains("\"Brown, \"\"B\"\"\""));
        // btnStart is enabled again once the run has finished.
        QVERIFY(child<QPushButton>(window, "btnStart")->isEnabled());
    }

    void clientListToPdfAndScreen() {
        ListData data;
        // Only the audiogram set and the report card carry the PDF password.
        data.settings.PdfPasswordOn = true;
        data.settings.PdfPassword = QStringLiteral("secret");
        TFrmCLLst window(*data.dm, data.settings, data.prompter);
        QString preset;
        const QString file = data.path(QStringLiteral("list.pdf"));
        window.chooseSaveFile = [&](const ListWindowBase::SaveRequest& request) {
            preset = request.presetPath;
            return file;
        };
        // rbOutput2 together with rbFormat2 writes a PDF whose suggested name begins "Recall_List
        // " and not Clients-.
        choose(window, "rbOutput2");
        choose(window, "rbFormat2");
        child<QPushButton>(window, "btnStart")->click();
        QCOMPARE(QFileInfo(preset).fileName(),
                 QStringLiteral("Recall_List ") + TodayText() + QStringLiteral(".pdf"));
        QCOMPARE(reporttest::qpdfRequiresPassword(file), 2);
        const QString text = reporttest::pdfText(file).simplified();
        QVERIFY2(text.contains(QStringLiteral("Client List -Recall data-")), qPrintable(text));
        // Three clients are scanned and two are printed, so the default criteria leave one row
        // out.
        QVERIFY(text.contains(QStringLiteral("Number printed: 2")));
        QVERIFY(text.contains(QStringLiteral("Total Scanned: 3")));

        int delivered = 0;
        // A Screen delivery adds 1 and any other output adds 100, so a total of exactly 1 proves
        // that one delivery went to the screen.
        window.deliverReport = [&](ReportDocument& document, ListOutput output) {
            delivered += output == ListOutput::Screen ? 1 : 100;
            RenderReportPdf(document, {});
            return ReportOutcome::done();
        };
        choose(window, "rbOutput0");
        child<QPushButton>(window, "btnStart")->click();
        QCOMPARE(delivered, 1);
        // The title keeps two spaces before -Recall. The PDF check above passed through
        // simplified(), which collapses runs of spaces.
        QCOMPARE(data.settings.Title, QStringLiteral("Client List  -Recall data-"));
    }

    void clientListRefusesIncompleteDatesAndEmptyRanges() {
        ListData data;
        TFrmCLLst window(*data.dm, data.settings, data.prompter);
        // An empty path returned from the hook means that no file is chosen.
        window.chooseSaveFile = [](const ListWindowBase::SaveRequest&) { return QString(); };
        // rbOption14 leaves its date boxes empty, so Start stops with the year message and one
        // beep.
        choose(window, "rbOption14");
        child<QPushButton>(window, "btnStart")->click();
        QCOMPARE(data.prompter.lastText(),
                 QStringLiteral("Date entry error\nEnter year as 4 digit"));
        QCOMPARE(data.prompter.beeps, 1);
        choose(window, "rbOption12");
        // Tag index 7 matches no client. The run ends with "No matching data" and a second beep.
        child<QComboBox>(window, "cboTag1")->setCurrentIndex(7);
        child<QPushButton>(window, "btnStart")->click();
        QCOMPARE(window.resultText(), QStringLiteral("No matching data"));
        QCOMPARE(data.prompter.beeps, 2);
        choose(window, "rbOption10");
        // With the default option, rbOutput4 stops with the NoMergeFieldsText message.
        choose(window, "rbOutput4");
        child<QPushButton>(window, "btnStart")->click();
        QCOMPARE(data.prompter.lastText(), NoMergeFieldsText());
    }

    void criteriaComeBackNextTime() {
        ListData data;
        {
            TFrmCLLst window(*data.dm, data.settings, data.prompter);
            // The embedded quote checks that the stored criterion comes back exactly as it was
            // typed.
            child<QLineEdit>(window, "edtPostFrom")->setText(QStringLiteral("2\"00"));
            // Index 3 of cboStatus carries the data value T, which the reopened window must select
            // again.
            child<QComboBox>(window, "cboStatus")->setCurrentIndex(3);
            // reject() stores the criteria, and afterwards TableControl is no longer in edit mode.
            window.reject();
        }
        QVERIFY(!data.dm->TableControl.isEditing());
        TFrmCLLst again(*data.dm, data.settings, data.prompter);
        QCOMPARE(child<QLineEdit>(again, "edtPostFrom")->text(), QStringLiteral("2\"00"));
        QCOMPARE(child<QComboBox>(again, "cboStatus")->currentData().toString(),
                 QStringLiteral("T"));
        again.reject();
        // Closing leaves the client table on its NAME tag with deleted rows shown.
        QCOMPARE(data.dm->TableClient.activeTag(), QStringLiteral("NAME"));
        QVERIFY(data.dm->TableClient.showDeleted());
    }

    void testListExport() {
        ListData data;
        TFrmTeLst window(*data.dm, data.settings, data.prompter);
        QCOMPARE(window.windowTitle(), QStringLiteral("List Client Tests"));
        const QString file = data.path(QStringLiteral("tests.csv"));
        QString preset;
        window.chooseSaveFile = [&](const ListWindowBase::SaveRequest& request) {
            preset = request.presetPath;
            return file;
        };
        choose(window, "rbOption23");
        // isVisibleTo is used instead of isVisible because this window is never shown.
        QVERIFY(child<QGroupBox>(window, "boxKeyword")->isVisibleTo(&window));
        QTest::keyClicks(child<QLineEdit>(window, "edtKeyword"), QStringLiteral("mild"));
        // The typed keyword is stored in upper case in the criteria.
        QCOMPARE(window.criteria().keyword, QStringLiteral("MILD"));
        choose(window, "rbOption21");
        choose(window, "rbOutput3");
        // With rbOption21 and rbOutput3, one of the two tests is exported, into a file suggested
        // as Tests- followed by today's date text.
        child<QPushButton>(window, "btnStart")->click();
        QCOMPARE(QFileInfo(preset).fileName(),
                 QStringLiteral("Tests-") + TodayText() + QStringLiteral(".csv"));
        QCOMPARE(window.resultText(), QStringLiteral("1 Records saved in ") + file);
        window.reject();
        // Closing leaves TableTest on the ID tag.
        QCOMPARE(data.dm->TableTest.activeTag(), QStringLiteral("ID"));
    }

    void groupAndParagraphLists() {
        ListData data;
        {
            TFrmGroupLst window(*data.dm, data.settings, data.prompter);
            const QString file = data.path(QStringLiteral("groups.pdf"));
            QString preset;
            window.chooseSaveFile = [&](const ListWindowBase::SaveRequest& request) {
                preset = request.presetPath;
                return file;
            };
            choose(window, "rbOptions1");
            // Choosing a tag puts a picture into lblTagPicture, and the PDF's selection line names
            // that tag.
            child<QComboBox>(window, "cboTag")->setCurrentIndex(3);
            QVERIFY(!child<QLabel>(window, "lblTagPicture")->pixmap().isNull());
            choose(window, "rbOutput1");
            child<QPushButton>(window, "btnStart")->click();
            // The group list suggests a fixed name with no date in it.
            QCOMPARE(QFileInfo(preset).fileName(), QStringLiteral("Group.pdf"));
            const QString text = reporttest::pdfText(file).simplified();
            QVERIFY2(text.contains(QStringLiteral("Selection: Tag=Angry")), qPrintable(text));
            // Both groups that ListData added are printed.
            QVERIFY(text.contains(QStringLiteral("Number printed: 2")));
        }
        {
            // Registered before the paragraph window is built. The setListingPrinter({}) call at
            // the end of this block resets the listing printer.
            RegisterParagraphListWindow(data.settings, data.prompter);
            TFrmParLst window(*data.dm, data.settings, data.prompter);
            QCOMPARE(window.windowTitle(), QStringLiteral("Paragraph Listing"));
            choose(window, "rbRange1");
            QVERIFY(child<QGroupBox>(window, "boxDate")->isVisibleTo(&window));
            // With rbRange1 and its dates left empty, Start reports the date error and nothing
            // more.
            child<QPushButton>(window, "btnStart")->click();
            QCOMPARE(data.prompter.lastText(), QStringLiteral("Date entry error"));
            QString preset;
            window.chooseSaveFile = [&](const ListWindowBase::SaveRequest& request) {
                preset = request.presetPath;
                return QString(); // cancelled: nothing is written
            };
            choose(window, "rbRange0");
            choose(window, "rbFormat1");
            choose(window, "rbOutput2");
            choose(window, "rbTestType2");
            child<QPushButton>(window, "btnStart")->click();
            // Text format together with rbOutput2 gives the suggested name Paragraphs_Text.pdf,
            // even though the save is then cancelled.
            QCOMPARE(QFileInfo(preset).fileName(), QStringLiteral("Paragraphs_Text.pdf"));
            // After the run the test type choice is back on rbTestType0.
            QVERIFY(child<QRadioButton>(window, "rbTestType0")->isChecked());
            TFrmGetComment::setListingPrinter({});
        }
    }

    // A date box shown whose text is no date stops every list before it runs; its previous
    // date is never used in its place.
    void everyDateCriterionIsCheckedBeforeTheRun_data() {
        // Each row gives the list window, the radio that shows the date box (empty where none is
        // needed), and the box that gets an impossible date.
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("radio");
        QTest::addColumn<QString>("box");
        const char* const cases[][3] = {
            {"client", "rbOption14", "dtDate1"},
            {"client", "rbOption14", "dtDate2"},
            {"client", "rbDateRange1", "dtDate3"},
            {"client", "rbDateRange2", "dtDate4"},
            {"test", "rbDateRange1", "dtDate1"},
            {"test", "rbDateRange1", "dtDate2"},
            {"paragraph", "rbRange1", "dtFrom"},
            {"paragraph", "rbRange1", "dtTo"},
            {"shift", "", "dtFrom"},
            {"shift", "", "dtTo"},
        };
        // Each row is named after the list and the box, for example "client dtDate1".
        for (const auto& c : cases)
            QTest::addRow("%s %s", c[0], c[2])
                << QString::fromLatin1(c[0]) << QString::fromLatin1(c[1])
                << QString::fromLatin1(c[2]);
    }
    void everyDateCriterionIsCheckedBeforeTheRun() {
        QFETCH(QString, list);
        QFETCH(QString, radio);
        QFETCH(QString, box);
        ListData data;
        // All four windows derive from ListWindowBase, so the hooks and btnStart are reached the
        // same way for each.
        std::unique_ptr<ListWindowBase> window;
        if (list == u"client")
            window = std::make_unique<TFrmCLLst>(*data.dm, data.settings, data.prompter);
        else if (list == u"test")
            window = std::make_unique<TFrmTeLst>(*data.dm, data.settings, data.prompter);
        else if (list == u"paragraph")
            window = std::make_unique<TFrmParLst>(*data.dm, data.settings, data.prompter);
        else
            window = std::make_unique<TFrmShiftLst>(*data.dm, data.settings, data.prompter);
        // Both hooks count into runs, and the count must stay 0 because the date check comes
        // before any output.
        int runs = 0;
        window->chooseSaveFile = [&](const ListWindowBase::SaveRequest&) {
            ++runs;
            return QString();
        };
        window->deliverReport = [&](ReportDocument&, ListOutput) {
            ++runs;
            return ReportOutcome::done();
        };
        if (!radio.isEmpty())
            choose(*window, radio.toLatin1().constData());
        // Every date field first gets a valid date, so the one spoiled box is the only error.
        for (DateField* field : window->findChildren<DateField*>())
            field->setDate(QDate(2024, 1, 1));
        auto* wrong = child<DateField>(*window, box.toLatin1().constData());
        QVERIFY(wrong->isVisibleTo(window.get()));
        // Typing straight into the line edit leaves the field's last good date of 2024-01-01
        // behind the text. The run must reject the text and must not fall back on that earlier
        // date.
        wrong->lineEdit()->setText(QStringLiteral("31/02/2024"));
        child<QPushButton>(*window, "btnStart")->click();
        QCOMPARE(data.prompter.lastText(),
                 QStringLiteral("Date entry error\n\"31/02/2024\" is not a date"));
        QCOMPARE(data.prompter.beeps, 1);
        QCOMPARE(runs, 0);
        QVERIFY(window->resultText().isEmpty());
        // After the refusal btnStart stays usable and resultText stays empty.
        QVERIFY(child<QPushButton>(*window, "btnStart")->isEnabled());
        window->reject();
    }

    void shiftReportListsEveryShiftedEar() {
        ListData data;
        // Clark's hearing fell by 30 dB at every frequency in both ears.
        data.test("C3", QDate(2023, 1, 10), "N", QStringLiteral(" 10").repeated(22));
        data.test("C3", QDate(2024, 1, 10), "Y", QStringLiteral(" 40").repeated(22));
        // Evaluated as of 2024-02-01, the four tests (two from ListData plus these two) give one
        // shift.
        const ShiftPassSummary pass = EvaluateAllShifts(data.folder(), QDate(2024, 2, 1));
        QCOMPARE(pass.tests, 4);
        QCOMPARE(pass.shifts, 1);

        TFrmShiftLst window(*data.dm, data.settings, data.prompter);
        QCOMPARE(window.windowTitle(), QStringLiteral("Threshold Shift Report"));
        // The first group, MINE, sits at index 1 of cboGroup.
        QCOMPARE(child<QComboBox>(window, "cboGroup")->itemText(1), QStringLiteral("MINE"));
        QVERIFY(child<QComboBox>(window, "cboRule")->count() > 3);

        // A From date later than the To date is refused before any file is asked for.
        child<DateField>(window, "dtFrom")->setDate(QDate(2024, 5, 1));
        child<DateField>(window, "dtTo")->setDate(QDate(2024, 1, 1));
        child<QPushButton>(window, "btnStart")->click();
        QCOMPARE(data.prompter.lastText(), QStringLiteral("The From date is after the To date."));

        // A cleared From date is accepted, and the run goes ahead with only the To date set.
        child<DateField>(window, "dtFrom")->clear();
        child<DateField>(window, "dtTo")->setDate(QDate(2024, 12, 31));
        const QString file = data.path(QStringLiteral("shifts.pdf"));
        QString preset;
        window.chooseSaveFile = [&](const ListWindowBase::SaveRequest& request) {
            preset = request.presetPath;
            return file;
        };
        choose(window, "rbOutput1");
        child<QPushButton>(window, "btnStart")->click();
        QCOMPARE(QFileInfo(preset).fileName(), QStringLiteral("Shifts.pdf"));
        // The single shift covers both ears, so the count is 2 shifted ears, and the PDF adds "in
        // 1 client".
        QCOMPARE(window.resultText(), QStringLiteral("2 shifted ears"));
        const QString text = reporttest::pdfText(file).simplified();
        for (const QString& wanted :
             {QStringLiteral("Threshold Shift Report"), QStringLiteral("Clark, Zoë"),
              QStringLiteral("Left"), QStringLiteral("Right"), QStringLiteral("10/01/2023"),
              QStringLiteral("2 shifted ears in 1 client")})
            QVERIFY2(text.contains(wanted), qPrintable(wanted + u'|' + text));
        // Adams has no shift, so he must not appear in the report.
        QVERIFY(!text.contains(QStringLiteral("Adams")));
    }
};

// QTEST_MAIN supplies main with the application object that widgets need. The .moc include
// compiles the Q_OBJECT class that is declared in this source file.
QTEST_MAIN(ListWindowsTest)
#include "list_windows_test.moc"
