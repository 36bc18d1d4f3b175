/*
 * Parses the Xeta audiometer's ASCII stream into live state and thresholds. feed() drops
 * non-printable bytes and passes each text ended by ';' to handleMessage(). handleMessage() tracks
 * the ACK/NAK handshake, reads keywords through handleKeywords(), then lets advanceHandshake()
 * send the next command. Frequency, level, transducer and interrupter messages update fields that
 * storeThreshold() combines when a PAT 1 response follows a finished presentation. Commands leave
 * through sendRequested(); thresholds go both to the ThresholdSet and to the result label arrays.
 */
#include "core/transfer/xeta_protocol.h"

namespace zentora {

namespace {

// A message without ";" that grows past this is line noise, not a message.
constexpr qsizetype kMaxMessage = 512;

const QString kChannelOff = QStringLiteral("-10000");

// The text after "KEY " in a message, up to the closing ";".
QString argumentAfter(const QString& message, qsizetype keywordAt) {
    // Skips the three-letter keyword and its space. "FHZ 1000;" with the keyword at 0 gives start
    // 4 and end 8, so the result is "1000". Without a ';', the rest of the message is taken.
    const qsizetype start = keywordAt + 4;
    if (start > message.size())
        return {};
    qsizetype end = message.indexOf(QLatin1Char(';'), start);
    if (end < 0)
        end = message.size();
    return message.mid(start, end - start);
}

// Out of range it returns a null QChar, which matches none of the characters tested below.
QChar charAt(const QString& text, qsizetype index) {
    return index >= 0 && index < text.size() ? text.at(index) : QChar();
}

} // namespace

const QString XetaProtocol::kReadyText = QStringLiteral("Audiometer ready");
const QString XetaProtocol::kConnectedText = QStringLiteral("Audiometer connected");

XetaProtocol::XetaProtocol(ThresholdSet& thresholds, QObject* parent)
    : QObject(parent), thresholds_(thresholds) {}

void XetaProtocol::start() {
    // Resetting handshake_ makes the first keyword reply after a restart move it to 1 again.
    handshake_ = 0;
    stage_ = Stage::WaitingFirstReply;
    emit logLine(QStringLiteral("Requesting Serial No"));
    send("SER;");
    emit stateChanged();
}

void XetaProtocol::requestClose() {
    stage_ = Stage::Closing;
    emit stateChanged();
}

void XetaProtocol::feed(const QByteArray& bytes) {
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // Line ends, flow-control characters and other noise belong to no message.
        if (byte < 0x20 || byte > 0x7E)
            continue;
        pending_ += QLatin1Char(c);
        // The ';' stays part of the message passed on.
        if (c == ';') {
            const QString message = pending_;
            pending_.clear();
            handleMessage(message);
        } else if (pending_.size() > kMaxMessage) {
            // Only the last kMaxMessage characters are kept, so noise cannot grow the buffer; a
            // message that ends later still parses from its tail.
            pending_.remove(0, pending_.size() - kMaxMessage);
        }
    }
}

void XetaProtocol::handleMessage(const QString& message) {
    // The tests use contains(), so NAK anywhere in a message wins over ACK, and either one keeps
    // the message out of keyword parsing.
    if (message.contains(QStringLiteral("NAK"))) {
        emit logLine(QStringLiteral("Transmission error!"));
    } else if (message.contains(QStringLiteral("ACK"))) {
        readyLamp_ = true;
        // At handshake 0 an ACK only lights the lamp and sets the connected text. At 1 it
        // completes the handshake as 2. At 2 it only lights the lamp.
        if (handshake_ == 0) {
            readinessText_ = kConnectedText;
        } else if (handshake_ == 1) {
            readinessText_ = kReadyText;
            handshake_ = 2;
        }
    } else {
        if (handshake_ == 0)
            handshake_ = 1;
        handleKeywords(message);
    }
    advanceHandshake();
    emit stateChanged();
}

