// zentoractl transfer against a scripted audiometer on the far end of a pseudo-terminal.
#include "tests/core/transfer/print_qt.h"
#include "tests/core/transfer/pty_peer.h"
#include "tests/support/test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using testsupport::PtyPair;
using testsupport::ScriptedPeer;

namespace {

// exitCode keeps -1 only if the process never reports one.
struct CommandRun {
    int exitCode = -1;
    QJsonObject json;
    QString err;
};

class TransferCommand : public ::testing::Test {
protected:
    void SetUp() override {
        // PtyPair needs socat, so without it the whole test is skipped instead of failing.
        if (QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty())
            GTEST_SKIP() << "socat is not installed";
        // The pseudo-terminal pair is created inside the test's temporary folder.
        pair = std::make_unique<PtyPair>(QString::fromStdString(folder.path().string()));
        ASSERT_TRUE(pair->isReady());
    }

    // Runs the command while the test's event loop serves the scripted peer.
    CommandRun run(const QStringList& args, int timeoutMs = 30000) {
        QProcess process;
        // Waiting through qWaitFor rather than waitForFinished lets the ScriptedPeer answer while
        // the command runs; a blocking wait would leave the audiometer side silent.
        process.start(QStringLiteral(ZENTORACTL_PATH),
                      QStringList{QStringLiteral("transfer")} + args);
        EXPECT_TRUE(process.waitForStarted(5000));
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, timeoutMs));
        CommandRun result;
        // The exit code and output are read even if the wait above timed out.
        result.exitCode = process.exitCode();
        result.json = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

    testsupport::TempDir folder;
    std::unique_ptr<PtyPair> pair;
};

// The peer answers semicolon-terminated commands: SER gets a serial reply, LOC 1 an ACK, and XMIT
// the test data.
ScriptedPeer::Script xetaPeer(bool hangUpAfterHandshake, PtyPair* pair) {
    return [hangUpAfterHandshake, pair](ScriptedPeer& peer, QByteArray& received) {
        // Only complete commands are cut off the front of `received`; a partial command stays in
        // the buffer until more bytes arrive.
        for (qsizetype end; (end = received.indexOf(';')) >= 0;) {
            const QByteArray command = received.left(end + 1);
            received.remove(0, end + 1);
            if (command == "SER;")
                peer.write("SER 77;");
            else if (command == "LOC 1;")
                peer.write("ACK;");
            else if (command == "XMIT;") {
                peer.write("SET (0);FHZ 1000;TRA 0 1;IDB 4500 -10000;INT 1 0;INT 0 0;PAT 1;"
                           "FHZ 2000;IDB 6000 5000;INT 1 1;INT 0 1;PAT 1;"
                           "FHZ 4000;TRA 0 2;IDB -10000 3500;INT 0 1;INT 0 0;PAT 1;");
                // After 300 ms the peer closes and the cable is pulled. The lambda holds `peer` by
                // reference, so the ScriptedPeer must outlive the timer, which it does by living
                // for the whole test.
                if (hangUpAfterHandshake)
                    QTimer::singleShot(300, [pair, &peer] {
                        peer.close();
                        pair->pull();
                    });
            }
        }
    };
}

// Builds the 22-slot field text: each slot starts as `empty`, then the 1-based slots in `set` are
// replaced. With "---", slot 5 starts at offset (5 - 1) × 3 = 12, which is what mid(12, 3) reads
// below.
QString slotTexts(std::initializer_list<std::pair<int, const char*>> set, const char* empty) {
    QString text;
    for (int slot = 1; slot <= 22; ++slot)
        text += QLatin1String(empty);
    for (const auto& [slot, value] : set)
        text.replace((slot - 1) * int(qstrlen(empty)), int(qstrlen(empty)), QLatin1String(value));
    return text;
}

