/*
 * Builds the threshold shift report window from the list_form_parts helpers. A heading sits on
 * top. The left column holds rule, group and site combos and a test-date range, the right column
 * holds three output choices, and the shared footer goes below. The widgets are stored in
 * ShiftListForm's pointers, which the window reads later.
 */
#include "gui/reports/shift_list_form.h"

#include "gui/data/date_field.h"
#include "gui/reports/list_form_parts.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zentora::gui {

namespace {

// Makes a group box holding a combo, returns the combo through ComboValueBox's out-parameter,
// makes the box visible and stacks it in the column.
QComboBox* shownCombo(const QString& title, const char* boxName, const char* comboName,
                      QWidget* host, QVBoxLayout* column) {
    QComboBox* combo = nullptr;
    QGroupBox* box = ComboValueBox(title, boxName, combo, comboName, host);
    box->setVisible(true);
    column->addWidget(box);
    return combo;
}

} // namespace

void ShiftListForm::build(QWidget* host) {
    auto* layout = new QVBoxLayout(host);
    lblHeading = ListHeading(QStringLiteral("Threshold Shift Report"), host);
    layout->addWidget(lblHeading);

    auto* row = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    cboRule = shownCombo(QStringLiteral(" Rule "), "boxRule", "cboRule", host, left);
    cboGroup = shownCombo(QStringLiteral(" Group "), "boxGroup", "cboGroup", host, left);
    cboSite = shownCombo(QStringLiteral(" Site "), "boxSite", "cboSite", host, left);
    QGroupBox* dates = ValueBox(QStringLiteral(" Test dates "), "boxDate", host);
    dates->setVisible(true);
    BoxDates(dates, dtFrom, dtTo, "dtFrom", "dtTo");
    left->addWidget(dates);
    left->addStretch();
    // The left column gets twice the stretch of the right one.
    row->addLayout(left, 2);

    auto* right = new QVBoxLayout;
    output = new QButtonGroup(host);
    // Order matters: start reads checked id 0 as Screen and 2 as Printer, and any other id as a
    // PDF file.
    right->addWidget(OutputChoices(
        {QStringLiteral("Screen"), QStringLiteral("pdf File"), QStringLiteral("Printer")}, output,
        host));
    right->addStretch();
    row->addLayout(right, 1);
    layout->addLayout(row, 1);
    footer.build(host, layout, QStringLiteral("Select "), QStringLiteral("  &Start"));
}

} // namespace zentora::gui
