/*
 * Asks an AS216/AD229-style audiometer for its four result blocks in turn and writes each reply's
 * thresholds into a ThresholdSet. A request is queued as bytes that sendNextByte emits one at a
 * time through sendRequested, paced by a single-shot timer. The caller hands received bytes to
 * feed(), which collects text until an end byte. replyComplete then decodes and stores the reply
 * and starts the block timer, whose timeout makes askNext request the next block or emit finished.
 */
#include "core/transfer/ad229_protocol.h"

namespace zentora {

namespace {

constexpr char kStx = 0x02;
constexpr char kUs = 0x1F;
constexpr char kSi = 0x0F;
constexpr char kSoh = 0x01;
constexpr char kEot = 0x04;
constexpr int kBlockPauseMs = 1000;

// Two characters get one leading blank, one character two.
QString rightAligned(const QString& text) {
    if (text.isEmpty())
        return kNoResult;
    // For example "5" becomes "  5", "25" becomes " 25", and "-10" is kept as it is.
    return text.size() >= 3 ? text : QString(3 - text.size(), QLatin1Char(' ')) + text;
}

bool storable(const Ad229Block& block, int position) {
    // Bone is not measured at 125 and 8000 Hz; those slots stay "---".
    return block.conduction == Conduction::Air || (position != F125 && position != F8000);
}

} // namespace

const std::array<Ad229Block, 4>& ad229Blocks() {
    static const std::array<Ad229Block, 4> blocks = {{
        {QStringLiteral("GTLP00"), Conduction::Air, Ear::Left},
        {QStringLiteral("GTRP00"), Conduction::Air, Ear::Right},
        {QStringLiteral("GTLB00"), Conduction::Bone, Ear::Left},
        {QStringLiteral("GTRB00"), Conduction::Bone, Ear::Right},
    }};
    return blocks;
}

QByteArray ad229RequestFrame(const QString& blockName) {
    QByteArray frame;
    frame += kStx;
    frame += "00";
    frame += kUs;
    frame += "00";
    frame += kUs;
    frame += kSi;
    frame += kSoh;
    frame += blockName.toLatin1();
    frame += kUs;
    frame += kEot;
    return frame;
}

Ad229Reply decodeAd229Reply(const QString& text) {
    Ad229Reply reply;
    for (const Ad229Block& block : ad229Blocks()) {
        // The first block whose name occurs anywhere in the text wins. A text naming no block
        // leaves the reply empty, and replyComplete reports that as a data error.
        if (text.contains(block.name)) {
            reply.block = block;
            break;
        }
    }
    if (!reply.block)
        return reply;
    for (int position = 0; position < kEarFrequencyCount; ++position) {
        const QString marker = QStringLiteral("|%1|").arg(kFrequencyHz[position]);
        const qsizetype at = text.indexOf(marker);
        if (at < 0)
            continue;
        // Up to three characters after a marker such as "|1000|" are taken and cut at the next
        // '|'. So "|1000|25|2000|" yields "25", stored as " 25".
        QString value = text.mid(at + marker.size(), 3);
        value = value.left(value.indexOf(QLatin1Char('|')) < 0 ? value.size()
                                                               : value.indexOf(QLatin1Char('|')));
        reply.values[position] = rightAligned(value);
    }
    return reply;
}

Ad229Protocol::Ad229Protocol(ThresholdSet& thresholds, QObject* parent)
    : QObject(parent), thresholds_(thresholds) {
    byteTimer_.setSingleShot(true);
    connect(&byteTimer_, &QTimer::timeout, this, &Ad229Protocol::sendNextByte);
    blockTimer_.setSingleShot(true);
    blockTimer_.setInterval(kBlockPauseMs);
    connect(&blockTimer_, &QTimer::timeout, this, &Ad229Protocol::askNext);
}

void Ad229Protocol::start() {
    stopped_ = false;
    request(QStringLiteral("Request Test Air Left"), ad229Blocks()[0].name);
}

void Ad229Protocol::stop() {
    stopped_ = true;
    outgoing_.clear();
    byteTimer_.stop();
    blockTimer_.stop();
}

void Ad229Protocol::request(const QString& logText, const QString& blockName) {
    emit logLine(logText);
    outgoing_ += ad229RequestFrame(blockName);
    // While the byte timer runs, its pending timeout picks up the appended bytes, so a request
    // queued mid-send does not start a second sending chain.
    if (!byteTimer_.isActive())
        sendNextByte();
}

void Ad229Protocol::sendNextByte() {
    if (outgoing_.isEmpty() || stopped_)
        return;
    const QByteArray byte = outgoing_.left(1);
    outgoing_.remove(0, 1);
    emit sendRequested(byte);
    // The timer restarts even after the last byte, so isSending stays true through the pause that
    // follows it.
    byteTimer_.start(bytePauseMs_);
}

void Ad229Protocol::feed(const QByteArray& bytes) {
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // A literal '|' lies above 0x7A and is dropped, so every '|' in collected_ stands for a
        // unit separator, which the frequency markers rely on.
        if (c == kEot)
            replyComplete();
        else if (c == kUs)
            collected_ += QLatin1Char('|');
        else if (byte >= 0x20 && byte <= 0x7A)
            collected_ += QLatin1Char(c);
    }
}

void Ad229Protocol::replyComplete() {
    const QString text = collected_;
    collected_.clear();
    emit logLine(QStringLiteral("    ") + text);
    const Ad229Reply reply = decodeAd229Reply(text);
    if (!reply.block) {
        emit dataError();
    } else {
        for (int position = 0; position < kEarFrequencyCount; ++position) {
            if (!reply.values[position] || !storable(*reply.block, position))
                continue;
            const Ad229Block& block = *reply.block;
            thresholds_.setThreshold(block.conduction, block.ear, position,
                                     *reply.values[position]);
            emit thresholdStored(block.conduction, slotIndex(block.ear, position));
        }
    }
    // The block timer also starts after a data error, so an unrecognised reply does not halt the
    // sequence; only stop() prevents the next request.
    if (!stopped_)
        blockTimer_.start();
}

void Ad229Protocol::askNext() {
    // start() does not reset next_. Once the order has reached 'E', a further start asks for air
    // left, and the following block timeout emits finished again.
    switch (next_.toLatin1()) {
    case 'L':
        next_ = QLatin1Char('R');
        request(QStringLiteral("Request Test Air Right"), ad229Blocks()[1].name);
        break;
    case 'R':
        next_ = QLatin1Char('B');
        request(QStringLiteral("Request test Bone Left"), ad229Blocks()[2].name);
        break;
    case 'B':
        next_ = QLatin1Char('E');
        request(QStringLiteral("Request test Bone Right"), ad229Blocks()[3].name);
        break;
    default:
        emit finished();
        break;
    }
}

} // namespace zentora
