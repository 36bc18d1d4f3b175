#include "gui/transfer/get_ad229_window.h"

#include "core/transfer/serial_port_link.h"
#include "gui/transfer/status_lamp.h"
#include "gui/transfer/transfer_widgets.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace zentora::gui {

namespace {

const QColor kGreen(0, 192, 0);

SerialLink* ownLink(SerialLink* given, const TransferSettings& settings) {
    if (given)
        return given;
    auto* link = new SerialPortLink;
    link->setTracePath(traceFilePath(settings, ProtocolFamily::Ad229));
    return link;
}

} // namespace

TFrmGetAD229::TFrmGetAD229(const TransferSettings& settings, ThresholdSet& thresholds,
                           QWidget* parent, SerialLink* link)
    : QDialog(parent), settings_(settings), link_(ownLink(link, settings)), protocol_(thresholds) {
    link_->setParent(this);
    setObjectName(QStringLiteral("FrmGetAD229"));
    setWindowTitle(QStringLiteral("Transfer from ") + settings.currentAudio);
    protocol_.setBytePause(clampTicks(settings.ticks) * kTickMs);
    buildLayout();

    connect(link_, &SerialLink::bytesArrived, &protocol_, &Ad229Protocol::feed);
    connect(link_, &SerialLink::bytesArrived, receiving_, &StatusLamp::flash);
    connect(link_, &SerialLink::bytesSent, sending_, &StatusLamp::flash);
    connect(link_, &SerialLink::clearToSendChanged, ready_, &StatusLamp::setOn);
    connect(link_, &SerialLink::failed, this, &TFrmGetAD229::portFailed);
    connect(&protocol_, &Ad229Protocol::sendRequested, link_, &SerialLink::write);
    connect(&protocol_, &Ad229Protocol::logLine, this, &TFrmGetAD229::addLog);
    connect(&protocol_, &Ad229Protocol::dataError, this, &TFrmGetAD229::dataError);
    connect(&protocol_, &Ad229Protocol::finished, this, &QDialog::accept);
}

TFrmGetAD229::~TFrmGetAD229() {
    protocol_.stop();
    link_->close();
}

bool TFrmGetAD229::isPortOpen() const {
    return link_->isOpen();
}

QString TFrmGetAD229::portProblem() const {
    return portStatus_->text();
}

void TFrmGetAD229::buildLayout() {
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(
        QStringLiteral("Transfer automatic test data from ") + settings_.currentAudio, this);
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    headingFont.setPointSize(headingFont.pointSize() + 2);
    heading->setFont(headingFont);
    layout->addWidget(heading);
    layout->addWidget(
        new QLabel(QStringLiteral("- Test the subject in Manual or Automatic mode."), this));
    layout->addWidget(
        new QLabel(QStringLiteral("- When the test is completed,  press the Start button "), this));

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

    portStatus_ = new QLabel(this);
    portStatus_->setObjectName(QStringLiteral("lblPortStatus"));
    portStatus_->setStyleSheet(QStringLiteral("color: #c00000;"));
    layout->addWidget(portStatus_);

    log_ = new QPlainTextEdit(this);
    log_->setObjectName(QStringLiteral("memoLog"));
    log_->setReadOnly(true);
    layout->addWidget(log_);

    start_ = new QPushButton(QStringLiteral("&Start"), this);
    start_->setObjectName(QStringLiteral("BtnStart"));
    cancel_ = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel_->setObjectName(QStringLiteral("BtnCancel"));
    start_->setEnabled(false);
    connect(start_, &QPushButton::clicked, this, &TFrmGetAD229::BtnStartClick);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(start_);
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);
}

void TFrmGetAD229::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!activated_) {
        activated_ = true;
        QTimer::singleShot(0, this, &TFrmGetAD229::openPort);
    }
}

void TFrmGetAD229::openPort() {
    const SerialPortSettings port = portSettingsFor(settings_);
    if (!link_->open(port)) {
        QApplication::beep();
        reportProblem(QStringLiteral("Com Port selection error"),
                      QStringLiteral("Com Port selection error\nThis port does not exist.\n") +
                          port.device + QStringLiteral(": ") + link_->errorString());
        return;
    }
    ready_->setOn(link_->clearToSend());
    start_->setEnabled(true);
    start_->setFocus();
}

void TFrmGetAD229::BtnStartClick() {
    protocol_.start();
}

void TFrmGetAD229::done(int result) {
    protocol_.stop();
    link_->close();
    QDialog::done(result);
}

void TFrmGetAD229::portFailed(const QString& message) {
    protocol_.stop();
    start_->setEnabled(false);
    addLog(QStringLiteral("Port error: ") + message);
    reportProblem(QStringLiteral("Serial port error"),
                  QStringLiteral("The connection to the audiometer was lost.\n") + message +
                      QStringLiteral("\nThe thresholds received so far are kept."));
}

void TFrmGetAD229::dataError() {
    QApplication::beep();
    problemBox_ = showProblem(this, problemBox_, windowTitle(), QStringLiteral("Data Error!"));
}

void TFrmGetAD229::reportProblem(const QString& title, const QString& text) {
    portStatus_->setText(
        text.section(QLatin1Char('\n'), 0, 1).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    problemBox_ = showProblem(this, problemBox_, title, text);
}

void TFrmGetAD229::addLog(const QString& line) {
    log_->appendPlainText(line);
}

} // namespace zentora::gui
