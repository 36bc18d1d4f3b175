#pragma once

#include <QColor>
#include <QLabel>

namespace zentora::gui {

// A round light with a caption beside it, as the transfer windows show port and audiometer
// state. Off is grey.
class StatusLamp : public QWidget {
    Q_OBJECT
public:
    StatusLamp(const QString& caption, QColor onColour, QWidget* parent = nullptr);

    bool isOn() const { return on_; }
    void setOn(bool on);
    // Lights briefly, for traffic.
    void flash();
    QString caption() const { return caption_->text(); }
    void setCaption(const QString& text) { caption_->setText(text); }

private:
    void paintLight();

    QLabel* light_;
    QLabel* caption_;
    QColor onColour_;
    bool on_ = false;
};

} // namespace zentora::gui
