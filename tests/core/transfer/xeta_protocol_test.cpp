/*
 * Drives XetaProtocol with plain byte streams and no port. Each threshold case is fed at once,
 * byte by byte, and in uneven pieces, and must store the same slots and masks every way. Further
 * tests cover a message waiting for its ';', levels turning into three-character texts, TRA
 * setting mode and ear, the frequency lamp and version, and the handshake, through a Conversation
 * that records what the protocol sends and logs.
 */
#include "core/transfer/xeta_protocol.h"
#include "tests/core/transfer/print_qt.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

using namespace zentora;

namespace {

// How the bytes of a script reach the protocol: all at once, one byte per read, or in
// uneven pieces that cut messages anywhere.
enum class Delivery { OneRead, ByteByByte, UnevenPieces };

void deliver(XetaProtocol& protocol, const QByteArray& bytes, Delivery delivery) {
    switch (delivery) {
    case Delivery::OneRead:
        protocol.feed(bytes);
        break;
    case Delivery::ByteByByte:
        for (const char c : bytes)
            protocol.feed(QByteArray(1, c));
        break;
    case Delivery::UnevenPieces:
        // Piece sizes cycle 1, 3, 5, 7, 2, 4, 6, 8, 3, 5 and so on, so cuts fall at shifting
        // offsets inside names, numbers and separators.
        for (qsizetype at = 0, piece = 1; at < bytes.size(); at += piece, piece = piece % 7 + 2)
            protocol.feed(bytes.mid(at, piece));
        break;
    }
}

struct Expected {
    Conduction conduction;
    // Left ear slots are 1..11 and right ear slots 12..22, for 125 up to 8000 Hz. Left 1000 Hz is
    // slot 5, and right 4000 Hz is 11 + 9 = 20.
    int slot; // stored slot number, 1..22
    const char* text;
    // 'm' marks a masked threshold and ' ' an unmasked one.
    char mask;
};

struct ThresholdCase {
    const char* name;
    QByteArray stream;
    std::vector<Expected> stored; // empty: nothing may change
};

const std::vector<ThresholdCase>& thresholdCases() {
    // Each stream ends with a response; every case with an empty stored list checks that the
    // protocol refuses to store, including a missing interrupter transition, a new frequency, bone
    // at 125 or 8000 Hz, PAT 0, and no known ear.
    static const std::vector<ThresholdCase> cases = {
        {"left air from a single-channel presentation",
         "FHZ 1000;TRA 0 1;IDB 4500 -10000;INT 1 0;INT 0 0;PAT 1;",
         {{Conduction::Air, 5, " 45", ' '}}},
        {"masked left air: channel 1 stops while channel 2 goes on",
         "FHZ 2000;TRA 0 1;IDB 6000 5000;INT 1 1;INT 0 1;PAT 1;",
         {{Conduction::Air, 7, " 60", 'm'}}},
        {"masked right air: channel 2 stops while channel 1 goes on",
         "FHZ 500;TRA 0 1;IDB 4000 7000;INT 1 1;INT 1 0;PAT 1;",
         {{Conduction::Air, 14, " 70", 'm'}}},
        {"right bone on channel 2",
         "FHZ 4000;TRA 0 2;IDB -10000 3500;INT 0 1;INT 0 0;PAT 1;",
         {{Conduction::Bone, 20, " 35", ' '}}},
        {"right air from channel 1 switched off",
         "FHZ 8000;TRA 0 1;IDB -10000 0;INT 0 1;INT 0 0;PAT 1;",
         {{Conduction::Air, 22, "  0", ' '}}},
        {"the last response at a frequency wins",
         "FHZ 1000;TRA 0 1;IDB 4500 -10000;INT 1 0;INT 0 0;PAT 1;"
         "IDB 4000 -10000;INT 1 0;INT 0 0;PAT 1;",
         {{Conduction::Air, 5, " 40", ' '}}},
        {"noise between and inside messages is ignored",
         "\r\nFHZ 1000;\x11\r\nTRA 0 1;\x01\x13IDB 4500 -10000;\xff\xfe"
         "WHAT 12;INT 1 0;\nINT 0 0;\r\nPAT 1;\r\n",
         {{Conduction::Air, 5, " 45", ' '}}},
        {"a response without an interrupter transition stores nothing",
         "FHZ 1000;TRA 0 1;IDB 4500 -10000;PAT 1;",
         {}},
        {"a new frequency forgets the presentation",
         "FHZ 1000;TRA 0 1;IDB 4500 -10000;INT 1 0;INT 0 0;FHZ 2000;PAT 1;",
         {}},
        {"an interrupter that goes on again ends no presentation",
         "FHZ 1000;TRA 0 1;IDB 4500 -10000;INT 0 0;INT 1 0;PAT 1;",
         {}},
        {"bone at 8000 Hz stores nothing",
         "FHZ 8000;TRA 0 2;IDB -10000 3500;INT 0 1;INT 0 0;PAT 1;",
         {}},
        {"bone at 125 Hz stores nothing",
         "FHZ 125;TRA 2 1;IDB 3500 -10000;INT 1 0;INT 0 0;PAT 1;",
         {}},
        {"a frequency the audiogram lacks stores nothing",
         "FHZ 1250;TRA 0 1;IDB 4500 -10000;INT 1 0;INT 0 0;PAT 1;",
         {}},
        {"PAT 0 is no response", "FHZ 1000;TRA 0 1;IDB 4500 -10000;INT 1 0;INT 0 0;PAT 0;", {}},
        {"a message without its ; is never handled",
         "FHZ 1000;TRA 0 1;IDB 4500 -10000;INT 1 0;INT 0 0;PAT 1",
         {}},
        {"no ear known: both channels on and nothing masked",
         "FHZ 1000;TRA 0 1;IDB 4500 5000;INT 1 0;INT 0 0;PAT 1;",
         {}},
        {"the ear's channel is switched off: no level to take",
         "FHZ 1000;TRA 2 1;IDB -10000 3000;INT 0 1;INT 0 0;PAT 1;",
         {}},
    };
    return cases;
}

class XetaThresholds : public ::testing::TestWithParam<Delivery> {};

TEST_P(XetaThresholds, StoresExactlyWhatTheAudiometerReports) {
    for (const ThresholdCase& c : thresholdCases()) {
        SCOPED_TRACE(c.name);
        ThresholdSet set;
        XetaProtocol protocol(set);
        deliver(protocol, c.stream, GetParam());
        ThresholdSet expected;
        for (const Expected& e : c.stored) {
            // Subtracting 1 turns the stored slot number into the zero-based index.
            expected.thresholds(e.conduction)[e.slot - 1] = QLatin1String(e.text);
            expected.masks(e.conduction)[e.slot - 1] = QLatin1Char(e.mask);
            // The protocol also keeps a result label per slot, shown bold when the threshold was
            // masked.
            const auto& labels =
                e.conduction == Conduction::Air ? protocol.airResults() : protocol.boneResults();
            EXPECT_EQ(labels[e.slot - 1].text, QLatin1String(e.text));
            EXPECT_EQ(labels[e.slot - 1].bold, e.mask == 'm');
        }
        // Comparing the slot and mask texts checks every slot, so a stray store in any other slot
        // fails too.
        EXPECT_EQ(set.slotsText(Conduction::Air), expected.slotsText(Conduction::Air));
        EXPECT_EQ(set.slotsText(Conduction::Bone), expected.slotsText(Conduction::Bone));
        EXPECT_EQ(set.masksText(Conduction::Air), expected.masksText(Conduction::Air));
        EXPECT_EQ(set.masksText(Conduction::Bone), expected.masksText(Conduction::Bone));
    }
}

// Every threshold case runs under all three deliveries.
INSTANTIATE_TEST_SUITE_P(Deliveries, XetaThresholds,
                         ::testing::Values(Delivery::OneRead, Delivery::ByteByByte,
                                           Delivery::UnevenPieces));

TEST(XetaProtocol, MessageWaitsForItsSemicolon) {
    ThresholdSet set;
    XetaProtocol protocol(set);
    protocol.feed("FHZ 1000;TRA 0 1;IDB 4500 -10000;INT 1 0;INT 0 0;PAT 1");
    // air[4] is left 1000 Hz. Nothing is stored until "PAT 1" gets its ';', and until then it
    // waits in pending().
    EXPECT_EQ(set.air[4], kNoResult);
    EXPECT_EQ(protocol.pending(), QStringLiteral("PAT 1"));
    protocol.feed(";");
    EXPECT_EQ(set.air[4], QStringLiteral(" 45"));
    EXPECT_TRUE(protocol.pending().isEmpty());
}

TEST(XetaProtocol, LevelsBecomeSlotTexts) {
    const std::vector<std::pair<const char*, const char*>> levels = {
        {"0", "  0"},    {"500", "  5"},   {"2500", " 25"}, {"-1000", "-10"},
        {"-500", " -5"}, {"12000", "120"}, {"9500", " 95"},
    };
    for (const auto& [level, text] : levels) {
        SCOPED_TRACE(level);
        ThresholdSet set;
        XetaProtocol protocol(set);
        protocol.feed(QByteArray("FHZ 3000;TRA 0 1;IDB ") + level +
                      " -10000;INT 1 0;INT 0 0;PAT 1;");
        // air[7] is left 3000 Hz. The level is divided by 100 and right-aligned to three
        // characters: -500 gives " -5", 12000 gives "120".
        EXPECT_EQ(set.air[7], QLatin1String(text));
    }
}

TEST(XetaProtocol, TransducersGiveModeAndEar) {
    struct Case {
        const char* tra;
        char mode;
        char ear;
    };
    // "0 1" is air with the ear not yet known, "2 1" is left bone, and "0 2" is right bone. "3 1"
    // and "2 3" give mode 'F', the latter with the left ear. The unknown "9 9" falls back to air.
    const std::vector<Case> cases = {
        {"TRA 0 1;", 'A', '\0'}, {"TRA 2 1;", 'B', 'L'}, {"TRA 0 2;", 'B', 'R'},
        {"TRA 3 1;", 'F', '\0'}, {"TRA 2 3;", 'F', 'L'}, {"TRA 9 9;", 'A', '\0'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tra);
        ThresholdSet set;
        XetaProtocol protocol(set);
        protocol.feed(c.tra);
        EXPECT_EQ(protocol.mode(), QLatin1Char(c.mode));
        EXPECT_EQ(protocol.ear(), c.ear ? QChar(QLatin1Char(c.ear)) : QChar());
    }
}

TEST(XetaProtocol, EarInAirModeFollowsMaskingThenTheSwitchedOffChannel) {
    ThresholdSet set;
    XetaProtocol protocol(set);
    // In air mode the ear is taken at TRA from whichever channel has a level. Left plays 4000 here
    // while the right channel is off at -10000.
    protocol.feed("TRA 0 1;IDB 4000 -10000;TRA 0 1;");
    EXPECT_EQ(protocol.ear(), QLatin1Char('L'));
    protocol.feed("IDB -10000 4000;TRA 0 1;");
    EXPECT_EQ(protocol.ear(), QLatin1Char('R'));
    // Masking decides over the levels; both masks set would be "L", one at a time here.
    protocol.feed("IDB 4000 5000;INT 1 1;INT 0 1;TRA 0 1;");
    EXPECT_EQ(protocol.ear(), QLatin1Char('L'));
    EXPECT_TRUE(protocol.maskLeft());
    protocol.feed("INT 1 1;INT 1 0;TRA 0 1;");
    EXPECT_EQ(protocol.ear(), QLatin1Char('R'));
    EXPECT_TRUE(protocol.maskRight());
    EXPECT_FALSE(protocol.maskLeft());
}

// BRN 7 becomes "Ver 7". 11000 Hz is not on the audiogram, so no lamp is lit (-1).
TEST(XetaProtocol, FrequencyLampAndVersion) {
    ThresholdSet set;
    XetaProtocol protocol(set);
    protocol.feed("BRN 7;FHZ 1000;");
    EXPECT_EQ(protocol.versionText(), QStringLiteral("Ver 7"));
    EXPECT_EQ(protocol.frequency(), QStringLiteral("1000"));
    EXPECT_EQ(protocol.litFrequency(), F1000);
    protocol.feed("FHZ 11000;");
    EXPECT_EQ(protocol.litFrequency(), -1);
}

struct Conversation {
    XetaProtocol protocol;
    QList<QByteArray> sent;
    QStringList log;

