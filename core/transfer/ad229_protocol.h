#pragma once

#include "core/audiometry/threshold_set.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <optional>

namespace zentora {

// One block of a finished test as the AS216/AD229 reports it.
struct Ad229Block {
    QString name; // "GTLP00" ...
    Conduction conduction;
    Ear ear;
};
const std::array<Ad229Block, 4>& ad229Blocks(); // air left, air right, bone left, bone right

// The 17-byte request for a block.
QByteArray ad229RequestFrame(const QString& blockName);

// A reply decoded: the block it names and the slot text of each frequency marker it holds.
struct Ad229Reply {
    std::optional<Ad229Block> block;
    std::array<std::optional<QString>, kEarFrequencyCount> values;
};
Ad229Reply decodeAd229Reply(const QString& text);

// The AS216 / AD229 protocol: asks for the four blocks of a finished test in turn and stores
// each reply's thresholds. Request bytes go out one at a time with a pause after each, driven
// by a timer so the caller's event loop keeps running.
class Ad229Protocol : public QObject {
    Q_OBJECT
public:
    explicit Ad229Protocol(ThresholdSet& thresholds, QObject* parent = nullptr);

    // The pause after each sent byte, and the wait between a reply and the next request.
    void setBytePause(int milliseconds) { bytePauseMs_ = milliseconds; }
    void setBlockPause(int milliseconds) { blockTimer_.setInterval(milliseconds); }
    int bytePause() const { return bytePauseMs_; }

    // "&Start": asks for air left; pressed again it asks again without restarting the order.
    void start();
    // "&Cancel" or the port gone: nothing more is sent.
    void stop();
    void feed(const QByteArray& bytes);

    // The block the one-second timer asks for next: 'L', 'R', 'B', then 'E' (done).
    QChar nextBlock() const { return next_; }
    QString collected() const { return collected_; }
    bool isSending() const { return !outgoing_.isEmpty() || byteTimer_.isActive(); }
    bool isWaitingToAskNext() const { return blockTimer_.isActive(); }

signals:
    void sendRequested(const QByteArray& bytes);
    void logLine(const QString& line);
    void dataError();
    void finished();
    void thresholdStored(zentora::Conduction conduction, int slot);

private:
    void request(const QString& logText, const QString& blockName);
    void sendNextByte();
    void replyComplete();
    void askNext();

    ThresholdSet& thresholds_;
    QTimer byteTimer_;
    QTimer blockTimer_;
    int bytePauseMs_ = 55;
    QByteArray outgoing_;
    QString collected_;
    QChar next_ = QLatin1Char('L');
    bool stopped_ = false;
};

} // namespace zentora
