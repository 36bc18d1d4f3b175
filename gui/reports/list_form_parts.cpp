/*
 * Builds the parts the list forms assemble. These are a bold heading, the output radio group, and
 * value boxes, which are hidden group boxes with one horizontal row that the Box helpers fill with
 * a combo, a text range, a date range or a number range. The rest fills and reads the value boxes
 * the client and test lists share, moving a CommonListCriteria into and out of them.
 */
#include "gui/reports/list_form_parts.h"

#include "core/clients/client_codes.h"
#include "core/reports/list_selection.h"
#include "gui/data/date_field.h"
#include "gui/reports/list_window_base.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

namespace zentora::gui {

namespace {

// ValueBox already installs a QHBoxLayout, so every helper called on a value box appends to that
// same row instead of starting a new one.
QHBoxLayout* rowOf(QGroupBox* box) {
    if (auto* row = qobject_cast<QHBoxLayout*>(box->layout()))
        return row;
    return new QHBoxLayout(box);
}

QLabel* caption(const QString& text, QWidget* parent) {
    return new QLabel(text, parent);
}

} // namespace

QLabel* ListHeading(const QString& text, QWidget* host) {
    auto* label = new QLabel(text, host);
    label->setObjectName(QStringLiteral("lblHeading"));
    QFont font = label->font();
    // The heading is 4 points larger than the label's default, for example 9 pt becomes 13 pt.
    font.setPointSizeF(font.pointSizeF() + 4);
    font.setBold(true);
    label->setFont(font);
    return label;
}

QGroupBox* OutputChoices(const QStringList& captions, QButtonGroup* group, QWidget* host,
                         int columns) {
    // The name "Output" makes the buttons "rbOutput0" onward, with ids in caption order, which the
    // list windows map to a ListOutput.
    return RadioGroup(QStringLiteral(" Ouput "), captions, QStringLiteral("Output"), group, host,
                      columns);
}

QGroupBox* ValueBox(const QString& title, const char* name, QWidget* parent) {
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(QLatin1String(name));
    box->setVisible(false);
    new QHBoxLayout(box);
    return box;
}

QComboBox* BoxCombo(QGroupBox* box, const char* name) {
    auto* combo = new QComboBox(box);
    combo->setObjectName(QLatin1String(name));
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    combo->setMinimumContentsLength(14);
    // Stretch factor 1 gives the combo the row's spare width, and it is never narrower than 14
    // characters.
    rowOf(box)->addWidget(combo, 1);
    return combo;
}

QGroupBox* ComboValueBox(const QString& title, const char* boxName, QComboBox*& combo,
                         const char* comboName, QWidget* host) {
    QGroupBox* box = ValueBox(title, boxName, host);
    combo = BoxCombo(box, comboName);
    return box;
}

// Both edits get the same maximum length, and the row reads "From", from-edit, "To", to-edit.
void BoxRange(QGroupBox* box, QLineEdit*& from, QLineEdit*& to, const char* fromName,
              const char* toName, int maxLength) {
    from = new QLineEdit(box);
    from->setObjectName(QLatin1String(fromName));
    from->setMaxLength(maxLength);
    to = new QLineEdit(box);
    to->setObjectName(QLatin1String(toName));
    to->setMaxLength(maxLength);
    auto* row = rowOf(box);
    row->addWidget(caption(QStringLiteral("From"), box));
    row->addWidget(from);
    row->addWidget(caption(QStringLiteral("To"), box));
    row->addWidget(to);
}

void BoxDates(QGroupBox* box, DateField*& from, DateField*& to, const char* fromName,
              const char* toName) {
    from = new DateField(box);
    from->setObjectName(QLatin1String(fromName));
    to = new DateField(box);
    to->setObjectName(QLatin1String(toName));
    auto* row = rowOf(box);
    row->addWidget(caption(QStringLiteral("From"), box));
    row->addWidget(from);
    row->addWidget(caption(QStringLiteral("To"), box));
    row->addWidget(to);
}

void BoxNumbers(QGroupBox* box, QSpinBox*& from, QSpinBox*& to, const char* fromName,
                const char* toName) {
    from = new QSpinBox(box);
    from->setObjectName(QLatin1String(fromName));
    // Both boxes run from 0 to 100, and "to" starts at 100 so the untouched range covers every
    // value.
    from->setRange(0, 100);
    to = new QSpinBox(box);
    to->setObjectName(QLatin1String(toName));
    to->setRange(0, 100);
    to->setValue(100);
    auto* row = rowOf(box);
    row->addWidget(caption(QStringLiteral("From"), box));
    row->addWidget(from);
    row->addWidget(caption(QStringLiteral("To"), box));
    row->addWidget(to);
}

void FillCommonCodeLists(const CommonCriteriaBoxes& boxes, const Settings& settings) {
    FillCodeCombo(boxes.tag1,
                  QStringList{CodeListItem(QStringLiteral("No tag"), QStringLiteral("0"))} +
                      Tag1Items(settings));
    FillCodeCombo(boxes.tag2, QStringList{CodeListItem(QStringLiteral("No tag"), QString())} +
                                  Tag2Items(settings));
    FillCodeCombo(boxes.status, ClientStatusItems(settings));
}

void ShowCommonCriteria(const CommonCriteriaBoxes& boxes, const CommonListCriteria& c) {
    boxes.postcodeFrom->setText(c.postcodeFrom);
    boxes.postcodeTo->setText(c.postcodeTo);
    // A code with no matching item selects the first item, so tag1 0 selects "No tag".
    SelectComboCode(boxes.tag1, QString::number(c.tag1));
    SelectComboCode(boxes.tag2, c.tag2);
    SelectComboCode(boxes.status, c.status);
    boxes.date1->setDate(c.date1);
    boxes.date2->setDate(c.date2);
    boxes.binauralFrom->setValue(c.binauralFrom);
    // An upper bound of 0 or less is shown as 100, so an unset bound covers the whole range.
    boxes.binauralTo->setValue(c.binauralTo > 0 ? c.binauralTo : 100);
}

void ReadCommonCriteria(const CommonCriteriaBoxes& boxes, CommonListCriteria& c) {
    c.postcodeFrom = boxes.postcodeFrom->text();
    c.postcodeTo = boxes.postcodeTo->text();
    // A code that is not a number converts to 0, the "No tag" code.
    c.tag1 = ComboCode(boxes.tag1).toInt();
    c.tag2 = ComboCode(boxes.tag2);
    c.status = ComboCode(boxes.status);
    c.date1 = boxes.date1->date();
    c.date2 = boxes.date2->date();
    c.binauralFrom = boxes.binauralFrom->value();
    c.binauralTo = boxes.binauralTo->value();
}

} // namespace zentora::gui
