/*
 * Receives audiometer test data over a serial link. Bytes that arrive on the link feed the
 * Ad229Protocol, and the protocol's send requests are written back to the link. Three lamps show
 * receiving, sending and the clear-to-send line. Start stays disabled until portOpened() and is
 * disabled again by portProblemShown(). The protocol's finished signal accepts the dialog, Cancel
 * rejects it, and the destructor stops the protocol.
 */
#include "gui/transfer/get_ad229_window.h"

#include "core/transfer/serial_link.h"
#include "gui/transfer/status_lamp.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace zentora::gui {

namespace {

const QColor kGreen(0, 192, 0);

} // namespace

TFrmGetAD229::TFrmGetAD229(const TransferSettings& settings, ThresholdSet& thresholds,
                           QWidget* parent, SerialLink* link)
    : TransferWindow(settings, ProtocolFamily::Ad229, link, parent), protocol_(thresholds) {
    setObjectName(QStringLiteral("FrmGetAD229"));
    // The pause between bytes is the clamped tick count times kTickMs. For example, 3 ticks after
    // clamping gives 3 * kTickMs milliseconds.
    protocol_.setBytePause(clampTicks(settings.ticks) * kTickMs);
    buildLayout();

    SerialLink& port = this->link();
    connect(&port, &SerialLink::bytesArrived, &protocol_, &Ad229Protocol::feed);
    connect(&port, &SerialLink::bytesArrived, receiving_, &StatusLamp::flash);
    connect(&port, &SerialLink::bytesSent, sending_, &StatusLamp::flash);
    connect(&port, &SerialLink::clearToSendChanged, ready_, &StatusLamp::setOn);
    connect(&protocol_, &Ad229Protocol::sendRequested, &port, &SerialLink::write);
    connect(&protocol_, &Ad229Protocol::logLine, this, &TFrmGetAD229::addLog);
    connect(&protocol_, &Ad229Protocol::dataError, this, &TFrmGetAD229::dataError);
    // Completing the transfer closes the window as accepted, which Cancel's reject does not.
    connect(&protocol_, &Ad229Protocol::finished, this, &QDialog::accept);
}

TFrmGetAD229::~TFrmGetAD229() {
    // Stops the protocol before the window and its link go away.
    protocol_.stop();
}

void TFrmGetAD229::buildLayout() {
    auto* layout = new QVBoxLayout(this);
    addHeading(layout,
               QStringLiteral("Transfer automatic test data from ") +
                   transferSettings().currentAudio,
               {QStringLiteral("- Test the subject in Manual or Automatic mode."),
                QStringLiteral("- When the test is completed,  press the Start button ")});

    auto* lights = new QHBoxLayout;
    receiving_ = new StatusLamp(QStringLiteral("Receiving"), kGreen, this);
    sending_ = new StatusLamp(QStringLiteral("Sending"), kGreen, this);
    ready_ = new StatusLamp(QStringLiteral("Audiometer ready"), kGreen, this);
    receiving_->setObjectName(QStringLiteral("lampReceiving"));
    sending_->setObjectName(QStringLiteral("lampSending"));
    ready_->setObjectName(QStringLiteral("lampReady"));
    lights->addWidget(receiving_);
    lights->addWidget(sending_);
    lights->addWidget(ready_);
    layout->addLayout(lights);

    addPortStatus(layout);
    addLogBox(layout, true);

    start_ = new QPushButton(QStringLiteral("&Start"), this);
    start_->setObjectName(QStringLiteral("BtnStart"));
    cancel_ = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel_->setObjectName(QStringLiteral("BtnCancel"));
    start_->setEnabled(false); // until the port is open
    connect(start_, &QPushButton::clicked, this, &TFrmGetAD229::BtnStartClick);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(start_);
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);
}

void TFrmGetAD229::portOpened(const SerialPortSettings&) {
    // clearToSendChanged reports only later changes, so the ready lamp takes its first state from
    // the line as the port opens.
    ready_->setOn(link().clearToSend());
    start_->setEnabled(true);
    start_->setFocus();
}

void TFrmGetAD229::BtnStartClick() {
    protocol_.start();
}

void TFrmGetAD229::stopProtocol() {
    protocol_.stop();
}

void TFrmGetAD229::portProblemShown() {
    start_->setEnabled(false);
}

void TFrmGetAD229::dataError() {
    // A data error beeps and shows a message, and leaves the window open.
    QApplication::beep();
    showMessage(windowTitle(), QStringLiteral("Data Error!"));
}

} // namespace zentora::gui
