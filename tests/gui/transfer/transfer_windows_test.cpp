// The transfer windows driven offscreen against a scripted audiometer on a pseudo-terminal.
#include "gui/transfer/get_ad229_window.h"
#include "gui/transfer/get_xeta_window.h"
#include "gui/transfer/status_lamp.h"
#include "gui/transfer/transfer_dispatch.h"
#include "tests/core/transfer/pty_peer.h"
#include "tests/support/test_support.h"

#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include <memory>

using namespace zentora;
using namespace zentora::gui;
using testsupport::PtyPair;
using testsupport::ScriptedPeer;

namespace {

// Plays a Xeta: takes ';'-terminated commands from the buffer one at a time and leaves an
// unfinished command there for the next call. It answers the serial, lock and transmit commands,
// ignores all others, and after sending the test results calls afterTest when one is given.
ScriptedPeer::Script xetaPeer(std::function<void()> afterTest = {}) {
    return [afterTest](ScriptedPeer& peer, QByteArray& received) {
        for (qsizetype end; (end = received.indexOf(';')) >= 0;) {
            const QByteArray command = received.left(end + 1);
            received.remove(0, end + 1);
            if (command == "SER;") {
                peer.write("SER 77;");
            } else if (command == "LOC 1;") {
                peer.write("ACK;");
            } else if (command == "XMIT;") {
                // The test expects levels sent in hundredths to show as whole decibels, so 4500
                // arrives as " 45", 6000 as " 60" and 3500 as " 35".
                peer.write("BRN 4;SET (0);FHZ 1000;TRA 0 1;IDB 4500 -10000;INT 1 0;INT 0 0;PAT 1;"
                           "FHZ 2000;IDB 6000 5000;INT 1 1;INT 0 1;PAT 1;"
                           "FHZ 4000;TRA 0 2;IDB -10000 3500;INT 0 1;INT 0 0;PAT 1;");
                if (afterTest)
                    afterTest();
            }
        }
    };
}

// Plays an AD 229-family device: each request ends with byte 0x04, and the six bytes from offset 9
// of that request are echoed back as the block name. A name containing 'L' gets 15 as its first
// value, any other name gets 20; with garbage set, the reply cannot be parsed at all.
ScriptedPeer::Script ad229Peer(bool garbage) {
    return [garbage](ScriptedPeer& peer, QByteArray& received) {
        for (qsizetype end; (end = received.indexOf('\x04')) >= 0;) {
            // The name is taken before the request is removed from the buffer, since it is read at
            // an offset from the buffer's start.
            const QByteArray name = received.mid(9, 6);
            received.remove(0, end + 1);
            if (garbage)
                peer.write("\x1f???\x1f\x04");
            else
                peer.write(name +
                           "\x1f"
                           "500\x1f" +
                           (name.contains('L') ? "15" : "20") +
                           "\x1f"
                           "8000\x1f-10\x1f\x04");
        }
    };
}

// Each slot connects a transfer window to one end of a pseudo-terminal pair, with a ScriptedPeer
// answering on the other end, and checks the window and the ThresholdSet it fills.
class TransferWindows : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TempDir> folder;
    // Recreated for every test, inside that test's temporary folder.
    std::unique_ptr<PtyPair> pair;

    // The code decides the line parameters through familySerialParameters, with 38400, N, 1, 8
    // passed as the fallback. One tick keeps the default byte pause short.
    TransferSettings settingsFor(const QString& code, const QString& device) {
        TransferSettings settings;
        settings.currentAudio = code;
        settings.portDevice = device;
        settings.dataFolder = QString::fromStdString(folder->path().string());
        settings.serial = familySerialParameters(code, {38400, QStringLiteral("N"), 1, 8});
        settings.ticks = 1;
        return settings;
    }
    // The template keyword is needed because findChild is called on a dependent type; the result
    // is null until the window has shown its problem box.
    template <typename Window> QMessageBox* problemBox(Window& window) {
        return window.template findChild<QMessageBox*>(QStringLiteral("problemBox"));
    }

private slots:
    void init() {
        // The whole suite is skipped, not failed, on machines without socat, which this suite
        // requires.
        if (QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty())
            QSKIP("socat is not installed");
        folder = std::make_unique<testsupport::TempDir>();
        pair = std::make_unique<PtyPair>(QString::fromStdString(folder->path().string()));
        QVERIFY(pair->isReady());
    }
    void cleanup() {
        // The pair is destroyed before the folder it was created in.
        pair.reset();
        folder.reset();
    }

