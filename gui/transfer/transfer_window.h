#pragma once

#include "core/transfer/serial_ports.h"

#include <QDialog>
#include <QStringList>

class QLabel;
class QMessageBox;
class QPlainTextEdit;
class QVBoxLayout;

namespace zentora {
class SerialLink;
}

namespace zentora::gui {

// What the two protocol windows share: the serial link they own, opening it once the window is
// on screen, the heading, the log box, and how port problems are shown (a red status line and a
// message box that leaves the window usable, so Save or Cancel always work).
class TransferWindow : public QDialog {
    Q_OBJECT
public:
    ~TransferWindow() override;

    bool isPortOpen() const;
    // The status line of the last port problem; empty when there was none.
    QString portProblem() const;

protected:
    // The window opens its own serial port (with the family's trace file) unless a link is
    // given; it owns the link either way.
    TransferWindow(const TransferSettings& settings, ProtocolFamily family, SerialLink* link,
                   QWidget* parent);

    const TransferSettings& transferSettings() const { return settings_; }
    SerialLink& link() const { return *link_; }

    void addHeading(QVBoxLayout* layout, const QString& heading, const QStringList& instructions);
    void addPortStatus(QVBoxLayout* layout);
    void addLogBox(QVBoxLayout* layout, bool visible);
    void addLog(const QString& line);
    // A message the user dismisses while the window keeps working.
    void showMessage(const QString& title, const QString& text);

    // The port is open: the protocol may begin.
    virtual void portOpened(const SerialPortSettings& port) = 0;
    // Ends the protocol: the window closes or the port was lost.
    virtual void stopProtocol() = 0;
    // The port could not be opened or was lost, before the message shows.
    virtual void portProblemShown() {}

    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void openPort();
    void linkFailed(const QString& message);
    void reportPortProblem(const QString& title, const QString& text);

    TransferSettings settings_;
    SerialLink* link_;
    bool activated_ = false;
    QLabel* portStatus_ = nullptr;
    QPlainTextEdit* log_ = nullptr;
    QMessageBox* problemBox_ = nullptr;
};

} // namespace zentora::gui
