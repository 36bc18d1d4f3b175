// The protocols behind the real serial port, talking through a pseudo-terminal to a scripted
// audiometer.
#include "core/transfer/ad229_protocol.h"
#include "core/transfer/serial_port_link.h"
#include "core/transfer/serial_ports.h"
#include "core/transfer/xeta_protocol.h"
#include "tests/core/transfer/print_qt.h"
#include "tests/core/transfer/pty_peer.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

using namespace zentora;
using testsupport::PtyPair;
using testsupport::ScriptedPeer;

namespace {

// What the audiometer measured.
struct PeerThreshold {
    Conduction conduction;
    Ear ear;
    // An index into the audiogram frequencies, used both with kFrequencyHz and as the ThresholdSet
    // frequency.
    int frequency;
    // Whole dB; the Xeta stream sends it multiplied by 100.
    int db;
    // Only the Xeta presentations carry masking; AD229 block replies have none.
    bool masked;
};

// The one audiogram that both scripted audiometers report. The order matters because
// xetaAudiometer plays only the first n entries: 3 gives left air at 125, 1000 and the masked -10
// at 8000 Hz.
const std::vector<PeerThreshold>& peerThresholds() {
    static const std::vector<PeerThreshold> thresholds = {
        {Conduction::Air, Ear::Left, F125, 10, false},
        {Conduction::Air, Ear::Left, F1000, 45, false},
        {Conduction::Air, Ear::Left, F8000, -10, true},
        {Conduction::Air, Ear::Right, F500, 0, false},
        {Conduction::Air, Ear::Right, F4000, 120, true},
        {Conduction::Air, Ear::Right, F1500, 5, false},
        {Conduction::Bone, Ear::Left, F250, 15, false},
        {Conduction::Bone, Ear::Left, F6000, 60, true},
        {Conduction::Bone, Ear::Right, F4000, 35, false},
        {Conduction::Bone, Ear::Right, F750, 20, true},
    };
    return thresholds;
}

// Right-aligns the level in three characters, the form the protocols store: 45 becomes " 45", 0
// becomes "  0", and -10 stays "-10".
QString slotText(int db) {
    return QStringLiteral("%1").arg(db, 3);
}

// With withMasks false, every mask keeps its default, matching a transfer whose replies carry no
// masking.
ThresholdSet expectedSet(bool withMasks) {
    ThresholdSet set;
    for (const PeerThreshold& t : peerThresholds()) {
        set.setThreshold(t.conduction, t.ear, t.frequency, slotText(t.db));
        if (withMasks)
            set.setMasked(t.conduction, t.ear, t.frequency, t.masked);
    }
    return set;
}

// The messages a Xeta sends while the tester finds one threshold: frequency, transducers,
// levels (the other channel off or masking), the interrupter going on and off, the response.
QByteArray xetaPresentation(const PeerThreshold& t) {
    const bool left = t.ear == Ear::Left;
    // For example, 45 dB becomes "4500".
    const QByteArray level = QByteArray::number(t.db * 100);
    // The other channel either plays masking at 7000 or is switched off at -10000, which is how
    // the protocol tells a masked presentation from a plain one.
    const QByteArray other = t.masked ? "7000" : "-10000";
    QByteArray m = "FHZ " + QByteArray::number(kFrequencyHz[t.frequency]) + ";";
    // Left bone uses "TRA 2 1", right bone "TRA 0 2", and air always "TRA 0 1", the same
    // transducer codes the protocol tests map to mode and ear.
    if (t.conduction == Conduction::Bone)
        m += left ? "TRA 2 1;" : "TRA 0 2;";
    else
        m += "TRA 0 1;";
    m += left ? "IDB " + level + " " + other + ";" : "IDB " + other + " " + level + ";";
    // Channel 1 is the left ear and channel 2 the right. When masked, both interrupters go on and
    // then the tested channel goes off while the masking one stays on. When unmasked, the tested
    // channel goes on and then off.
    if (t.masked)
        m += left ? "INT 1 1;INT 0 1;" : "INT 1 1;INT 1 0;";
    else
        m += left ? "INT 1 0;INT 0 0;" : "INT 0 1;INT 0 0;";
    // PAT 1 is the patient response that makes the protocol store the level.
    return m + "PAT 1;";
}

// Answers the handshake, then plays `presentations` of the thresholds once status is asked.
ScriptedPeer::Script xetaAudiometer(std::size_t presentations) {
    return [presentations](ScriptedPeer& peer, QByteArray& received) {
        // Handles each complete ';'-terminated command and removes it from received. A partial
        // tail stays there for the next read.
        for (qsizetype end; (end = received.indexOf(';')) >= 0;) {
            const QByteArray command = received.left(end + 1);
            received.remove(0, end + 1);
            if (command == "SER;") {
                peer.write("SER 0012345;");
            } else if (command == "LOC 1;") {
                peer.write("ACK;");
            } else if (command == "XMIT;") {
                // The XMIT answer brings version BRN 3 (read back as "Ver 3") and a SET status,
                // which ends the handshake wait, then one CRLF-separated line per presentation.
                QByteArray test = "\r\nBRN 3;SET (1 0 0);\r\n";
                for (std::size_t i = 0; i < presentations; ++i)
                    test += xetaPresentation(peerThresholds()[i]) + "\r\n";
                peer.write(test);
            }
        }
    };
}

// The reply is the block name, 0x1f, "A", 0x1f, then a frequency and a dB value for each matching
// threshold, each followed by 0x1f, and EOT (0x04) at the end. A left-air block, for example,
// carries 125/10, 1000/45 and 8000/-10.
QByteArray ad229Reply(const Ad229Block& block) {
    QByteArray reply = block.name.toLatin1() + "\x1f" + "A\x1f";
    for (const PeerThreshold& t : peerThresholds()) {
        if (t.conduction == block.conduction && t.ear == block.ear)
            reply += QByteArray::number(kFrequencyHz[t.frequency]) + "\x1f" +
                     QByteArray::number(t.db) + "\x1f";
    }
    return reply + "\x04";
}

// Answers each request frame (ended by EOT) with the block it names; stops after `blocks`.
ScriptedPeer::Script ad229Audiometer(int blocks, QList<QByteArray>* asked) {
    return [blocks, asked](ScriptedPeer& peer, QByteArray& received) {
        // Request frames are split at EOT, and an unfinished frame waits in received.
        for (qsizetype end; (end = received.indexOf('\x04')) >= 0;) {
            const QByteArray frame = received.left(end + 1);
            received.remove(0, end + 1);
            asked->append(frame);
            // Every frame is recorded, even beyond the limit, so a test can count the requests.
            // Only the first `blocks` frames are answered. With blocks 1, the second request is
            // logged and left unanswered.
            if (asked->size() > blocks)
                continue;
            // Any block whose name appears in the frame is answered.
            for (const Ad229Block& block : ad229Blocks())
                if (frame.contains(block.name.toLatin1()))
                    peer.write(ad229Reply(block));
        }
    };
}

class SerialTransfer : public ::testing::Test {
protected:
    // Skipped when socat is not installed. Without ready links, the assertion stops the test
    // before any peer opens.
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty())
            GTEST_SKIP() << "socat is not installed";
        pair = std::make_unique<PtyPair>(QString::fromStdString(folder.path().string()));
        ASSERT_TRUE(pair->isReady());
    }

    // Builds port settings the way the program does and points the link's trace file into the
    // temporary folder, where traceText can read it afterwards.
    SerialPortSettings portSettings(const QString& code, SerialParameters parameters) {
        TransferSettings settings;
        settings.currentAudio = code;
        settings.portDevice = pair->programEnd();
        settings.serial = parameters;
        settings.dataFolder = QString::fromStdString(folder.path().string());
        link.setTracePath(traceFilePath(settings, protocolFamilyOf(code)));
        return portSettingsFor(settings);
    }

    QString traceText(const QString& name) {
        // A missing trace file gives an empty string, so the contains checks fail instead of
        // throwing.
        QFile file(QString::fromStdString((folder / name.toStdString()).string()));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    testsupport::TempDir folder;
    std::unique_ptr<PtyPair> pair;
    // Declared after pair, so it is destroyed first and closes its port while socat still runs.
    SerialPortLink link;
    ThresholdSet set;
};

