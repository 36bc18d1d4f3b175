#pragma once

#include "core/audiometry/threshold_set.h"
#include "core/transfer/ad229_protocol.h"
#include "core/transfer/serial_ports.h"

#include <QDialog>

class QLabel;
class QMessageBox;
class QPlainTextEdit;
class QPushButton;

namespace zentora {
class SerialLink;
}

namespace zentora::gui {

class StatusLamp;

// Fetches a finished test from an AS216 or AD229: "&Start" asks for the four blocks in turn,
// each reply goes into the threshold set, and the window closes itself after the last one.
class TFrmGetAD229 : public QDialog {
    Q_OBJECT
public:
    // The window opens its own serial port unless a link is given (it then takes ownership).
    TFrmGetAD229(const TransferSettings& settings, ThresholdSet& thresholds,
                 QWidget* parent = nullptr, SerialLink* link = nullptr);
    ~TFrmGetAD229() override;

    Ad229Protocol& protocol() { return protocol_; }
    bool isPortOpen() const;
    QString portProblem() const;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void buildLayout();
    void openPort();
    void BtnStartClick();
    void portFailed(const QString& message);
    void dataError();
    void reportProblem(const QString& title, const QString& text);
    void addLog(const QString& line);

    TransferSettings settings_;
    SerialLink* link_;
    Ad229Protocol protocol_;
    bool activated_ = false;

    StatusLamp* receiving_ = nullptr;
    StatusLamp* sending_ = nullptr;
    StatusLamp* ready_ = nullptr;
    QLabel* portStatus_ = nullptr;
    QPlainTextEdit* log_ = nullptr;
    QPushButton* start_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QMessageBox* problemBox_ = nullptr;
};

} // namespace zentora::gui
