#pragma once

#include "core/audiometry/threshold_set.h"
#include "core/transfer/ad229_protocol.h"
#include "gui/transfer/transfer_window.h"

class QPushButton;

namespace zentora::gui {

class StatusLamp;

// Fetches a finished test from an AS216 or AD229: "&Start" asks for the four blocks in turn,
// each reply goes into the threshold set, and the window closes itself after the last one.
class TFrmGetAD229 : public TransferWindow {
    Q_OBJECT
public:
    // The window opens its own serial port unless a link is given (it then takes ownership).
    TFrmGetAD229(const TransferSettings& settings, ThresholdSet& thresholds,
                 QWidget* parent = nullptr, SerialLink* link = nullptr);
    ~TFrmGetAD229() override;

    Ad229Protocol& protocol() { return protocol_; }

private:
    void buildLayout();
    void portOpened(const SerialPortSettings& port) override;
    void stopProtocol() override;
    void portProblemShown() override;
    void BtnStartClick();
    void dataError();

    Ad229Protocol protocol_;

    StatusLamp* receiving_ = nullptr;
    StatusLamp* sending_ = nullptr;
    StatusLamp* ready_ = nullptr;
    QPushButton* start_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

} // namespace zentora::gui
