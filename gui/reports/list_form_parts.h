#pragma once

#include <QString>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QSpinBox;
class QWidget;

namespace zentora::gui {

class DateField;

// Value boxes of the list forms: a titled box with its controls, hidden until its choice is
// made.
QGroupBox* ValueBox(const QString& title, const char* name, QWidget* parent);
QComboBox* BoxCombo(QGroupBox* box, const char* name);
void BoxRange(QGroupBox* box, QLineEdit*& from, QLineEdit*& to, const char* fromName,
              const char* toName, int maxLength);
void BoxDates(QGroupBox* box, DateField*& from, DateField*& to, const char* fromName,
              const char* toName);
void BoxNumbers(QGroupBox* box, QSpinBox*& from, QSpinBox*& to, const char* fromName,
                const char* toName);

} // namespace zentora::gui
