#pragma once

#include "core/clients/data_entry_rules.h"

#include <QDialog>

#include <map>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTextEdit;
class QWidget;

namespace zentora {
struct Settings;
class Prompter;
class TDM;
class TableModel;
} // namespace zentora

namespace zentora::gui {

class DataGrid;
class PrintPanel;
class ReadOnlyAudiogram;

// The everyday data entry window: the client grid with its search and order, the Client page
// and the Test page with the selected test's details, and the buttons acting on either.
class TFrmDataIn : public QDialog {
    Q_OBJECT
public:
    TFrmDataIn(Settings& settings, TDM& dm, Prompter& prompter, QWidget* parent = nullptr);
    ~TFrmDataIn() override;

    enum Page { ClientPage = 0, TestPage = 1 };
    enum SubPage { HearingTestPage = 0, QuestionsPage = 1, InterpretationPage = 2 };

    // The buttons' handlers, also for tests.
    void BtnAddClick();
    void BtnEditClick();
    void BtnDelClick();
    void BtnPrintClick();
    void BtnSearchClick();
    void BtnTagClick();
    void closeTagPanel();
    // Order by an item of the order choice ("Name", "Status", ...).
    void setOrderChoice(const QString& choice);
    void setPage(Page page);

    // Widgets the tests drive.
    DataGrid* clientGrid() const { return clientGrid_; }
    DataGrid* testGrid() const { return testGrid_; }
    QLineEdit* surnameSearch() const { return surnameSearch_; }
    QLineEdit* nameSearch() const { return nameSearch_; }
    QLabel* surnameSearchLabel() const { return surnameLabel_; }
    QComboBox* orderChoice() const { return order_; }
    QFrame* tagPanel() const { return tagPanel_; }
    QComboBox* tag1Combo() const { return tag1_; }
    QComboBox* tag2Combo() const { return tag2_; }
    QLabel* tagIndicator1() const { return tagIndicator1_; }
    QLabel* tagIndicator2() const { return tagIndicator2_; }
    QTabWidget* pages() const { return pages_; }
    QTabWidget* testPages() const { return testPages_; }
    PrintPanel* printPanel() const { return printPanel_; }
    QFrame* buttonPanel() const { return buttonPanel_; }
    ReadOnlyAudiogram* chart() const { return chart_; }
    QLineEdit* clientField(const QString& field) const;
    QLineEdit* testField(const QString& field) const;
    QLineEdit* airBox(int ear, int position) const; // ear 0 left, 1 right; position 0..10
    QLabel* verdictText(int ear) const { return verdict_[ear]; }
    QTextEdit* interpretation() const { return interpretation_; }

    // The page and test sub-page remembered since the program started.
    static int rememberedPage();
    static int rememberedSubPage();
    static void forgetPages();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    void buildRightPanel(QWidget* panel);
    QWidget* buildClientPage();
    QWidget* buildTestPage();
    QWidget* buildHearingTestPage();
    QWidget* buildQuestionsPage();
    QWidget* buildInterpretationPage();
    void buildPrintPanel();
    void applyColours();
    void fillCombos();
    void openTables();

    // Following the selection.
    void clientRowChanged();
    void limitTestsTo(const QString& clientId);
    void testRowChanged();
    void showClient();
    void showTagIndicators();
    void showTest();
    void clearTest();
    void showThresholds(bool freeField);
    void showVerdicts();

    void surnameTyped(const QString& text);
    void nameTyped(const QString& text);
    bool seekClient(const QString& key);
    void orderChosen(int index);
    void titleClicked(int column);
    void applyOrder(const ClientOrderEntry& entry);
    void pageChanged(int index);
    void tagChosen();

    void addClient();
    void addTest();
    void editClient();
    void editTest();
    bool giveClientIdentifier();
    void prepareEntry(const QString& mode);
    void restoreAfterEntry();
    void storeCallerPosition();
    void afterTestEntry();
    void deleteTest();
    void printReport(int which);
    void closeWindow();

    bool onClientPage() const;
    bool clientTableUsable() const;
    bool testInView() const;
    QString clientText(const QString& field) const;

    Settings& settings_;
    TDM& dm_;
    Prompter& prompter_;
    bool closed_ = false;
    bool activated_ = false;
    bool tagPanelOpen_ = false;
    const ClientOrderEntry* activeOrder_ = nullptr;

    TableModel* clientModel_ = nullptr;
    TableModel* testModel_ = nullptr;
    DataGrid* clientGrid_ = nullptr;
    DataGrid* testGrid_ = nullptr;
    QFrame* rightPanel_ = nullptr;
    QLabel* surnameLabel_ = nullptr;
    QLabel* nameLabel_ = nullptr;
    QLineEdit* surnameSearch_ = nullptr;
    QLineEdit* nameSearch_ = nullptr;
    QLabel* notFound_ = nullptr;
    QComboBox* order_ = nullptr;
    QPushButton* searchButton_ = nullptr;
    QPushButton* tagButton_ = nullptr;
    QPushButton* labelsButton_ = nullptr;
    QPushButton* exitButton_ = nullptr;
    QLabel* tagIndicator1_ = nullptr;
    QLabel* tagIndicator2_ = nullptr;
    QLabel* tagPicture_ = nullptr;
    QFrame* tagPanel_ = nullptr;
    QComboBox* tag1_ = nullptr;
    QComboBox* tag2_ = nullptr;

    QTabWidget* pages_ = nullptr;
    QTabWidget* testPages_ = nullptr;
    QWidget* clientPage_ = nullptr;
    QWidget* testPage_ = nullptr;
    QFrame* historyPanel_ = nullptr;
    QFrame* lossPanel_ = nullptr;
    std::map<QString, QLineEdit*> clientFields_;
    std::map<QString, QCheckBox*> clientChecks_;
    QLabel* clientSurname_ = nullptr;
    QLabel* clientName_ = nullptr;
    QLineEdit* sexWord_ = nullptr;
    QTextEdit* clientComment_ = nullptr;

    std::map<QString, QLineEdit*> testFields_;
    std::map<QString, QCheckBox*> testChecks_;
    QComboBox* testType_ = nullptr;
    QComboBox* stimulus_ = nullptr;
    QComboBox* otoscopy_[2] = {nullptr, nullptr};
    QLineEdit* air_[2][11] = {};
    QLabel* airMask_[2][11] = {};
    QLineEdit* bone_[2][9] = {};
    QLabel* boneMask_[2][9] = {};
    QWidget* rightEarAir_ = nullptr;
    QLabel* maskedLabel_ = nullptr;
    ReadOnlyAudiogram* chart_ = nullptr;
    QLabel* earPicture_[2] = {nullptr, nullptr};
    QLabel* verdict_[2] = {nullptr, nullptr};
    QTextEdit* interpretation_ = nullptr;

    QFrame* buttonPanel_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* edit_ = nullptr;
    QPushButton* del_ = nullptr;
    QPushButton* print_ = nullptr;
    PrintPanel* printPanel_ = nullptr;
};

// Registers the window under "DataEntry" for the main menu; it opens on the running data module.
void RegisterDataEntryWindow(Settings& settings, Prompter& prompter);

} // namespace zentora::gui
