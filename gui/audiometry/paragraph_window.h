#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QButtonGroup;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QModelIndex;
class QPushButton;
class QSpinBox;
class QWidget;

namespace zentora {
class DataTable;
class Prompter;
class TDM;
class TableModel;
struct Settings;
} // namespace zentora

namespace zentora::gui {

class DataGrid;
class DateField;
class RichTextEditor;

enum class ParagraphWindowMode { Browse, Select };

// The paragraph library, "Stored Paragraphs": keeps the stored rich-text paragraphs of the
// comment table and, in Select mode, hands one back to the caller, who reads the result after
// exec() returns. Opens at CallerTop/CallerLeft; adding and editing set EntryMode to "A"/"E"
// while the panel is open, and the caller's EntryMode is put back when the window closes.
class TFrmGetComment : public QDialog {
    Q_OBJECT
public:
    explicit TFrmGetComment(ParagraphWindowMode mode, QWidget* parent = nullptr);
    TFrmGetComment(ParagraphWindowMode mode, TDM& dm, Settings& settings,
                   QWidget* parent = nullptr);
    ~TFrmGetComment() override;

    bool paragraphChosen() const { return chosen_; }
    // The chosen paragraph's stored rich text, unchanged.
    QString chosenRichText() const { return chosenText_; }

    ParagraphWindowMode mode() const { return mode_; }
    // The add/edit panel is open.
    bool isEditing() const { return editing_; }
    int linesShown() const;
    // What a paragraph added now takes: its type code and icon tag.
    QString newParagraphType() const { return newType_; }
    int newParagraphTag() const { return newTag_; }

    // What "&Print " shows over the whole table. Until a listing is installed it tells the
    // user that the paragraph listing is not available yet.
    using ListingPrinter = std::function<void(QWidget* parent)>;
    static void setListingPrinter(ListingPrinter printer);

public slots:
    void reject() override;

private:
    void BtnAddClick();
    void BtnEditClick();
    void BtnSaveClick();
    void BtnCancelClick();
    void BtnDelClick();
    void BtnSelectClick();
    void BtnPrintClick();
    void BtnExitClick();
    void buildLayout();
    QWidget* buildFilters();
    QWidget* buildEditPanel();
    void buildButtons(QHBoxLayout* row);
    void buildGrid();
    void applyFilters();
    void showFirstRow();
    void typeFilterChosen(int id);
    void severityFilterChosen(int id);
    void setLinesShown(int lines);
    void gridDoubleClicked(const QModelIndex& index);
    bool makeGridRowCurrent();
    void showRecord(quint32 recno);
    void openPanel(bool adding);
    void closePanel();
    void fillPanel();
    void writePanelToRow();
    void panelTypeChosen(int index);
    void showPanelTag();
    void updateButtons();
    bool mayClose();
    void finish(int result);
    void restoreTable();

    TDM& dm_;
    Settings& settings_;
    DataTable& table_;
    Prompter& prompter_;
    ParagraphWindowMode mode_;
    QString callerEntryMode_;
    int openedTag_ = 1;

    bool chosen_ = false;
    QString chosenText_;
    bool editing_ = false;
    bool adding_ = false;
    QString newType_;
    int newTag_ = 20;
    QString typeFilter_;
    QString severityFilter_;
    QString panelType_;
    int panelTag_ = -1;

    TableModel* model_ = nullptr;
    DataGrid* grid_ = nullptr;
    QButtonGroup* typeGroup_ = nullptr;
    QButtonGroup* severityGroup_ = nullptr;
    QSpinBox* spinLines_ = nullptr;
    QLabel* hint_ = nullptr;
    QWidget* filters_ = nullptr;
    QWidget* panel_ = nullptr;
    QLineEdit* edtTitle_ = nullptr;
    QComboBox* cboType_ = nullptr;
    QLabel* lblTagIcon_ = nullptr;
    QComboBox* cboCategory_ = nullptr;
    DateField* dtUpdated_ = nullptr;
    RichTextEditor* editor_ = nullptr;
    QPushButton* btnAdd_ = nullptr;
    QPushButton* btnEdit_ = nullptr;
    QPushButton* btnDel_ = nullptr;
    QPushButton* btnSelect_ = nullptr;
    QPushButton* btnSave_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
    QPushButton* btnPrint_ = nullptr;
    QPushButton* btnExit_ = nullptr;
};

// Puts the library on the main menu's "Paragraphs" item (browse mode; the menu asks the master
// password first).
void RegisterParagraphWindow();

} // namespace zentora::gui