    // The lambdas capture this, so sent and log belong to the Conversation that made the
    // connection.
    explicit Conversation(ThresholdSet& set) : protocol(set) {
        QObject::connect(&protocol, &XetaProtocol::sendRequested,
                         [this](const QByteArray& bytes) { sent << bytes; });
        QObject::connect(&protocol, &XetaProtocol::logLine,
                         [this](const QString& line) { log << line; });
    }
};

// The handshake runs in order: SER; is sent at start, the serial reply triggers LOC 1;, and its
// ACK triggers XMIT;. Each step is logged.
TEST(XetaHandshake, AsksSerialThenVerboseThenStatus) {
    ThresholdSet set;
    Conversation talk(set);
    talk.protocol.start();
    EXPECT_EQ(talk.sent, QList<QByteArray>{"SER;"});

    // An ACK before any other reply lights the lamp but does not end the wait.
    talk.protocol.feed("ACK;");
    EXPECT_TRUE(talk.protocol.readyLamp());
    EXPECT_EQ(talk.protocol.readinessText(), XetaProtocol::kConnectedText);
    EXPECT_EQ(talk.protocol.handshake(), 0);
    EXPECT_EQ(talk.sent.size(), 1);

    talk.protocol.feed("SER 0012345;");
    EXPECT_EQ(talk.protocol.handshake(), 1);
    EXPECT_EQ(talk.sent, (QList<QByteArray>{"SER;", "LOC 1;"}));
    EXPECT_EQ(talk.protocol.stage(), XetaProtocol::Stage::WaitingReady);

    // A half message triggers nothing; the split ACK acts only once its ';' arrives.
    talk.protocol.feed("AC");
    EXPECT_EQ(talk.sent.size(), 2);
    talk.protocol.feed("K;");
    EXPECT_EQ(talk.protocol.handshake(), 2);
    EXPECT_EQ(talk.protocol.readinessText(), XetaProtocol::kReadyText);
    EXPECT_EQ(talk.sent, (QList<QByteArray>{"SER;", "LOC 1;", "XMIT;"}));
    EXPECT_EQ(talk.log, (QStringList{QStringLiteral("Requesting Serial No"),
                                     QStringLiteral("Request Verbose"),
                                     QStringLiteral("Requesting Status")}));
    EXPECT_EQ(talk.protocol.stage(), XetaProtocol::Stage::Following);

    // Once the protocol is following the test, further ACK or SER replies send nothing.
    talk.protocol.feed("ACK;SER 1;");
    EXPECT_EQ(talk.sent.size(), 3);
}

TEST(XetaHandshake, StatusReportEndsTheWaitAndOneReadMayCarryEverything) {
    ThresholdSet set;
    Conversation talk(set);
    talk.protocol.start();
    // One read can carry both the serial reply and a SET status report, and that drives all the
    // remaining requests at once.
    talk.protocol.feed("SER 1;SET (FHZ 1000);");
    EXPECT_EQ(talk.sent, (QList<QByteArray>{"SER;", "LOC 1;", "XMIT;"}));
    EXPECT_EQ(talk.protocol.handshake(), 2);
}

TEST(XetaHandshake, SaveEndsTheWaitAndNothingMoreIsSent) {
    ThresholdSet set;
    Conversation talk(set);
    talk.protocol.start();
    // Asking to close before any reply puts the protocol in Closing, so later replies send neither
    // LOC nor XMIT.
    talk.protocol.requestClose();
    talk.protocol.feed("SER 1;ACK;");
    EXPECT_EQ(talk.sent, QList<QByteArray>{"SER;"});
    EXPECT_EQ(talk.protocol.stage(), XetaProtocol::Stage::Closing);
}

TEST(XetaHandshake, RejectedCommandIsLoggedOnly) {
    ThresholdSet set;
    Conversation talk(set);
    talk.protocol.start();
    // A NAK only writes "Transmission error!" to the log; the handshake neither advances nor
    // resends.
    talk.protocol.feed("NAK;");
    EXPECT_EQ(talk.log.last(), QStringLiteral("Transmission error!"));
    EXPECT_EQ(talk.protocol.handshake(), 0);
    EXPECT_EQ(talk.sent.size(), 1);
}

} // namespace
