#pragma once

#include <QDialog>

class QComboBox;
class QLabel;

namespace zentora::gui {

// The spell checker's configuration: which installed dictionary to use. The value goes in
// and out as a dictionary name ("en_AU"); the caller keeps it in the workstation settings.
class SpellingConfigDialog : public QDialog {
    Q_OBJECT

public:
    explicit SpellingConfigDialog(QWidget* parent = nullptr);
    SpellingConfigDialog(const QStringList& available, QWidget* parent = nullptr);

    void setDictionary(const QString& name);
    QString dictionary() const;

private:
    QComboBox* dictionaries_;
    QLabel* message_;
};

} // namespace zentora::gui