    void xetaWindowShowsAndStoresTheTest() {
        ScriptedPeer peer(pair->peerEnd(), xetaPeer());
        ThresholdSet set;
        TFrmGetXeta window(settingsFor(QStringLiteral("DA300A"), pair->programEnd()), set);
        QCOMPARE(window.windowTitle(), QStringLiteral("Transfer from DA300A"));
        window.show();
        // The last bone value comes from the final block, so waiting for it (up to 10 s) means the
        // whole test has been received.
        QTRY_COMPARE_WITH_TIMEOUT(set.bone[19], QStringLiteral(" 35"), 10000);
        QCOMPARE(set.air[4], QStringLiteral(" 45"));
        QCOMPARE(set.air[6], QStringLiteral(" 60"));
        QCOMPARE(set.airMask[6], kMasked);
        auto* masked = window.findChild<QLabel*>(QStringLiteral("airLeft2000"));
        QCOMPARE(masked->text(), QStringLiteral(" 60"));
        // Masked thresholds are drawn in bold; the unmasked 1000 Hz value is not.
        QVERIFY(masked->font().bold());
        QVERIFY(!window.findChild<QLabel*>(QStringLiteral("airLeft1000"))->font().bold());
        QCOMPARE(window.findChild<QLabel*>(QStringLiteral("boneRight4000"))->text(),
                 QStringLiteral(" 35"));
        QVERIFY(window.findChild<StatusLamp*>(QStringLiteral("lampReady"))->isOn());
        QVERIFY(window.findChild<StatusLamp*>(QStringLiteral("lampHz4000"))->isOn());
        QVERIFY(!window.findChild<StatusLamp*>(QStringLiteral("lampHz1000"))->isOn());
        QCOMPARE(window.findChild<QLabel*>(QStringLiteral("lblVersion"))->text(),
                 QStringLiteral("Ver 4"));
        QCOMPARE(window.findChild<QLabel*>(QStringLiteral("lblReadiness"))->text(),
                 XetaProtocol::kReadyText);

        // Save accepts the dialog and closes the port, and the values already stored in set stay
        // as they are.
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("BtnSave")),
                          Qt::LeftButton);
        QCOMPARE(window.result(), int(QDialog::Accepted));
        QVERIFY(!window.isPortOpen());
        QCOMPARE(set.air[4], QStringLiteral(" 45"));
    }

    // A peer that never answers: the port opens, the handshake stays at 0, and Save still closes
    // the window without touching set.
    void xetaWithoutAnswerStaysUsable() {
        ScriptedPeer silent(pair->peerEnd(), {});
        ThresholdSet set;
        TFrmGetXeta window(settingsFor(QStringLiteral("XETA"), pair->programEnd()), set);
        window.show();
        QTRY_VERIFY(window.isPortOpen());
        QTest::qWait(200);
        QCOMPARE(window.protocol().handshake(), 0);
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("BtnSave")),
                          Qt::LeftButton);
        QVERIFY(!window.isVisible());
        QCOMPARE(set, ThresholdSet());
    }

    // A device path that does not exist gives the problem box and the error lamp, but the window
    // stays open until Save.
    void xetaPortThatDoesNotExist() {
        ThresholdSet set;
        TFrmGetXeta window(settingsFor(QStringLiteral("XETA"), QStringLiteral("/dev/zentora-none")),
                           set);
        window.show();
        QTRY_VERIFY(problemBox(window) != nullptr);
        QVERIFY(problemBox(window)->text().contains(QStringLiteral("This port does not exist.")));
        QVERIFY(window.findChild<StatusLamp*>(QStringLiteral("lampError"))->isOn());
        QVERIFY(!window.portProblem().isEmpty());
        QVERIFY(window.isVisible());
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("BtnSave")),
                          Qt::LeftButton);
        QVERIFY(!window.isVisible());
    }

    // Two hundred milliseconds after the test has been sent, the peer closes and the pair is
    // pulled, as if a cable came out. The lambda captures peer by reference; it runs only after
    // make_unique has assigned it.
    void xetaCablePulledIsReported() {
        PtyPair* p = pair.get();
        std::unique_ptr<ScriptedPeer> peer;
        peer = std::make_unique<ScriptedPeer>(pair->peerEnd(), xetaPeer([p, &peer] {
                                                  QTimer::singleShot(200, [p, &peer] {
                                                      peer->close();
                                                      p->pull();
                                                  });
                                              }));
        ThresholdSet set;
        TFrmGetXeta window(settingsFor(QStringLiteral("XETA"), pair->programEnd()), set);
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(problemBox(window) != nullptr, 10000);
        QVERIFY(problemBox(window)->text().contains(QStringLiteral("lost")));
        QVERIFY(!window.isPortOpen());
        // Values received before the loss are kept in set.
        QCOMPARE(set.air[4], QStringLiteral(" 45"));
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("BtnSave")),
                          Qt::LeftButton);
        QVERIFY(!window.isVisible());
    }

    void ad229WindowFetchesFourBlocksAndCloses() {
        ScriptedPeer peer(pair->peerEnd(), ad229Peer(false));
        ThresholdSet set;
        TFrmGetAD229 window(settingsFor(QStringLiteral("AS216"), pair->programEnd()), set);
        // With ticks at 1 the byte pause starts at kTickMs; it is then shortened so the four
        // requests finish well inside the timeout.
        QCOMPARE(window.protocol().bytePause(), kTickMs);
        window.protocol().setBytePause(1);
        window.protocol().setBlockPause(50);
        window.show();
        auto* start = window.findChild<QPushButton*>(QStringLiteral("BtnStart"));
        QTRY_VERIFY(start->isEnabled());
        QTest::mouseClick(start, Qt::LeftButton);
        // The window closes itself after the last block and accepts.
        QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 10000);
        QCOMPARE(window.result(), int(QDialog::Accepted));
        QCOMPARE(set.air[2], QStringLiteral(" 15"));
        QCOMPARE(set.air[13], QStringLiteral(" 20"));
        QCOMPARE(set.air[10], QStringLiteral("-10"));
        QCOMPARE(set.bone[2], QStringLiteral(" 15"));
        QCOMPARE(set.bone[13], QStringLiteral(" 20"));
        // The -10 value is kept for air but becomes kNoResult for bone at the same index.
        QCOMPARE(set.bone[10], kNoResult);
        const QString log =
            window.findChild<QPlainTextEdit*>(QStringLiteral("memoLog"))->toPlainText();
        QVERIFY(log.contains(QStringLiteral("Request test Bone Right")));
        QVERIFY(!window.isPortOpen());
    }

    // An unreadable reply gives "Data Error!", and Cancel then rejects the dialog with set left
    // empty.
    void ad229DataErrorAndCancel() {
        ScriptedPeer peer(pair->peerEnd(), ad229Peer(true));
        ThresholdSet set;
        TFrmGetAD229 window(settingsFor(QStringLiteral("AD229"), pair->programEnd()), set);
        window.protocol().setBytePause(1);
        window.show();
        auto* start = window.findChild<QPushButton*>(QStringLiteral("BtnStart"));
        QTRY_VERIFY(start->isEnabled());
        QTest::mouseClick(start, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(problemBox(window) != nullptr, 5000);
        QCOMPARE(problemBox(window)->text(), QStringLiteral("Data Error!"));
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("BtnCancel")),
                          Qt::LeftButton);
        QCOMPARE(window.result(), int(QDialog::Rejected));
        QCOMPARE(set, ThresholdSet());
    }

    // If the port cannot be opened, Start stays disabled and only Cancel is left.
    void ad229PortThatDoesNotExist() {
        ThresholdSet set;
        TFrmGetAD229 window(
            settingsFor(QStringLiteral("AD229"), QStringLiteral("/dev/zentora-none")), set);
        window.show();
        QTRY_VERIFY(problemBox(window) != nullptr);
        QVERIFY(!window.findChild<QPushButton*>(QStringLiteral("BtnStart"))->isEnabled());
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("BtnCancel")),
                          Qt::LeftButton);
        QVERIFY(!window.isVisible());
    }

    // Default settings hide the transfer button; the MA30 shows it but opens no window, and the
    // manual AD 27 asks for the values to be taken from the boxes.
    void dispatchByCode() {
        TransferSettings settings;
        QVERIFY(!TransferButtonVisible(settings));
        settings.currentAudio = QStringLiteral("MA30");
        QVERIFY(TransferButtonVisible(settings));
        ThresholdSet set;
        QCOMPARE(RunTransfer(nullptr, settings, set), TransferAction::NoWindow);
        settings.currentAudio = QStringLiteral("AD27 MAN");
        QCOMPARE(RunTransfer(nullptr, settings, set), TransferAction::TakeBoxes);
    }
};

} // namespace

// Runs every private slot, each inside its own init and cleanup.
QTEST_MAIN(TransferWindows)
#include "transfer_windows_test.moc"
