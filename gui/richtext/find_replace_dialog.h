#pragma once

#include "core/richtext/find_replace.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace zentora::gui {

// The editor's "Find && Replace" box. It only collects what to look for; the editor acts.
class FindReplaceDialog : public QDialog {
    Q_OBJECT

public:
    explicit FindReplaceDialog(QWidget* parent = nullptr);

    QString findText() const;
    QString replaceText() const;
    FindReplace::Options options() const;
    void setFindText(const QString& text);

signals:
    void findNextRequested();
    void replaceRequested();
    void replaceAllRequested();

private:
    void updateButtons();

    QLineEdit* findEdit_;
    QLineEdit* replaceEdit_;
    QCheckBox* wholeWords_;
    QCheckBox* matchCase_;
    QPushButton* findNext_;
    QPushButton* replace_;
    QPushButton* replaceAll_;
};

} // namespace zentora::gui
