/*
 * Builds the rule editor's widgets into a host widget: a ticked rule list with New and Delete
 * buttons on the left, the chosen rule's fields in a form on the right, and Save and Cancel along
 * the bottom. Each created widget is stored in one of the struct's pointer fields, and most get an
 * object name through a small helper. The window that owns the form fills and connects those
 * pointers, so build must run before any of them is used.
 */
#include "gui/audiometry/shift_rules_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zentora::gui {

namespace {

// Returns the widget it was given, so creating, naming and storing a widget fit in one expression.
template <typename T> T* named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

// The top layout is installed on host, so widgets created here without a parent are reparented to
// host when their layouts are added.
void ShiftRulesForm::build(QWidget* host) {
    auto* layout = new QVBoxLayout(host);
    auto* body = new QHBoxLayout;
    // Stretch 1 gives the list-and-fields area all spare height, which keeps the Save and Cancel
    // row at its natural height.
    layout->addLayout(body, 1);

    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Rules (ticked: in use)")));
    rules = named(new QListWidget, "ListRules");
    // Sized from the font (36 average characters), so the list keeps its width at any display
    // scale.
    rules->setMinimumWidth(rules->fontMetrics().averageCharWidth() * 36);
    left->addWidget(rules, 1);
    auto* listButtons = new QHBoxLayout;
    add = named(new QPushButton(QStringLiteral("&New rule")), "BtnNewRule");
    remove = named(new QPushButton(QStringLiteral("&Delete rule")), "BtnDeleteRule");
    listButtons->addWidget(add);
    listButtons->addWidget(remove);
    listButtons->addStretch();
    left->addLayout(listButtons);
    body->addLayout(left);

    auto* fields = new QFormLayout;
    fields->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    name = named(new QLineEdit, "EditName");
    name->setMaxLength(12);
    fields->addRow(QStringLiteral("Name"), name);
    caption = named(new QLineEdit, "EditCaption");
    caption->setMaxLength(60);
    fields->addRow(QStringLiteral("Caption"), caption);
    description = named(new QPlainTextEdit, "EditDescription");
    // Caps the box at five text lines of height, so a long description does not push the fields
    // below it down.
    description->setMaximumHeight(description->fontMetrics().lineSpacing() * 5);
    fields->addRow(QStringLiteral("Description"), description);
    criteria = named(new QLineEdit, "EditCriteria");
    criteria->setMinimumWidth(criteria->fontMetrics().averageCharWidth() * 50);
    fields->addRow(QStringLiteral("Criteria"), criteria);
    criteriaHelp = new QLabel(QStringLiteral(
        "Criteria are separated by \";\": \"any 15 at 500 1000\" (a shift at any of the "
        "frequencies), \"average 10 at 2000 3000 4000\" (the mean shift), and at most one "
        "\"current 25 at 2000 3000 4000\" (the current mean level, as well)."));
    criteriaHelp->setWordWrap(true);
    // The empty label puts the help text in the field column, under the criteria box.
    fields->addRow(QString(), criteriaHelp);
    ears = named(new QComboBox, "cboEars");
    // The item order is the index contract with the window: 0 both ears, 1 left, 2 right.
    ears->addItems({QStringLiteral("Both ears"), QStringLiteral("Left ear only"),
                    QStringLiteral("Right ear only")});
    fields->addRow(QStringLiteral("Ears"), ears);
    ageCorrection = named(new QCheckBox(QStringLiteral("Correct the shifts for age (29 CFR "
                                                       "1910.95 Appendix F)")),
                          "CheckAgeCorrection");
    fields->addRow(QString(), ageCorrection);
    // Stretch 1 gives the fields column the spare width, ahead of the list.
    body->addLayout(fields, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    save = named(new QPushButton(QStringLiteral("&Save")), "BtnSave");
    // As the default button, Save is pressed by Enter.
    save->setDefault(true);
    cancel = named(new QPushButton(QStringLiteral("&Cancel")), "BtnCancel");
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
}

} // namespace zentora::gui
