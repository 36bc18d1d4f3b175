/*
 * Runs a date box built from a line edit and a calendar button, and keeps the last accepted date
 * in date_ apart from the typed text. Each user edit recolours the text. Leaving the box, or
 * calling commitTyping(), reads the text with ReadDateText in format_; when it reads as a date,
 * setDate moves it into date_, and setDate is the only place that emits dateChanged. The event
 * filter on the edit clears a whole date at the first printable key of a typing run.
 * CheckDateBoxes stops a run at the first shown box whose text is no date.
 */
#include "gui/data/date_field.h"

#include "core/app/clock.h"
#include "core/app/prompter.h"
#include "core/clients/browse_rules.h"
#include "core/clients/date_text.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QWidgetAction>

namespace zentora::gui {

DateField::DateField(QWidget* parent)
    : QWidget(parent), edit_(new QLineEdit(this)), button_(new QToolButton(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addWidget(edit_, 1);
    layout->addWidget(button_);
    // Ten characters hold a "dd/MM/yyyy" date exactly, and the event filter treats a box at this
    // length as full.
    edit_->setMaxLength(10);
    // A whole date shows at any font size, with room for the frame.
    edit_->setMinimumWidth(edit_->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) +
                           12);
    button_->setText(QStringLiteral("..."));
    // Without focus the button is skipped by Tab, and setFocusProxy passes the field's own focus
    // on to the edit.
    button_->setFocusPolicy(Qt::NoFocus);
    button_->setToolTip(QStringLiteral("Pick a date"));
    setFocusProxy(edit_);
    edit_->installEventFilter(this);
    connect(edit_, &QLineEdit::editingFinished, this, &DateField::finishTyping);
    // textEdited fires only on user edits, so the colour follows each keystroke while setDate
    // recolours for itself.
    connect(edit_, &QLineEdit::textEdited, this, &DateField::markValidity);
    connect(button_, &QToolButton::clicked, this, &DateField::showCalendar);
}

void DateField::setDisplayFormat(const QString& format) {
    format_ = format;
    // Re-renders the held date in the new format; the date itself does not change, so no signal is
    // emitted.
    setDate(date_);
}

QDate DateField::date() const {
    const QString t = edit_->text().trimmed();
    if (t.isEmpty())
        return {};
    const QDate typed = ReadDateText(t, format_);
    // Unreadable text falls back to the last accepted date, e.g. "31/02" gives back date_, not an
    // empty date.
    return typed.isValid() ? typed : date_;
}

void DateField::setDate(const QDate& date) {
    const QDate d = date.isValid() ? date : QDate();
    edit_->setText(d.isValid() ? d.toString(format_) : QString());
    // setText does not fire textEdited, so the colour for the new text is set here.
    markValidity();
    // Only a real change emits, so setting the same date again, or setDisplayFormat, rewrites the
    // text silently.
    if (d != date_) {
        date_ = d;
        emit dateChanged(date_);
    }
}

QString DateField::text() const {
    return edit_->text();
}

bool DateField::hasValidText() const {
    const QString t = edit_->text().trimmed();
    return t.isEmpty() || ReadDateText(t, format_).isValid();
}

void DateField::setReadOnly(bool readOnly) {
    edit_->setReadOnly(readOnly);
    button_->setEnabled(!readOnly);
}

void DateField::finishTyping() {
    commitTyping();
}

bool DateField::commitTyping() {
    const QString t = edit_->text().trimmed();
    // An emptied box is a cleared date, which counts as success.
    if (t.isEmpty()) {
        setDate(QDate());
        return true;
    }
    const QDate d = ReadDateText(t, format_);
    // Unreadable text leaves date_ as it was and stays in the box shown red, and the caller gets
    // false.
    if (d.isValid())
        setDate(d);
    markValidity();
    return d.isValid();
}

bool DateField::eventFilter(QObject* watched, QEvent* event) {
    if (watched != edit_)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    // Entering the box by focus or by a click starts a new typing run.
    case QEvent::FocusIn:
    case QEvent::MouseButtonPress:
        freshTyping_ = true;
        break;
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString typed = key->text();
        // Shift still counts as plain, so capitals and symbols typed with it take part in the run.
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (plain && typed.size() == 1 && typed.front().isPrint()) {
            // A full box would drop the keys, and keys typed into the middle of a date make
            // no date: the first key of a run over a whole date starts the date anew.
            const QString t = edit_->text();
            // Example: the box holds "05/03/2024", the user tabs in and types 1; the text reads as
            // a date, so it is cleared and the box shows "1". A selection is left alone because
            // the typed key replaces it.
            if (freshTyping_ && !edit_->isReadOnly() && !edit_->hasSelectedText() &&
                (t.size() >= edit_->maxLength() || ReadDateText(t, format_).isValid()))
                edit_->clear();
            freshTyping_ = false;
        } else if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete) {
            // Deleting keys end the run, so the next key edits the text in place; arrows and other
            // unprintable keys leave the run open.
            freshTyping_ = false;
        }
        break;
    }
    default:
        break;
    }
    // The event is passed on, so the key is still typed into the edit after any clearing.
    return QWidget::eventFilter(watched, event);
}

void DateField::markValidity() {
    QPalette pal = edit_->palette();
    pal.setColor(QPalette::Text,
                 hasValidText() ? palette().color(QPalette::Text) : QColor(Qt::red));
    edit_->setPalette(pal);
}

bool CheckDateBoxes(const QList<DateField*>& boxes, Prompter& prompter) {
    for (DateField* box : boxes) {
        // Boxes hidden in their window are skipped, so a page that is not shown cannot block the
        // run.
        if (!box->isVisibleTo(box->window()) || box->hasValidText())
            continue;
        prompter.beep();
        prompter.warn(DateEntryErrorMessage() + u'\n' +
                      QStringLiteral("\"%1\" is not a date").arg(box->text().trimmed()));
        box->setFocus(Qt::OtherFocusReason);
        box->lineEdit()->selectAll();
        // Only the first bad box is reported; it gets focus with its text selected so that typing
        // replaces it.
        return false;
    }
    return true;
}

void DateField::showCalendar() {
    QMenu menu(this);
    auto* calendar = new QCalendarWidget(&menu);
    // The calendar opens on the held date, or on today when the box is empty.
    calendar->setSelectedDate(date_.isValid() ? date_ : today());
    auto* action = new QWidgetAction(&menu);
    action->setDefaultWidget(calendar);
    menu.addAction(action);
    // A double-click or Enter (activated) and a single click both pick the date; the lambdas hold
    // the local menu by reference and use it as their context.
    connect(calendar, &QCalendarWidget::activated, &menu, [this, &menu](const QDate& d) {
        setDate(d);
        menu.close();
    });
    connect(calendar, &QCalendarWidget::clicked, &menu, [this, &menu](const QDate& d) {
        setDate(d);
        menu.close();
    });
    // exec blocks until a date is picked or the menu is dismissed; the menu drops down from the
    // edit's bottom-left corner.
    menu.exec(edit_->mapToGlobal(QPoint(0, edit_->height())));
}

} // namespace zentora::gui
