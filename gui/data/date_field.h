#pragma once

#include <QDate>
#include <QWidget>

class QLineEdit;
class QToolButton;

namespace zentora::gui {

// A date box that may be empty: typed in the short-date format (two-digit years in the window
// 1950 to 2049) or picked from a calendar. Text that is not a date shows red and reads as
// hasValidText() false; an empty box is no date.
class DateField : public QWidget {
    Q_OBJECT
public:
    explicit DateField(QWidget* parent = nullptr);

    // Qt date format of the text ("dd/MM/yyyy").
    void setDisplayFormat(const QString& format);
    QString displayFormat() const { return format_; }

    QDate date() const;
    void setDate(const QDate& date);
    void clear() { setDate(QDate()); }
    // Empty or a readable date.
    bool hasValidText() const;
    QString text() const;

    void setReadOnly(bool readOnly);
    QLineEdit* lineEdit() const { return edit_; }
    QToolButton* calendarButton() const { return button_; }

signals:
    // A date typed and left, cleared, or picked.
    void dateChanged(const QDate& date);

private:
    void finishTyping();
    void showCalendar();
    void markValidity();

    QLineEdit* edit_;
    QToolButton* button_;
    QString format_ = QStringLiteral("dd/MM/yyyy");
    QDate date_;
};

} // namespace zentora::gui
