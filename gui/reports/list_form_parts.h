#pragma once

#include <QString>
#include <QStringList>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QWidget;

namespace zentora {
struct CommonListCriteria;
struct Settings;
} // namespace zentora

namespace zentora::gui {

class DateField;

// The bold title at the top of a list form.
QLabel* ListHeading(const QString& text, QWidget* host);
// The " Ouput " choices "grpOutput" of a list form.
QGroupBox* OutputChoices(const QStringList& captions, QButtonGroup* group, QWidget* host,
                         int columns = 1);

// Value boxes of the list forms: a titled box with its controls, hidden until its choice is
// made.
QGroupBox* ValueBox(const QString& title, const char* name, QWidget* parent);
QComboBox* BoxCombo(QGroupBox* box, const char* name);
// A value box holding one combo.
QGroupBox* ComboValueBox(const QString& title, const char* boxName, QComboBox*& combo,
                         const char* comboName, QWidget* host);
void BoxRange(QGroupBox* box, QLineEdit*& from, QLineEdit*& to, const char* fromName,
              const char* toName, int maxLength);
void BoxDates(QGroupBox* box, DateField*& from, DateField*& to, const char* fromName,
              const char* toName);
void BoxNumbers(QGroupBox* box, QSpinBox*& from, QSpinBox*& to, const char* fromName,
                const char* toName);

// The value boxes the client and the test list share.
struct CommonCriteriaBoxes {
    QLineEdit* postcodeFrom = nullptr;
    QLineEdit* postcodeTo = nullptr;
    QComboBox* tag1 = nullptr;
    QComboBox* tag2 = nullptr;
    QComboBox* status = nullptr;
    DateField* date1 = nullptr;
    DateField* date2 = nullptr;
    QSpinBox* binauralFrom = nullptr;
    QSpinBox* binauralTo = nullptr;
};

// The tag and status lists, each tag list led by "No tag".
void FillCommonCodeLists(const CommonCriteriaBoxes& boxes, const Settings& settings);
void ShowCommonCriteria(const CommonCriteriaBoxes& boxes, const CommonListCriteria& criteria);
void ReadCommonCriteria(const CommonCriteriaBoxes& boxes, CommonListCriteria& criteria);

} // namespace zentora::gui
