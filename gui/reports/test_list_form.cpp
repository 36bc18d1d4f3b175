/*
 * Builds the test list window's form in three columns. Option 1 chooses which clients to list
 * (all, tag 1, tag 2, postcode range, group, site), with one value box for each choice other than
 * All. Option 2 filters the tests (abnormal, normal, comment keyword, employee status, binaural
 * loss range), with its own boxes. The third column holds the date range choice, its two dates and
 * four output choices. commonBoxes hands the shared criteria widgets on as a single struct.
 */
#include "gui/reports/test_list_form.h"

#include "gui/data/date_field.h"
#include "gui/reports/list_form_parts.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace zentora::gui {

void TestListForm::build(QWidget* host) {
    auto* layout = new QVBoxLayout(host);
    lblHeading = ListHeading(QStringLiteral("List Tests"), host);
    layout->addWidget(lblHeading);

    // The button groups are created before the RadioGroup calls that receive them; host is their
    // parent.
    option1 = new QButtonGroup(host);
    option2 = new QButtonGroup(host);
    dateRange = new QButtonGroup(host);
    output = new QButtonGroup(host);

    auto* groups = new QHBoxLayout;
    auto* first = new QVBoxLayout;
    first->addWidget(RadioGroup(QStringLiteral(" Option 1 "),
                                {QStringLiteral("All"), QStringLiteral("By tag 1"),
                                 QStringLiteral("By tag 2"), QStringLiteral("By Postcode"),
                                 QStringLiteral("By Group"), QStringLiteral("By Site")},
                                QStringLiteral("Option1"), option1, host));
    boxTag1 = ComboValueBox(QStringLiteral(" Tag  1"), "boxTag1", cboTag1, "cboTag1", host);
    boxTag2 = ComboValueBox(QStringLiteral(" Tag 2 "), "boxTag2", cboTag2, "cboTag2", host);
    boxPostcode = ValueBox(QStringLiteral(" Postcode Range "), "boxPostcode", host);
    BoxRange(boxPostcode, edtPostFrom, edtPostTo, "edtPostFrom", "edtPostTo", 10);
    boxGroup = ComboValueBox(QStringLiteral(" Group "), "boxGroup", cboGroup, "cboGroup", host);
    boxSite = ComboValueBox(QStringLiteral(" Site "), "boxSite", cboSite, "cboSite", host);
    // The value boxes are stacked under Option 1 in the same order as its choices.
    for (QWidget* box : {boxTag1, boxTag2, boxPostcode, boxGroup, boxSite})
        first->addWidget(box);
    first->addStretch();
    groups->addLayout(first, 1);

    auto* second = new QVBoxLayout;
    second->addWidget(RadioGroup(
        QStringLiteral(" Option 2 "),
        {QStringLiteral("All"), QStringLiteral("If Test is Abnormal"),
         QStringLiteral("If Test is Normal"), QStringLiteral("By a keyword in the Test comments"),
         QStringLiteral("By Employee's Status"), QStringLiteral("Binaural % loss range")},
        QStringLiteral("Option2"), option2, host));
    boxKeyword = ValueBox(QStringLiteral(" Keyword in Test comment "), "boxKeyword", host);
    edtKeyword = new QLineEdit(boxKeyword);
    edtKeyword->setObjectName(QStringLiteral("edtKeyword"));
    // The keyword is limited to 16 characters.
    edtKeyword->setMaxLength(16);
    // The line edit is added to the layout that ValueBox gave the box.
    boxKeyword->layout()->addWidget(edtKeyword);
    boxStatus =
        ComboValueBox(QStringLiteral(" Status "), "boxStatus", cboStatus, "cboStatus", host);
    boxBinaural = ValueBox(QStringLiteral(" Binaural % Loss  "), "boxBinaural", host);
    BoxNumbers(boxBinaural, spnBinFrom, spnBinTo, "spnBinFrom", "spnBinTo");
    // Option 2's boxes follow its choices that take a value: keyword, status, binaural range.
    for (QWidget* box : {boxKeyword, boxStatus, boxBinaural})
        second->addWidget(box);
    second->addStretch();
    groups->addLayout(second, 1);

    auto* third = new QVBoxLayout;
    third->addWidget(RadioGroup(QStringLiteral(" Date Range "),
                                {QStringLiteral("All"), QStringLiteral("By date of test")},
                                QStringLiteral("DateRange"), dateRange, host));
    boxDate = ValueBox(QStringLiteral(" Date Range "), "boxDate", host);
    // The two dates for the "By date of test" choice.
    BoxDates(boxDate, dtDate1, dtDate2, "dtDate1", "dtDate2");
    third->addWidget(boxDate);
    third->addWidget(OutputChoices({QStringLiteral("Screen"), QStringLiteral("pdf File"),
                                    QStringLiteral("Printer"), QStringLiteral("Export")},
                                   output, host, 2));
    third->addStretch();
    groups->addLayout(third, 1);
    layout->addLayout(groups, 1);

    // The footer goes under all three columns, with the same captions the shift window uses.
    footer.build(host, layout, QStringLiteral("Select "), QStringLiteral("  &Start"));
}

CommonCriteriaBoxes TestListForm::commonBoxes() const {
    // This is aggregate initialisation, so the order must match the fields of CommonCriteriaBoxes.
    // The group, site and keyword widgets are not included.
    return {edtPostFrom, edtPostTo, cboTag1,    cboTag2, cboStatus,
            dtDate1,     dtDate2,   spnBinFrom, spnBinTo};
}

} // namespace zentora::gui