TEST_F(SerialTransfer, XetaTestArrivesExactlyAsMeasured) {
    ScriptedPeer peer(pair->peerEnd(), xetaAudiometer(peerThresholds().size()));
    ASSERT_TRUE(peer.isOpen());
    ASSERT_TRUE(link.open(portSettings(QStringLiteral("XETA"), {38400, QStringLiteral("E"), 1, 8})))
        << link.errorString().toStdString();
    XetaProtocol protocol(set);
    // Bytes from the port go into feed(), and the protocol's requests go out through the link,
    // which is the same wiring the transfer uses.
    QObject::connect(&link, &SerialLink::bytesArrived, &protocol, &XetaProtocol::feed);
    QObject::connect(&protocol, &XetaProtocol::sendRequested, &link, &SerialLink::write);
    protocol.start();

    const ThresholdSet expected = expectedSet(true);
    // qWaitFor keeps the event loop running for up to 10 s. The EXPECT_EQ after it prints both
    // sets if they never matched.
    EXPECT_TRUE(QTest::qWaitFor([&] { return set == expected; }, 10000));
    EXPECT_EQ(set, expected);
    // handshake 2 means the serial-number reply and the ACK both arrived.
    EXPECT_EQ(protocol.handshake(), 2);
    EXPECT_EQ(protocol.versionText(), QStringLiteral("Ver 3"));
    // The audiometer received each command exactly once, with nothing repeated.
    EXPECT_EQ(peer.everythingReceived(), QByteArray("SER;LOC 1;XMIT;"));

    const QString trace = traceText(kXetaTraceFile);
    // The trace records the device, the rate and 8E1 framing with xon/xoff.
    EXPECT_TRUE(trace.contains(QStringLiteral("open ") + pair->programEnd() +
                               QStringLiteral(" 38400 8E1 xon/xoff")))
        << trace.toStdString();
    EXPECT_TRUE(trace.contains(QStringLiteral("TX SER;")));
    EXPECT_TRUE(trace.contains(QStringLiteral("RX ")));
}

