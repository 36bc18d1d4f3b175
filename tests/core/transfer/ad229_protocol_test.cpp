/*
 * Tests Ad229Protocol, which builds request frames, decodes replies fed to it in arbitrary byte
 * chunks into a ThresholdSet, and paces a four-block request sequence. Decoding tests feed whole
 * or split replies and compare the whole set with a default set carrying at most one expected
 * value. The Ad229Sequence fixture records each sendRequested chunk, each log line and the
 * finished signal, then uses QTest::qWaitFor to let the protocol's timers run. The tests expect
 * the next request only after a reply, one byte per chunk, and completion after the fourth reply.
 */
#include "core/transfer/ad229_protocol.h"
#include "tests/core/transfer/print_qt.h"

#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

using namespace zentora;

namespace {

constexpr char kUs = 0x1F;
constexpr char kEot = 0x04;

// A reply as the audiometer sends it: fields separated by US, ended by EOT.
QByteArray reply(const QString& text) {
    // Writing '|' for the separator keeps the test strings readable; toLatin1 keeps each character
    // as one byte.
    QByteArray bytes = text.toLatin1();
    bytes.replace('|', kUs);
    return bytes + kEot;
}

TEST(Ad229Frame, IsSeventeenBytesAroundTheBlockName) {
    // The frame wraps the six-character block name in eleven fixed bytes, giving 17, the figure
    // the sequence tests use to count whole frames.
    const QByteArray frame = ad229RequestFrame(QStringLiteral("GTRB00"));
    EXPECT_EQ(frame, QByteArray("\x02"
                                "00\x1f"
                                "00\x1f\x0f\x01GTRB00\x1f\x04"));
    EXPECT_EQ(frame.size(), 17);
}

TEST(Ad229Decode, FindsBlockAndMarkers) {
    struct Case {
        const char* name;
        const char* text;
        Conduction conduction;
        int slot; // 1..22, 0 for nothing stored
        const char* value;
    };
    // Right-ear slots sit eleven past the matching left-ear slot (1000 is slot 5 on the left and
    // 16 on the right), and values are right-aligned to three characters: "25" becomes " 25", "5"
    // becomes "  5", and an empty value becomes "---".
    const std::vector<Case> cases = {
        {"air left 1000", "GTLP00|1000|25|", Conduction::Air, 5, " 25"},
        {"bone right 4000", "GTRB00|4000|5|", Conduction::Bone, 20, "  5"},
        {"air left 8000 at the very end", "GTLP00|8000|-10", Conduction::Air, 11, "-10"},
        {"air right 8000", "GTRP00|8000|-10|", Conduction::Air, 22, "-10"},
        {"bone left 8000 is not a bone slot", "GTLB00|8000|-10|", Conduction::Bone, 0, ""},
        {"marker followed by fewer than three characters", "GTLP00|500|5", Conduction::Air, 3,
         "  5"},
        {"no response", "GTRP00|3000|V|", Conduction::Air, 19, "  V"},
        {"no value between the separators", "GTLP00|750||", Conduction::Air, 4, "---"},
        {"first block name wins", "GTRB00 GTLP00|250|15|", Conduction::Air, 2, " 15"},
        {"first occurrence of a marker", "GTLP00|2000|30|2000|40|", Conduction::Air, 7, " 30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh set and protocol so no decoded value carries into the next case.
        ThresholdSet set;
        Ad229Protocol protocol(set);
        protocol.feed(reply(QLatin1String(c.text)));
        ThresholdSet expected;
        // Slot 0 means the expected set stays all default, as in the bone-left 8000 case.
        if (c.slot)
            expected.thresholds(c.conduction)[c.slot - 1] = QLatin1String(c.value);
        EXPECT_EQ(set, expected);
    }
}

TEST(Ad229Decode, UnknownReplyIsADataErrorAndStoresNothing) {
    ThresholdSet set;
    Ad229Protocol protocol(set);
    int errors = 0;
    // The reply below has an unrecognised block name, so exactly one error is expected and the set
    // must stay default.
    QObject::connect(&protocol, &Ad229Protocol::dataError, [&errors] { ++errors; });
    protocol.feed(reply(QStringLiteral("GTXX00|1000|25|")));
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(set, ThresholdSet());
}

TEST(Ad229Decode, ByteMappingKeepsPrintableTextAndSeparatorsOnly) {
    ThresholdSet set;
    Ad229Protocol protocol(set);
    QStringList log;
    QObject::connect(&protocol, &Ad229Protocol::logLine, [&log](const QString& l) { log << l; });
    // Control bytes, braces and high bytes are dropped; the pieces arrive in odd splits.
    const QByteArray bytes = QByteArray("\x02\x01GT") + "LP\x7b" + "00\x1f" + "10" +
                             "00\x1f\x80\xff" + "2" + "5\x1f\x7a\x04";
    // Feeding one byte at a time proves that partial text is kept across calls until the end byte
    // arrives.
    for (const char c : bytes)
        protocol.feed(QByteArray(1, c));
    // The logged reply is indented by four spaces, shows separators as '|', and keeps the
    // printable 'z' that follows the last separator.
    EXPECT_EQ(log, QStringList{QStringLiteral("    GTLP00|1000|25|z")});
    EXPECT_EQ(set.air[4], QStringLiteral(" 25"));
    // After the end byte the collected text is cleared, ready for the next reply.
    EXPECT_TRUE(protocol.collected().isEmpty());
}

TEST(Ad229Decode, SeveralRepliesInOneRead) {
    ThresholdSet set;
    Ad229Protocol protocol(set);
    // Two complete replies and the start of a third arrive in one read; the first two are stored
    // at once and the unfinished tail waits in collected().
    protocol.feed(reply(QStringLiteral("GTLP00|1000|25|")) +
                  reply(QStringLiteral("GTRP00|500|40|")) +
                  QByteArray("GTLB00\x1f"
                             "10"));
    EXPECT_EQ(set.air[4], QStringLiteral(" 25"));
    EXPECT_EQ(set.air[13], QStringLiteral(" 40"));
    EXPECT_EQ(protocol.collected(), QStringLiteral("GTLB00|10"));
    // The rest of the third reply completes it, and its bone value is stored only now.
    protocol.feed(QByteArray("00\x1f"
                             "20\x1f") +
                  kEot);
    EXPECT_EQ(set.bone[4], QStringLiteral(" 20"));
}

TEST(Ad229Decode, MaskFlagsAreLeftAlone) {
    ThresholdSet set;
    // A mask flag set beforehand must survive decoding of the same slot's threshold.
    set.airMask[4] = kMasked;
    Ad229Protocol protocol(set);
    protocol.feed(reply(QStringLiteral("GTLP00|1000|25|")));
    EXPECT_EQ(set.airMask[4], kMasked);
}

// The whole sequence with short pauses: each block is asked for only after the previous
// reply, bytes go out one at a time, and the protocol finishes after the fourth reply.
class Ad229Sequence : public ::testing::Test {
protected:
    Ad229Sequence() {
        // Short pauses keep each frame well inside the 5000 wait used below.
        protocol.setBytePause(2);
        protocol.setBlockPause(20);
        QObject::connect(&protocol, &Ad229Protocol::sendRequested, [this](const QByteArray& bytes) {
            chunks << bytes;
            sent += bytes;
        });
        QObject::connect(&protocol, &Ad229Protocol::logLine,
                         [this](const QString& line) { log << line; });
        QObject::connect(&protocol, &Ad229Protocol::finished, [this] { finished = true; });
    }
    bool waitForFrames(int count) {
        // A frame counts as sent only when all its bytes have gone out and the protocol has
        // stopped sending.
        return QTest::qWaitFor([&] { return sent.size() == 17 * count && !protocol.isSending(); },
                               5000);
    }

    ThresholdSet set;
    Ad229Protocol protocol{set};
    QByteArray sent;
    QList<QByteArray> chunks;
    QStringList log;
    bool finished = false;
};

TEST_F(Ad229Sequence, AsksForTheFourBlocksInOrder) {
    protocol.start();
    // Sending begins straight away on start, before any event loop runs.
    EXPECT_TRUE(protocol.isSending());
    ASSERT_TRUE(waitForFrames(1));
    for (const QByteArray& chunk : chunks)
        EXPECT_EQ(chunk.size(), 1);
    EXPECT_EQ(sent, ad229RequestFrame(QStringLiteral("GTLP00")));

    const QStringList replies = {
        QStringLiteral("GTLP00|1000|25|"), QStringLiteral("GTRP00|1000|30|"),
        QStringLiteral("GTLB00|1000|20|"), QStringLiteral("GTRB00|1000|15|")};
    const QStringList names = {QStringLiteral("GTLP00"), QStringLiteral("GTRP00"),
                               QStringLiteral("GTLB00"), QStringLiteral("GTRB00")};
    for (int i = 0; i < 4; ++i) {
        protocol.feed(reply(replies[i]));
        // After each reply the protocol waits for the block pause before asking, including after
        // the fourth when it moves to finishing.
        EXPECT_TRUE(protocol.isWaitingToAskNext());
        if (i < 3) {
            ASSERT_TRUE(waitForFrames(i + 2));
            EXPECT_EQ(sent.right(17), ad229RequestFrame(names[i + 1]));
        }
    }
    ASSERT_TRUE(QTest::qWaitFor([this] { return finished; }, 5000));
    // After the fourth reply the next block reads 'E', following 'L' before the first reply and
    // 'R' after it.
    EXPECT_EQ(protocol.nextBlock(), QLatin1Char('E'));
    EXPECT_EQ(set.air[4], QStringLiteral(" 25"));
    EXPECT_EQ(set.air[15], QStringLiteral(" 30"));
    EXPECT_EQ(set.bone[4], QStringLiteral(" 20"));
    EXPECT_EQ(set.bone[15], QStringLiteral(" 15"));
    EXPECT_EQ(log, (QStringList{
                       QStringLiteral("Request Test Air Left"),
                       QStringLiteral("    ") + replies[0],
                       QStringLiteral("Request Test Air Right"),
                       QStringLiteral("    ") + replies[1],
                       QStringLiteral("Request test Bone Left"),
                       QStringLiteral("    ") + replies[2],
                       QStringLiteral("Request test Bone Right"),
                       QStringLiteral("    ") + replies[3],
                   }));
}

TEST_F(Ad229Sequence, NoAnswerMeansNoFurtherRequest) {
    protocol.start();
    ASSERT_TRUE(waitForFrames(1));
    // Waiting well beyond the block pause confirms that no reply means no second frame and no
    // finish.
    QTest::qWait(100);
    EXPECT_EQ(sent.size(), 17);
    EXPECT_FALSE(finished);
    EXPECT_EQ(protocol.nextBlock(), QLatin1Char('L'));
}

TEST_F(Ad229Sequence, DataErrorStillMovesOn) {
    protocol.start();
    ASSERT_TRUE(waitForFrames(1));
    // An unreadable reply is treated as the first block's answer and the sequence still advances
    // to the air-right request.
    protocol.feed(reply(QStringLiteral("garbage")));
    ASSERT_TRUE(waitForFrames(2));
    EXPECT_EQ(sent.right(17), ad229RequestFrame(QStringLiteral("GTRP00")));
}

TEST_F(Ad229Sequence, StartAgainAsksForAirLeftWithoutRestartingTheOrder) {
    protocol.start();
    ASSERT_TRUE(waitForFrames(1));
    protocol.feed(reply(QStringLiteral("GTLP00|1000|25|")));
    ASSERT_TRUE(waitForFrames(2));
    EXPECT_EQ(protocol.nextBlock(), QLatin1Char('R'));
    // Starting again resends the air-left frame, but the sequence position stays on 'R'.
    protocol.start();
    ASSERT_TRUE(waitForFrames(3));
    EXPECT_EQ(sent.right(17), ad229RequestFrame(QStringLiteral("GTLP00")));
    EXPECT_EQ(protocol.nextBlock(), QLatin1Char('R'));
}

TEST_F(Ad229Sequence, StopSilencesEverything) {
    protocol.start();
    // start sends its first byte at once, so exactly one byte has gone out; stop cancels the
    // remaining sixteen and any further request.
    protocol.stop();
    protocol.feed(reply(QStringLiteral("GTLP00|1000|25|")));
    QTest::qWait(80);
    EXPECT_EQ(sent.size(), 1);
    EXPECT_FALSE(protocol.isWaitingToAskNext());
    EXPECT_EQ(set.air[4], QStringLiteral(" 25")); // what came is still taken
}

} // namespace
