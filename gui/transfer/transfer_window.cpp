/*
 * Gives both protocol windows one serial link that lives as long as the window, opens it once
 * after the first show, and sends every port problem down one path. A failed open or a lost link
 * first calls the subclass hook portProblemShown. It then writes the first two lines of the
 * message to the red status line, if addPortStatus was called, and replaces any earlier problem
 * box. Closing through done stops the protocol before the port closes.
 */
#include "gui/transfer/transfer_window.h"

#include "core/transfer/serial_port_link.h"
#include "gui/transfer/transfer_widgets.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace zentora::gui {

namespace {

// Only a link made here gets the family's trace file; a given link is used as it was configured.
SerialLink* ownLink(SerialLink* given, const TransferSettings& settings, ProtocolFamily family) {
    if (given)
        return given;
    auto* link = new SerialPortLink;
    link->setTracePath(traceFilePath(settings, family));
    return link;
}

// The first two lines of a message, as one status line.
QString statusLine(const QString& text) {
    return text.section(QLatin1Char('\n'), 0, 1).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

} // namespace

TransferWindow::TransferWindow(const TransferSettings& settings, ProtocolFamily family,
                               SerialLink* link, QWidget* parent)
    : QDialog(parent), settings_(settings), link_(ownLink(link, settings, family)) {
    // With the window as parent, Qt deletes the link with the window, whether it was given or made
    // here.
    link_->setParent(this);
    setWindowTitle(QStringLiteral("Transfer from ") + settings.currentAudio);
    connect(link_, &SerialLink::failed, this, &TransferWindow::linkFailed);
}

TransferWindow::~TransferWindow() {
    // This runs before Qt deletes the child link, so the port is closed first.
    link_->close();
}

bool TransferWindow::isPortOpen() const {
    return link_->isOpen();
}

QString TransferWindow::portProblem() const {
    return portStatus_ ? portStatus_->text() : QString();
}

void TransferWindow::addHeading(QVBoxLayout* layout, const QString& heading,
                                const QStringList& instructions) {
    auto* label = new QLabel(heading, this);
    label->setObjectName(QStringLiteral("lblHeading"));
    QFont font = label->font();
    font.setBold(true);
    font.setPointSize(font.pointSize() + 2);
    label->setFont(font);
    layout->addWidget(label);
    for (const QString& line : instructions)
        layout->addWidget(new QLabel(line, this));
}

void TransferWindow::addPortStatus(QVBoxLayout* layout) {
    portStatus_ = new QLabel(this);
    portStatus_->setObjectName(QStringLiteral("lblPortStatus"));
    portStatus_->setStyleSheet(QStringLiteral("color: #c00000;"));
    layout->addWidget(portStatus_);
}

void TransferWindow::addLogBox(QVBoxLayout* layout, bool visible) {
    log_ = new QPlainTextEdit(this);
    log_->setObjectName(QStringLiteral("memoLog"));
    log_->setReadOnly(true);
    log_->setVisible(visible);
    layout->addWidget(log_);
}

void TransferWindow::addLog(const QString& line) {
    // Does nothing until addLogBox has run, so subclasses may log whether or not they show a log
    // box.
    if (log_)
        log_->appendPlainText(line);
}

void TransferWindow::showMessage(const QString& title, const QString& text) {
    // The earlier box is passed in so showProblem can handle it instead of stacking boxes; the box
    // it returns is kept for the next call.
    problemBox_ = showProblem(this, problemBox_, title, text);
}

void TransferWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The flag lets only the first show open the port; hiding the window and showing it again does
    // not reopen it.
    if (!activated_) {
        activated_ = true;
        // After the window is on screen, so a port problem is reported over it.
        QTimer::singleShot(0, this, &TransferWindow::openPort);
    }
}

void TransferWindow::openPort() {
    const SerialPortSettings port = portSettingsFor(settings_);
    // On failure portOpened never runs, so the protocol cannot start on a closed port.
    if (!link_->open(port)) {
        QApplication::beep();
        reportPortProblem(QStringLiteral("Com Port selection error"),
                          QStringLiteral("Com Port selection error\nThis port does not exist.\n") +
                              port.device + QStringLiteral(": ") + link_->errorString());
        return;
    }
    portOpened(port);
}

void TransferWindow::done(int result) {
    // accept() and reject() both end in done(), so every way of closing stops the protocol before
    // its port closes under it.
    stopProtocol();
    link_->close();
    QDialog::done(result);
}

void TransferWindow::linkFailed(const QString& message) {
    // The protocol stops before the report, so nothing keeps using the lost port while the message
    // shows.
    stopProtocol();
    addLog(QStringLiteral("Port error: ") + message);
    reportPortProblem(QStringLiteral("Serial port error"),
                      QStringLiteral("The connection to the audiometer was lost.\n") + message +
                          QStringLiteral("\nThe thresholds received so far are kept."));
}

void TransferWindow::reportPortProblem(const QString& title, const QString& text) {
    portProblemShown();
    if (portStatus_)
        portStatus_->setText(statusLine(text));
    showMessage(title, text);
}

} // namespace zentora::gui
