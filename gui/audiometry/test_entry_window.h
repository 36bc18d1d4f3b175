#pragma once

#include <QDialog>

#include <memory>

namespace zentora::gui {

// The test window. The opener sets EntryMode ("A", "E", "V"), CurrentClientName,
// CurrentClientId, CallerTop and CallerLeft of the settings record, puts TableClient on the
// client and, for "E" and "V", TableTest on the test, then calls exec() and re-decodes the row.
// A saved new test is the current row of TableTest afterwards; a cancelled one leaves no row.
class TFrmTeAddC : public QDialog {
    Q_OBJECT
public:
    explicit TFrmTeAddC(QWidget* parent = nullptr);
    ~TFrmTeAddC() override;

    // The mode the window was opened in ("A", "E" or "V").
    QString mode() const;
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