void XetaProtocol::handleKeywords(const QString& message) {
    if (message.contains(QStringLiteral("SET (")))
        handshake_ = 2;
    // Each keyword is tested on its own, so one message can update several fields.
    if (const qsizetype at = message.indexOf(QStringLiteral("BRN")); at >= 0)
        version_ = QStringLiteral("Ver ") + charAt(message, at + 4);
    if (const qsizetype at = message.indexOf(QStringLiteral("FHZ")); at >= 0)
        takeFrequency(argumentAfter(message, at));
    if (const qsizetype at = message.indexOf(QStringLiteral("IDB")); at >= 0)
        takeLevels(argumentAfter(message, at));
    if (const qsizetype at = message.indexOf(QStringLiteral("TRA")); at >= 0)
        takeTransducers(message, at);
    // The interrupter state is the three characters after "INT ", such as "1 0".
    if (const qsizetype at = message.indexOf(QStringLiteral("INT")); at >= 0)
        takeInterrupter(message.mid(at + 4, 3));
    if (const qsizetype at = message.indexOf(QStringLiteral("PAT")); at >= 0) {
        // Only "PAT 1" counts as a response; storeThreshold() then decides whether it becomes a
        // threshold.
        if (charAt(message, at + 4) == QLatin1Char('1')) {
            responseSeen_ = true;
            storeThreshold();
        }
    }
}

void XetaProtocol::advanceHandshake() {
    // Both steps can fire in one call: if the first reply already set handshake_ to 2, LOC and
    // XMIT go out back to back. While handshake_ is 1, XMIT waits for an ACK. The Closing stage
    // blocks both.
    if (stage_ == Stage::WaitingFirstReply && handshake_ != 0) {
        emit logLine(QStringLiteral("Request Verbose"));
        send("LOC 1;");
        stage_ = Stage::WaitingReady;
    }
    if (stage_ == Stage::WaitingReady && handshake_ != 1) {
        emit logLine(QStringLiteral("Requesting Status"));
        send("XMIT;");
        stage_ = Stage::Following;
    }
}

void XetaProtocol::send(const char* command) {
    emit sendRequested(QByteArray(command));
}

void XetaProtocol::takeFrequency(const QString& argument) {
    // Only the first word counts, and a non-number lights no lamp. A new frequency clears both
    // seen flags, so a threshold needs a fresh presentation and response.
    frequency_ = argument.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    bool ok = false;
    const int hz = frequency_.toInt(&ok);
    litFrequency_ = ok ? frequencyIndexOfHz(hz) : -1;
    presentationSeen_ = false;
    responseSeen_ = false;
}

void XetaProtocol::takeLevels(const QString& argument) {
    // Channel 1's level comes first and channel 2's second; a missing word gives an empty string.
    level1_ = argument.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    level2_ = argument.section(QLatin1Char(' '), 1, 1, QString::SectionSkipEmpty);
}

void XetaProtocol::takeTransducers(const QString& message, qsizetype at) {
    // The digit after "TRA " sets channel 1's transducer and the digit two places later sets
    // channel 2's. "TRA 2 1" gives B then A, ear L, and mode B. Any other digit keeps the previous
    // value.
    switch (charAt(message, at + 4).toLatin1()) {
    case '0':
        transducer1_ = QLatin1Char('A');
        break;
    case '2':
        transducer1_ = QLatin1Char('B');
        ear_ = QLatin1Char('L');
        break;
    case '3':
        transducer1_ = QLatin1Char('F');
        break;
    default:
        break;
    }
    switch (charAt(message, at + 6).toLatin1()) {
    case '1':
        transducer2_ = QLatin1Char('A');
        break;
    case '2':
        transducer2_ = QLatin1Char('B');
        ear_ = QLatin1Char('R');
        break;
    case '3':
        transducer2_ = QLatin1Char('F');
        break;
    default:
        break;
    }
    const auto either = [this](char kind) {
        return transducer1_ == QLatin1Char(kind) || transducer2_ == QLatin1Char(kind);
    };
    // Later tests win, so F beats B and B beats A; if none matches, mode_ keeps its previous
    // value.
    if (transducer1_ == QLatin1Char('A') && transducer2_ == QLatin1Char('A'))
        mode_ = QLatin1Char('A');
    if (either('B'))
        mode_ = QLatin1Char('B');
    if (either('F'))
        mode_ = QLatin1Char('F');
    if (mode_ == QLatin1Char('A'))
        deriveEar();
}