TEST_F(SerialTransfer, XetaCablePulledMidTestIsReportedAndKeepsWhatCame) {
    // Only three presentations are played, so left air ends with the masked -10 at 8000 Hz.
    ScriptedPeer peer(pair->peerEnd(), xetaAudiometer(3));
    ASSERT_TRUE(
        link.open(portSettings(QStringLiteral("XETA"), {38400, QStringLiteral("E"), 1, 8})));
    XetaProtocol protocol(set);
    QObject::connect(&link, &SerialLink::bytesArrived, &protocol, &XetaProtocol::feed);
    QObject::connect(&protocol, &XetaProtocol::sendRequested, &link, &SerialLink::write);
    QSignalSpy failed(&link, &SerialLink::failed);
    protocol.start();
    // Waits for the third and last presentation before pulling the cable.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return set.air[slotIndex(Ear::Left, F8000)] == QStringLiteral("-10"); }, 10000));

    // The peer closes and socat is killed, the same as pulling the cable. The link must then
    // report failed with a message and close itself.
    peer.close();
    pair->pull();
    ASSERT_TRUE(QTest::qWaitFor([&] { return failed.count() > 0; }, 5000));
    EXPECT_FALSE(link.isOpen());
    EXPECT_FALSE(failed.first().first().toString().isEmpty());
    // Thresholds that arrived before the failure are kept, and a closed link refuses further
    // writes.
    EXPECT_EQ(set.air[slotIndex(Ear::Left, F1000)], QStringLiteral(" 45"));
    EXPECT_FALSE(link.write("XMIT;"));
}

