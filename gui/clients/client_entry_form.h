#pragma once

#include <QString>

#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QWidget;

namespace zentora {
class TDM;
}

namespace zentora::gui {

class DateField;
class LookupCombo;

// The layout of the client window: every control with its object name and the client field it
// edits, in layouts. The lookup drop-downs list the data module's tables. The window fills,
// colours and wires it.
struct ClientEntryForm {
    void build(QWidget* host, TDM& dm);

    struct TextBinding {
        QString field;
        QLineEdit* edit;
    };
    struct CheckBinding {
        QString field;
        QCheckBox* box;
    };
    struct DateBinding {
        QString field;
        DateField* date;
        QString caption;
    };
    std::vector<TextBinding> texts;
    std::vector<CheckBinding> checks;
    std::vector<DateBinding> dates;

    QFrame* topPanel = nullptr;
    QWidget* fieldPanel = nullptr;
    QFrame* sidePanel = nullptr;
    QFrame* buttonPanel = nullptr;
    QLabel* idText = nullptr;
    QLineEdit* id = nullptr;
    QLineEdit* surname = nullptr;
    QLineEdit* name = nullptr;
    QLineEdit* title = nullptr;
    QLineEdit* city = nullptr;
    QLineEdit* zip = nullptr;
    QComboBox* sex = nullptr;
    DateField* dob = nullptr;
    QComboBox* refType = nullptr;
    QComboBox* state = nullptr;
    QComboBox* status = nullptr;
    QComboBox* type = nullptr;
    LookupCombo* group = nullptr;
    LookupCombo* site = nullptr;
    LookupCombo* recallWhy = nullptr;
    std::vector<QCheckBox*> questions; // the three configurable ones
    QPlainTextEdit* comment = nullptr;
    QPushButton* spellCheck = nullptr;
    QTableView* findGrid = nullptr;
    QPushButton* save = nullptr;
    QPushButton* cancel = nullptr;

private:
    QWidget* buildTopPanel();
    QWidget* buildMainPanel();
    QWidget* buildSidePanel(TDM& dm);
    QWidget* buildButtonPanel();
    QLineEdit* lineEdit(const char* name, const QString& field);
    DateField* dateField(const char* name, const QString& field, const char* caption);
};

} // namespace zentora::gui
