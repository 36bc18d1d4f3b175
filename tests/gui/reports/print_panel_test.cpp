/*
 * Checks the print panel and the report destinations. It covers the panel's choices taken from
 * Settings, a printer destination when no printer exists, a preview that blocks until it is
 * closed, and the PDF options dialog. oneLineDocument builds a report with one form and one detail
 * band, which the destination tests deliver.
 */
#include "core/app/settings.h"
#include "gui/reports/print_panel.h"

#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

using namespace zentora;
using namespace zentora::gui;

namespace {

// One form named p with a single detail band of height 10 that draws one text line.
std::unique_ptr<ReportDocument> oneLineDocument() {
    auto document = std::make_unique<ReportDocument>();
    document->add(QStringLiteral("p")).addBand(BandKind::Detail, 10, [](ReportCanvas& c) {
        c.text(QRectF(0, 0, 50, 5), QStringLiteral("Preview line"), c.font(10));
    });
    return document;
}

} // namespace

class PrintPanelTest : public QObject {
    Q_OBJECT
private slots:
    void presetsFollowTheSettings_data() {
        QTest::addColumn<bool>("viewReport");
        QTest::addColumn<bool>("singleGraph");
        QTest::addColumn<int>("target");
        QTest::addColumn<bool>("doubleChart");
        // ViewReport chooses Preview over Print as the starting target, and SingleGraph turned off
        // means doubleChart is on.
        QTest::newRow("print, single") << false << true << int(ReportTarget::Print) << false;
        QTest::newRow("preview, double") << true << false << int(ReportTarget::Preview) << true;
    }
    void presetsFollowTheSettings() {
        QFETCH(bool, viewReport);
        QFETCH(bool, singleGraph);
        QFETCH(int, target);
        QFETCH(bool, doubleChart);
        Settings s;
        InitSettingsDefaults(s, QDir::tempPath());
        s.ViewReport = viewReport;
        s.SingleGraph = singleGraph;
        PrintPanel panel(s);
        QCOMPARE(int(panel.target()), target);
        QCOMPARE(panel.doubleChart(), doubleChart);
        QCOMPARE(panel.conduction(), Conduction::Air);
        // The choices are independent of each other.
        panel.findChild<QRadioButton*>(QStringLiteral("rbPdf"))->setChecked(true);
        panel.findChild<QRadioButton*>(QStringLiteral("rbBone"))->setChecked(true);
        QCOMPARE(panel.target(), ReportTarget::PdfFile);
        QCOMPARE(panel.doubleChart(), doubleChart);
        QCOMPARE(panel.conduction(), Conduction::Bone);
        // preset() puts the target back to the value that follows from the settings.
        panel.preset();
        QCOMPARE(int(panel.target()), target);
        QCOMPARE(panel.audiogramButton()->text(), QStringLiteral("Audiogram"));
        QCOMPARE(panel.lossButton()->text(), QStringLiteral("% &Loss"));
        QCOMPARE(panel.reportCardButton()->text(), QStringLiteral("Report card"));
        panel.show();
        // Clicking the close button hides the panel.
        panel.closeButton()->click();
        QVERIFY(!panel.isVisible());
    }

    void noPrinterIsReportedNotACrash() {
        // The check only makes sense where no default printer exists, so the test is skipped
        // everywhere else.
        if (!QPrinterInfo::defaultPrinter().isNull())
            QSKIP("a printer is installed here");
        auto document = oneLineDocument();
        PrinterDestination printer;
        const ReportOutcome outcome = printer.deliver(*document);
        QCOMPARE(outcome.status, ReportOutcome::Status::Failed);
        QCOMPARE(outcome.message, QStringLiteral("No printer is installed."));
    }

    void previewWaitsUntilItCloses() {
        auto document = oneLineDocument();
        bool painted = false;
        // beforePrint records that the band was reached during the preview.
        document->forms.front()->bands().front().beforePrint = [&painted] {
            painted = true;
            return true;
        };
        // deliver blocks inside the preview dialog, so a timer that fires 300 ms later rejects
        // every visible dialog and lets deliver return.
        QTimer::singleShot(300, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible())
                    dialog->reject();
        });
        PreviewDestination preview;
        const ReportOutcome outcome = preview.deliver(*document);
        // A preview closed by reject still counts as a successful delivery.
        QVERIFY(outcome.ok());
        QVERIFY(painted);
    }

    void pdfSetupDialogEditsTheOptions() {
        // The options are given as title, author and password, in the order the checks below
        // confirm.
        PdfSetupDialog dialog({QStringLiteral("T"), QStringLiteral("A"), QStringLiteral("pw")});
        dialog.findChild<QLineEdit*>(QStringLiteral("AuthorEdit"))->setText(QStringLiteral("Jo"));
        const PdfOptions options = dialog.options();
        QCOMPARE(options.title, QStringLiteral("T"));
        QCOMPARE(options.author, QStringLiteral("Jo"));
        QCOMPARE(options.password, QStringLiteral("pw"));
        // The password field hides what is typed.
        QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("PasswordEdit"))->echoMode(),
                 QLineEdit::Password);
    }
};

// QTEST_MAIN supplies main with the application object that widgets need.
QTEST_MAIN(PrintPanelTest)
#include "print_panel_test.moc"
