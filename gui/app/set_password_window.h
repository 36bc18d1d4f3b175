#pragma once

#include "core/app/passwords.h"

#include <QDialog>

class QLabel;
class QLineEdit;

namespace zentora::gui {

// Sets the master or user password: typed twice, stored (as a hash) only when both entries
// match. The window cannot be closed before that.
class TFrmGetPass : public QDialog {
    Q_OBJECT
public:
    // kind Master or User, as `LookupCaller` "M" or "U" asks.
    TFrmGetPass(PasswordKind kind, Settings& settings, Prompter& prompter,
                QWidget* parent = nullptr);

    QLineEdit* firstBox() const { return first_; }
    QLineEdit* secondBox() const { return second_; }
    bool isSet() const { return done_; }

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void firstEntered();
    void secondEntered();

    PasswordKind kind_;
    Settings& settings_;
    Prompter& prompter_;
    QLineEdit* first_;
    QLineEdit* second_;
    QLabel* reEnter_;
    QLabel* secondHint_;
    bool done_ = false;
};

} // namespace zentora::gui
