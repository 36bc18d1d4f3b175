#pragma once

#include <QDialog>

namespace zentora::gui {

// The test window. The opener sets EntryMode ("A", "E", "V"), CurrentClientName,
// CurrentClientId, CallerTop and CallerLeft of the settings record, puts TableClient on the
// client and, for "E" and "V", TableTest on the test, then calls exec() and re-decodes the row.
class TFrmTeAddC : public QDialog {
    Q_OBJECT
public:
    explicit TFrmTeAddC(QWidget* parent = nullptr);
};

} // namespace zentora::gui
