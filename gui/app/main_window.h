#pragma once

#include "core/app/prompter.h"
#include "core/app/settings.h"
#include "core/data/data_module.h"

#include <QHash>
#include <QMainWindow>
#include <QUrl>

#include <functional>

class QAction;
class QLabel;
class QToolButton;

namespace zentora::gui {

// The main window: the data entry button, the practice name, the main menu and the status bar.
class TFrmMain : public QMainWindow {
    Q_OBJECT
public:
    TFrmMain(Settings& settings, TDM& dm, Prompter& prompter, QWidget* parent = nullptr);
    ~TFrmMain() override;

    // Runs a menu item by its name, with the master password check of marked items.
    void runMenuItem(const QString& name);
    QAction* menuAction(const QString& name) const { return actions_.value(name); }
    QLabel* practiceLabel() const { return practice_; }
    QLabel* statusPanel(int i) const { return panels_[i]; }

    // Opens a file with the desktop's viewer; replaceable for tests.
    std::function<bool(const QUrl&)> openUrl;

    static QRect DialogReferenceRect() { return {10, 10, 632, 434}; }

public slots:
    // Brings the window to the front (a second start of the program asks for it).
    void bringForward();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildMenu();
    void buildStatusBar();
    void onActivated();
    void ResetCoord();
    void refreshPracticeAndWhatsNew();
    // The panel in the scheme's window colour (again after the preferences changed it).
    void applyColours();
    void openWindow(const QString& name);
    void openHelp(const QString& file);
    void openWhatsNew();
    void showStatistics();
    void showAbout();
    void openIndexWindow(const QString& callerMode);
    void rebuildDamagedIndexes();
    bool tableFreeForRebuild(const QString& code);
    QString dataFile(const QString& name) const;

    Settings& settings_;
    TDM& dm_;
    Prompter& prompter_;
    QWidget* top_ = nullptr;
    QLabel* practice_ = nullptr;
    QToolButton* dataEntry_ = nullptr;
    QLabel* panels_[3] = {nullptr, nullptr, nullptr};
    QHash<QString, QAction*> actions_;
    QHash<QString, bool> masterItems_;
    bool closing_ = false;
};

} // namespace zentora::gui