void XetaProtocol::takeInterrupter(const QString& state) {
    // previous refers to interrupter_ itself and is read before interrupter_ is overwritten at the
    // end.
    const QString& previous = interrupter_;
    const auto ended = [this](bool right, bool left) {
        maskRight_ = right;
        maskLeft_ = left;
        presentationSeen_ = true;
    };
    // A presentation ends when the interrupter drops. Going from one channel on to both off clears
    // both masks. Going from both on to one on marks the channel still on as masking: "0 1" sets
    // maskLeft_ and "1 0" sets maskRight_. Any other change only records the state.
    if ((previous == QStringLiteral("1 0") || previous == QStringLiteral("0 1")) &&
        state == QStringLiteral("0 0"))
        ended(false, false);
    else if (previous == QStringLiteral("1 1") && state == QStringLiteral("0 1"))
        ended(false, true);
    else if (previous == QStringLiteral("1 1") && state == QStringLiteral("1 0"))
        ended(true, false);
    interrupter_ = state;
}

void XetaProtocol::deriveEar() {
    // Masking decides first, and left wins when both are masked. Otherwise a switched-off channel
    // points to the other ear; with both off the result is R, and with neither off ear_ keeps its
    // value.
    if (maskRight_ || maskLeft_) {
        if (maskRight_)
            ear_ = QLatin1Char('R');
        if (maskLeft_)
            ear_ = QLatin1Char('L');
        return;
    }
    if (level2_ == kChannelOff)
        ear_ = QLatin1Char('L');
    if (level1_ == kChannelOff)
        ear_ = QLatin1Char('R');
}

QString XetaProtocol::slotTextOfLevel(const QString& level) const {
    // Levels come in hundredths of a dB; a switched-off channel has no threshold to give.
    if (level.isEmpty() || level == kChannelOff)
        return {};
    // Dropping the last two digits turns hundredths into whole dB, and the text is then
    // right-aligned to three characters. "4500" gives " 45" and "0" gives "  0", while "50"
    // becomes empty and is skipped.
    const QString decibels =
        level == QStringLiteral("0") ? level : level.left(std::max<qsizetype>(0, level.size() - 2));
    if (decibels.isEmpty())
        return {};
    return (QStringLiteral("   ") + decibels).right(3);
}

void XetaProtocol::storeThreshold() {
    if (mode_ == QLatin1Char('A'))
        deriveEar();
    if (ear_.isNull())
        return; // no ear known yet: the threshold would land on a guess
    const bool right = ear_ == QLatin1Char('R');
    // The right ear reads channel 2's level and the left ear reads channel 1's.
    const QString text = slotTextOfLevel(right ? level2_ : level1_);
    const bool bone = mode_ == QLatin1Char('B');
    int position = frequencyIndexOfHz(frequency_.toInt());
    // Bone thresholds are kept only from F250 to F6000.
    if (bone && (position < F250 || position > F6000))
        position = -1;
    // A threshold needs a known position, a level, a presentation and a response, all since the
    // last store or frequency change.
    if (position < 0 || text.isEmpty() || !presentationSeen_ || !responseSeen_)
        return;
    const Ear ear = right ? Ear::Right : Ear::Left;
    const Conduction conduction = bone ? Conduction::Bone : Conduction::Air;
    const bool masked = right ? maskRight_ : maskLeft_;
    thresholds_.setThreshold(conduction, ear, position, text);
    thresholds_.setMasked(conduction, ear, position, masked);
    const int slot = slotIndex(ear, position);
    auto& labels = bone ? boneResults_ : airResults_;
    // The label is bold when the threshold is masked.
    labels[slot] = {text, masked};
    // Clearing both flags keeps one presentation from producing two thresholds.
    presentationSeen_ = false;
    responseSeen_ = false;
    emit thresholdStored(conduction, slot);
}

} // namespace zentora
