#pragma once

#include <QDate>
#include <QList>
#include <QWidget>

class QLineEdit;
class QToolButton;

namespace zentora {
class Prompter;
}

namespace zentora::gui {

// A date box that may be empty: typed in the short-date format, with or without separators
// (two-digit years in the window 1950 to 2049), or picked from a calendar. Text that is not a
// date shows red and reads as hasValidText() false; an empty box is no date. The first key
// typed after the box is entered or clicked starts a new date when the box already holds one,
// wherever the caret stands; keys after it (and after Backspace or Delete) edit as usual.
class DateField : public QWidget {
    Q_OBJECT
public:
    explicit DateField(QWidget* parent = nullptr);

    // Qt date format of the text ("dd/MM/yyyy").
    void setDisplayFormat(const QString& format);
    QString displayFormat() const { return format_; }

    // The typed date, even before the box is left; the last date while the text is no date
    // (check hasValidText() first).
    QDate date() const;
    void setDate(const QDate& date);
    void clear() { setDate(QDate()); }
    // Empty or a readable date.
    bool hasValidText() const;
    QString text() const;
    // Takes the typed text as the date now, as leaving the box does (for a Save reached by a
    // shortcut while the box still has focus); false when the text is no date.
    bool commitTyping();

    void setReadOnly(bool readOnly);
    QLineEdit* lineEdit() const { return edit_; }
    QToolButton* calendarButton() const { return button_; }

signals:
    // A date typed and left, cleared, or picked.
    void dateChanged(const QDate& date);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void finishTyping();
    void showCalendar();
    void markValidity();

    QLineEdit* edit_;
    QToolButton* button_;
    QString format_ = QStringLiteral("dd/MM/yyyy");
    QDate date_;
    // The next printable key begins a typing run.
    bool freshTyping_ = true;
};

// Before a run that reads date boxes: a box shown in its window whose text is no date beeps,
// says "Date entry error" and takes focus, and the answer is false; its last date is never
// used in its place. Empty boxes pass (the run's own rules say whether it needs them).
bool CheckDateBoxes(const QList<DateField*>& boxes, Prompter& prompter);

} // namespace zentora::gui