TEST_F(TransferCommand, XetaFollowsTheTestAndPrintsTheStoredFields) {
    ScriptedPeer peer(pair->peerEnd(), xetaPeer(false, pair.get()));
    const CommandRun r =
        run({QStringLiteral("--model"), QStringLiteral("xeta"), QStringLiteral("--port"),
             pair->programEnd(), QStringLiteral("--baud"), QStringLiteral("57600"),
             QStringLiteral("--seconds"), QStringLiteral("2")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The 1000 Hz and 2000 Hz air results land in slots 5 and 7, and the 4000 Hz one in bone slot
    // 20; all other slots stay "---".
    EXPECT_EQ(r.json[QStringLiteral("AIR")].toString(), slotTexts({{5, " 45"}, {7, " 60"}}, "---"));
    EXPECT_EQ(r.json[QStringLiteral("AMASK")].toString(), slotTexts({{7, "m"}}, " "));
    EXPECT_EQ(r.json[QStringLiteral("BONE")].toString(), slotTexts({{20, " 35"}}, "---"));
    EXPECT_EQ(r.json[QStringLiteral("BMASK")].toString(), slotTexts({}, " "));
    // The JSON echoes the port settings used: the requested baud, even parity and one stop bit.
    EXPECT_EQ(r.json[QStringLiteral("baud")].toInt(), 57600);
    EXPECT_EQ(r.json[QStringLiteral("parity")].toString(), QStringLiteral("E"));
    EXPECT_EQ(r.json[QStringLiteral("stopBits")].toInt(), 1);
    EXPECT_TRUE(
        r.json[QStringLiteral("log")].toArray().contains(QStringLiteral("Requesting Status")));
    // The command sent exactly these three commands, in this order, with nothing else.
    EXPECT_EQ(peer.everythingReceived(), QByteArray("SER;LOC 1;XMIT;"));
}

TEST_F(TransferCommand, Ad229AsksForFourBlocks) {
    QList<QByteArray> asked;
    // Frames end with byte 0x04; the six bytes at offset 9 are echoed back with "1000" and a value
    // of 10 times the request count, so the four requests get 10, 20, 30 and 40.
    ScriptedPeer peer(pair->peerEnd(), [&asked](ScriptedPeer& p, QByteArray& received) {
        for (qsizetype end; (end = received.indexOf('\x04')) >= 0;) {
            const QByteArray frame = received.left(end + 1);
            received.remove(0, end + 1);
            asked << frame.mid(9, 6);
            p.write(frame.mid(9, 6) +
                    "\x1f"
                    "1000\x1f" +
                    QByteArray::number(10 * asked.size()) + "\x1f\x04");
        }
    });
    const CommandRun r =
        run({QStringLiteral("--model"), QStringLiteral("AD229"), QStringLiteral("--port"),
             pair->programEnd(), QStringLiteral("--seconds"), QStringLiteral("20")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The four blocks are requested in this order, which maps the replies 10, 20 to air slots 5
    // and 16 and 30, 40 to bone slots 5 and 16.
    EXPECT_EQ(asked, (QList<QByteArray>{"GTLP00", "GTRP00", "GTLB00", "GTRB00"}));
    EXPECT_EQ(r.json[QStringLiteral("AIR")].toString(),
              slotTexts({{5, " 10"}, {16, " 20"}}, "---"));
    EXPECT_EQ(r.json[QStringLiteral("BONE")].toString(),
              slotTexts({{5, " 30"}, {16, " 40"}}, "---"));
    EXPECT_TRUE(r.json[QStringLiteral("complete")].toBool());
    // Two stop bits here, against one for the xeta run.
    EXPECT_EQ(r.json[QStringLiteral("stopBits")].toInt(), 2);
}

TEST_F(TransferCommand, PulledCableIsReportedWithWhatCameBefore) {
    // The xeta script hangs up after sending its data, so the command loses the port mid-transfer.
    ScriptedPeer peer(pair->peerEnd(), xetaPeer(true, pair.get()));
    const CommandRun r =
        run({QStringLiteral("--model"), QStringLiteral("DA300A"), QStringLiteral("--port"),
             pair->programEnd(), QStringLiteral("--seconds"), QStringLiteral("20")},
            10000);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.json[QStringLiteral("error")].toString().startsWith(QStringLiteral("port lost")));
    // Data received before the hang-up is still reported: air slot 5 keeps " 45".
    EXPECT_EQ(r.json[QStringLiteral("AIR")].toString().mid(12, 3), QStringLiteral(" 45"));
    EXPECT_TRUE(r.err.contains(QStringLiteral("port lost")));
}

TEST_F(TransferCommand, NoAnswerAndBadPortAndBadArguments) {
    // An empty script never answers, so with --seconds 1 the command gives up quickly.
    ScriptedPeer silent(pair->peerEnd(), {});
    CommandRun r = run({QStringLiteral("--model"), QStringLiteral("XETA"), QStringLiteral("--port"),
                        pair->programEnd(), QStringLiteral("--seconds"), QStringLiteral("1")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.json[QStringLiteral("error")].toString(),
              QStringLiteral("no answer from the audiometer"));

    r = run({QStringLiteral("--model"), QStringLiteral("XETA"), QStringLiteral("--port"),
             QStringLiteral("/dev/zentora-no-such-port")});
    EXPECT_EQ(r.exitCode, 1);
    // A port that cannot be opened produces no JSON, only a message on standard error.
    EXPECT_TRUE(r.json.isEmpty());
    EXPECT_TRUE(r.err.contains(QStringLiteral("cannot open /dev/zentora-no-such-port")));

    r = run({QStringLiteral("--model"), QStringLiteral("XETA"), QStringLiteral("--port"),
             pair->programEnd(), QStringLiteral("--baud"), QStringLiteral("1000")});
    // An unusable baud exits with 2, the argument-error code, before any transfer.
    EXPECT_EQ(r.exitCode, 2);
    r = run({QStringLiteral("--model"), QStringLiteral("MA30"), QStringLiteral("--port"),
             pair->programEnd()});
    // A model with no transfer protocol exits with 1 and says so.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("no transfer protocol")));
}

} // namespace
