#pragma once

#include "core/data/record_action.h"

#include <QDialog>

#include <memory>

namespace zentora {
class Prompter;
class TDM;
struct Settings;
} // namespace zentora

namespace zentora::gui {

// The test window. The opener puts TableClient on the client and, to change or view a test,
// TableTest on the test; it passes the request (mode, the client's identifier and display
// name, its own corner), calls exec() and re-decodes the row. A saved new test is the current
// row of TableTest afterwards; a cancelled one leaves no row. The row's storage is
// core/audiometry/test_store.h.
class TFrmTeAddC : public QDialog {
    Q_OBJECT
public:
    TFrmTeAddC(const EntryRequest& request, TDM& dm, Settings& settings, Prompter& prompter,
               QWidget* parent = nullptr);
    ~TFrmTeAddC() override;

    // The mode the window works in (a change of a test held elsewhere is a view).
    EntryMode mode() const;
    // Threshold checks and control rules work only while active.
    bool isActive() const;
    // Thresholds came from an audiometer or a file.
    bool transferred() const;
    // "Import file" after the file dialog: bad files are reported and change nothing.
    bool importFile(const QString& path);
    // The page last shown, kept for the rest of the run.
    static int lastPage();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    struct Private;
    std::unique_ptr<Private> d_;
};

} // namespace zentora::gui