TEST_F(SerialTransfer, Ad229FourBlocksArriveExactlyAsMeasured) {
    QList<QByteArray> asked;
    ScriptedPeer peer(pair->peerEnd(), ad229Audiometer(4, &asked));
    ASSERT_TRUE(
        link.open(portSettings(QStringLiteral("AD229"), {38400, QStringLiteral("E"), 2, 8})))
        << link.errorString().toStdString();
    Ad229Protocol protocol(set);
    // Short pauses keep the test fast; the protocol still waits between bytes and between blocks.
    protocol.setBytePause(1);
    protocol.setBlockPause(50);
    QObject::connect(&link, &SerialLink::bytesArrived, &protocol, &Ad229Protocol::feed);
    QObject::connect(&protocol, &Ad229Protocol::sendRequested, &link, &SerialLink::write);
    QSignalSpy finished(&protocol, &Ad229Protocol::finished);
    protocol.start();

    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() > 0; }, 10000));
    EXPECT_EQ(set, expectedSet(false)); // the block replies carry no masking
    ASSERT_EQ(asked.size(), 4);
    // The requests come in ad229Blocks order, each byte-equal to ad229RequestFrame for its block.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(asked[i], ad229RequestFrame(ad229Blocks()[i].name));
    EXPECT_TRUE(traceText(kAd229TraceFile).contains(QStringLiteral(" 38400 8E2")));
}

TEST_F(SerialTransfer, Ad229CablePulledAfterTheFirstBlock) {
    QList<QByteArray> asked;
    ScriptedPeer peer(pair->peerEnd(), ad229Audiometer(1, &asked));
    // AS216 uses the AD229 protocol here at 19200.
    ASSERT_TRUE(
        link.open(portSettings(QStringLiteral("AS216"), {19200, QStringLiteral("E"), 2, 8})));
    Ad229Protocol protocol(set);
    protocol.setBytePause(1);
    protocol.setBlockPause(50);
    QObject::connect(&link, &SerialLink::bytesArrived, &protocol, &Ad229Protocol::feed);
    QObject::connect(&protocol, &Ad229Protocol::sendRequested, &link, &SerialLink::write);
    // Stopping the protocol when the link fails is what keeps it from sending further requests.
    QObject::connect(&link, &SerialLink::failed, &protocol, &Ad229Protocol::stop);
    QSignalSpy failed(&link, &SerialLink::failed);
    protocol.start();
    // A second request shows the first block was answered and the audiometer has now gone silent.
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked.size() == 2; }, 10000));

    peer.close();
    pair->pull();
    ASSERT_TRUE(QTest::qWaitFor([&] { return failed.count() > 0; }, 5000));
    // The answered first block supplied left air; right air never came and stays kNoResult.
    EXPECT_EQ(set.air[slotIndex(Ear::Left, F1000)], QStringLiteral(" 45"));
    EXPECT_EQ(set.air[slotIndex(Ear::Right, F500)], kNoResult);
    // Gives any pending timer a chance to fire before checking that the protocol is no longer
    // sending.
    QTest::qWait(100);
    EXPECT_FALSE(protocol.isSending());
}

TEST(SerialPortLink, PortThatCannotOpenIsReported) {
    SerialPortLink link;
    // A missing path, an empty name, and /dev/null, which exists but is not a serial port. One
    // link is reused to show that every failed open leaves it closed with an error text.
    for (const char* device : {"/dev/zentora-no-such-port", "", "/dev/null"}) {
        SCOPED_TRACE(device);
        SerialPortSettings settings;
        settings.device = QLatin1String(device);
        EXPECT_FALSE(link.open(settings));
        EXPECT_FALSE(link.errorString().isEmpty());
        EXPECT_FALSE(link.isOpen());
    }
}

} // namespace
