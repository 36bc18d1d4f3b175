#pragma once

#include "core/audiometry/threshold_set.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <array>

namespace zentora {

// A threshold shown in one of the window's result labels.
struct ResultLabel {
    QString text;
    bool bold = false; // masked
};

// The Xeta / Danplex 300a protocol: the audiometer reports its state in ASCII messages ended
// by ";", and every response of the subject after a presentation becomes a threshold in the
// threshold set. Fed with received bytes; what it sends comes out of sendRequested().
class XetaProtocol : public QObject {
    Q_OBJECT
public:
    enum class Stage { Idle, WaitingFirstReply, WaitingReady, Following, Closing };

    explicit XetaProtocol(ThresholdSet& thresholds, QObject* parent = nullptr);

    // Starts the handshake: asks for the serial number, then verbose reporting, then status.
    void start();
    // "Save": ends any handshake wait; nothing more is sent.
    void requestClose();
    void feed(const QByteArray& bytes);

    Stage stage() const { return stage_; }
    int handshake() const { return handshake_; }
    bool readyLamp() const { return readyLamp_; }
    QString readinessText() const { return readinessText_; }
    QString versionText() const { return version_; }
    QString frequency() const { return frequency_; }
    // Position 0..10 of the lit frequency lamp, -1 when none is lit.
    int litFrequency() const { return litFrequency_; }
    QChar mode() const { return mode_; }
    QChar ear() const { return ear_; }
    QString levels(int channel) const { return channel == 1 ? level1_ : level2_; }
    QChar transducer(int channel) const { return channel == 1 ? transducer1_ : transducer2_; }
    QString interrupterState() const { return interrupter_; }
    bool maskRight() const { return maskRight_; }
    bool maskLeft() const { return maskLeft_; }
    bool presentationSeen() const { return presentationSeen_; }
    bool responseSeen() const { return responseSeen_; }
    const std::array<ResultLabel, kSlotCount>& airResults() const { return airResults_; }
    const std::array<ResultLabel, kSlotCount>& boneResults() const { return boneResults_; }
    // Text collected since the last ";".
    QString pending() const { return pending_; }

    static const QString kReadyText;
    static const QString kConnectedText;

signals:
    void sendRequested(const QByteArray& bytes);
    void logLine(const QString& line);
    void stateChanged();
    void thresholdStored(zentora::Conduction conduction, int slot);

private:
    void handleMessage(const QString& message);
    void handleKeywords(const QString& message);
    void advanceHandshake();
    void send(const char* command);
    void takeFrequency(const QString& argument);
    void takeLevels(const QString& argument);
    void takeTransducers(const QString& message, qsizetype at);
    void takeInterrupter(const QString& state);
    void deriveEar();
    void storeThreshold();
    QString slotTextOfLevel(const QString& level) const;

    ThresholdSet& thresholds_;
    Stage stage_ = Stage::Idle;
    QString pending_;
    int handshake_ = 0;
    bool readyLamp_ = false;
    QString readinessText_;
    QString version_;
    QString frequency_;
    int litFrequency_ = -1;
    QString level1_;
    QString level2_;
    QChar transducer1_;
    QChar transducer2_;
    QChar mode_ = QLatin1Char('A');
    QChar ear_;
    QString interrupter_;
    bool maskRight_ = false;
    bool maskLeft_ = false;
    bool presentationSeen_ = false;
    bool responseSeen_ = false;
    std::array<ResultLabel, kSlotCount> airResults_;
    std::array<ResultLabel, kSlotCount> boneResults_;
};

} // namespace zentora
