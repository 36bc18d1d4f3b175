#pragma once

#include "core/audiometry/threshold_set.h"
#include "core/transfer/serial_ports.h"
#include "core/transfer/xeta_protocol.h"

#include <QDialog>

#include <array>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QMessageBox;

namespace zentora {
class SerialLink;
}

namespace zentora::gui {

class StatusLamp;

// Follows a Madsen Xeta or Danplex 300a while the tester runs the test on the audiometer and
// writes each response straight into the threshold set. The handshake waits on the event loop,
// so the window stays usable; "Save" ends it at any time.
class TFrmGetXeta : public QDialog {
    Q_OBJECT
public:
    // The window opens its own serial port unless a link is given (it then takes ownership).
    TFrmGetXeta(const TransferSettings& settings, ThresholdSet& thresholds,
                QWidget* parent = nullptr, SerialLink* link = nullptr);
    ~TFrmGetXeta() override;

    XetaProtocol& protocol() { return protocol_; }
    bool isPortOpen() const;
    QString portProblem() const;

    static QString headingFor(const QString& code);

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void buildLayout();
    void FormActivate();
    void BtnSaveClick();
    void portFailed(const QString& message);
    void reportPortProblem(const QString& title, const QString& text);
    void refresh();
    void showStored(Conduction conduction, int slot);
    void addLog(const QString& line);

    TransferSettings settings_;
    SerialLink* link_;
    XetaProtocol protocol_;
    bool activated_ = false;

    QLabel* heading_ = nullptr;
    QLabel* version_ = nullptr;
    QLabel* readiness_ = nullptr;
    QLabel* portStatus_ = nullptr;
    StatusLamp* receiving_ = nullptr;
    StatusLamp* error_ = nullptr;
    StatusLamp* ready_ = nullptr;
    std::array<StatusLamp*, kEarFrequencyCount> frequencyLamps_{};
    StatusLamp* airLeft_ = nullptr;
    StatusLamp* airRight_ = nullptr;
    StatusLamp* boneLeft_ = nullptr;
    StatusLamp* boneRight_ = nullptr;
    std::array<QLabel*, kSlotCount> airLabels_{};
    std::array<QLabel*, kSlotCount> boneLabels_{};
    QPlainTextEdit* log_ = nullptr;
    QPushButton* save_ = nullptr;
    QMessageBox* problemBox_ = nullptr;
};

} // namespace zentora::gui
