#pragma once

#include <QDialog>

namespace zentora::gui {

// The client window. The opener sets EntryMode ("A", "E", "V"), CallerTop and CallerLeft of the
// settings record and puts TableClient on the client (for "E" and "V"), then calls exec().
class TFrmClAdd : public QDialog {
    Q_OBJECT
public:
    explicit TFrmClAdd(QWidget* parent = nullptr);
};

} // namespace zentora::gui
