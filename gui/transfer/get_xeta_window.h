#pragma once

#include "core/audiometry/threshold_set.h"
#include "core/transfer/xeta_protocol.h"
#include "gui/transfer/transfer_window.h"

#include <array>

class QLabel;
class QPushButton;

namespace zentora::gui {

class StatusLamp;

// Follows a Madsen Xeta or Danplex 300a while the tester runs the test on the audiometer and
// writes each response straight into the threshold set. The handshake waits on the event loop,
// so the window stays usable; "Save" ends it at any time.
class TFrmGetXeta : public TransferWindow {
    Q_OBJECT
public:
    // The window opens its own serial port unless a link is given (it then takes ownership).
    TFrmGetXeta(const TransferSettings& settings, ThresholdSet& thresholds,
                QWidget* parent = nullptr, SerialLink* link = nullptr);
    ~TFrmGetXeta() override;

    XetaProtocol& protocol() { return protocol_; }

    static QString headingFor(const QString& code);

private:
    void buildLayout();
    void portOpened(const SerialPortSettings& port) override;
    void stopProtocol() override;
    void portProblemShown() override;
    void BtnSaveClick();
    void refresh();
    void showStored(Conduction conduction, int slot);

    XetaProtocol protocol_;

    QLabel* version_ = nullptr;
    QLabel* readiness_ = nullptr;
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
    QPushButton* save_ = nullptr;
};

} // namespace zentora::gui
