#include "gui/reports/list_form_parts.h"

#include "gui/data/date_field.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

namespace zentora::gui {

namespace {

QHBoxLayout* rowOf(QGroupBox* box) {
    if (auto* row = qobject_cast<QHBoxLayout*>(box->layout()))
        return row;
    return new QHBoxLayout(box);
}

QLabel* caption(const QString& text, QWidget* parent) {
    return new QLabel(text, parent);
}

} // namespace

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
    rowOf(box)->addWidget(combo, 1);
    return combo;
}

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

} // namespace zentora::gui
