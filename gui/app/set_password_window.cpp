/*
 * Runs the two-step entry of a master or user password. The constructor lays out both rows but
 * hides the second until Enter is pressed in the first box. Enter in the second box compares the
 * two texts, and only a match hands the text to SetPassword and sets done_. Until then reject and
 * closeEvent both refuse, so Escape and the window's close do nothing, and the only way out is a
 * matching pair.
 */
#include "gui/app/set_password_window.h"

#include "gui/app/widget_prompter.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace zentora::gui {

TFrmGetPass::TFrmGetPass(PasswordKind kind, Settings& settings, Prompter& prompter, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), kind_(kind),
      settings_(settings), prompter_(prompter) {
    setObjectName(QStringLiteral("FrmGetPass"));
    const QString caption = kind == PasswordKind::Master ? QStringLiteral("    Set Master password")
                                                         : QStringLiteral("    Set User password");
    setWindowTitle(caption);
    setModal(true);
    auto* grid = new QGridLayout(this);
    auto* heading = new QLabel(caption, this);
    heading->setObjectName(QStringLiteral("LblHeading"));
    first_ = new QLineEdit(this);
    first_->setObjectName(QStringLiteral("EdtFirst"));
    second_ = new QLineEdit(this);
    second_->setObjectName(QStringLiteral("EdtSecond"));
    MakePasswordBox(first_, kPasswordLength, true);
    MakePasswordBox(second_, kPasswordLength, true);
    reEnter_ = new QLabel(QStringLiteral("Re-Enter"), this);
    secondHint_ = new QLabel(QStringLiteral("Press Enter"), this);
    grid->addWidget(heading, 0, 0, 1, 2);
    grid->addWidget(first_, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Press Enter"), this), 1, 1);
    grid->addWidget(reEnter_, 2, 0, 1, 2);
    grid->addWidget(second_, 3, 0);
    grid->addWidget(secondHint_, 3, 1);
    // The re-enter row stays hidden until firstEntered shows it; firstEntered does not check the
    // first box, so an empty entry also moves on.
    for (QWidget* w : {static_cast<QWidget*>(second_), static_cast<QWidget*>(reEnter_),
                       static_cast<QWidget*>(secondHint_)})
        w->hide();
    connect(first_, &QLineEdit::returnPressed, this, &TFrmGetPass::firstEntered);
    connect(second_, &QLineEdit::returnPressed, this, &TFrmGetPass::secondEntered);
    first_->setFocus();
}

void TFrmGetPass::firstEntered() {
    for (QWidget* w : {static_cast<QWidget*>(second_), static_cast<QWidget*>(reEnter_),
                       static_cast<QWidget*>(secondHint_)})
        w->show();
    second_->setFocus();
}

void TFrmGetPass::secondEntered() {
    // On a mismatch both boxes are cleared and focus returns to the first one. The second row
    // stays visible, so the next Enter in the first box only moves focus again.
    if (first_->text() != second_->text()) {
        prompter_.beep();
        prompter_.error(QStringLiteral("Passwords do not match"));
        first_->clear();
        second_->clear();
        first_->setFocus();
        return;
    }
    // Two empty entries also count as a match and are passed on as they are.
    SetPassword(settings_, kind_, first_->text());
    done_ = true;
    accept();
}

void TFrmGetPass::reject() {
    if (done_)
        QDialog::reject();
}

void TFrmGetPass::closeEvent(QCloseEvent* event) {
    if (done_)
        event->accept();
    else
        event->ignore();
}

} // namespace zentora::gui
