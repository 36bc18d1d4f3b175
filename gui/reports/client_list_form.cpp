/*
 * Lays out the client list criteria page on a host widget in three columns. The first column holds
 * the Option 1 radio group and its value boxes, and the second does the same for Option 2. The
 * third holds the date range choice, a note, the output choices and the report format. The
 * list_form_parts helpers build each group and box from the member pointers and object names
 * passed to them. The footer is added last. commonBoxes hands nine of the criteria widgets, as a
 * CommonCriteriaBoxes, to code outside the form.
 */
#include "gui/reports/client_list_form.h"

#include "gui/data/date_field.h"
#include "gui/reports/list_form_parts.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zentora::gui {

void ClientListForm::build(QWidget* host) {
    auto* layout = new QVBoxLayout(host);
    lblHeading = ListHeading(QStringLiteral("List Clients"), host);
    layout->addWidget(lblHeading);

    // Five button groups each take one radio set; they exist before the RadioGroup calls that fill
    // them.
    option1 = new QButtonGroup(host);
    option2 = new QButtonGroup(host);
    dateRange = new QButtonGroup(host);
    output = new QButtonGroup(host);
    format = new QButtonGroup(host);

    auto* groups = new QHBoxLayout;
    auto* first = new QVBoxLayout;
    // Option 1 offers eight choices; six value boxes follow in the same column.
    first->addWidget(
        RadioGroup(QStringLiteral(" Option 1 "),
                   {QStringLiteral("All"), QStringLiteral("By Postcode"),
                    QStringLiteral("By tag 1"), QStringLiteral("By tag 2"),
                    QStringLiteral("By Date entered"), QStringLiteral("By Recall date"),
                    QStringLiteral("By Reference"), QStringLiteral("By Group")},
                   QStringLiteral("Option1"), option1, host));
    boxPostcode = ValueBox(QStringLiteral(" Postcode Range "), "boxPostcode", host);
    BoxRange(boxPostcode, edtPostFrom, edtPostTo, "edtPostFrom", "edtPostTo", 10);
    boxTag1 = ComboValueBox(QStringLiteral(" Tag 1  "), "boxTag1", cboTag1, "cboTag1", host);
    boxTag2 = ComboValueBox(QStringLiteral(" Tag 2 "), "boxTag2", cboTag2, "cboTag2", host);
    boxDate12 = ValueBox(QStringLiteral(" Date Range "), "boxDate12", host);
    BoxDates(boxDate12, dtDate1, dtDate2, "dtDate1", "dtDate2");
    boxReference = ComboValueBox(QStringLiteral(" Reference "), "boxReference", cboReference,
                                 "cboReference", host);
    boxGroup = ComboValueBox(QStringLiteral(" Group "), "boxGroup", cboGroup, "cboGroup", host);
    // Boxes go under the radio group in the order of their options.
    for (QWidget* box : {boxPostcode, boxTag1, boxTag2, boxDate12, boxReference, boxGroup})
        first->addWidget(box);
    // The stretch keeps the boxes at the top when another column is taller.
    first->addStretch();
    groups->addLayout(first, 1);

    auto* second = new QVBoxLayout;
    second->addWidget(
        RadioGroup(QStringLiteral(" Option 2 "),
                   {QStringLiteral("All"), QStringLiteral("If last Test is Abnormal"),
                    QStringLiteral("If last Test is Normal"), QStringLiteral("By Client' Status"),
                    QStringLiteral("By Site"), QStringLiteral("Binaural % loss range"),
                    QStringLiteral("By Group"), QStringLiteral("By Recall Reason"),
                    QStringLiteral("Needs Recall")},
                   QStringLiteral("Option2"), option2, host));
    boxStatus =
        ComboValueBox(QStringLiteral(" Status "), "boxStatus", cboStatus, "cboStatus", host);
    boxSite = ComboValueBox(QStringLiteral(" Site "), "boxSite", cboSite, "cboSite", host);
    boxBinaural = ValueBox(QStringLiteral(" Binaural % Loss  "), "boxBinaural", host);
    BoxNumbers(boxBinaural, spnBinFrom, spnBinTo, "spnBinFrom", "spnBinTo");
    boxGroup2 = ComboValueBox(QStringLiteral(" Group "), "boxGroup2", cboGroup2, "cboGroup2", host);
    boxReason =
        ComboValueBox(QStringLiteral(" Recall Reason "), "boxReason", cboReason, "cboReason", host);
    for (QWidget* box : {boxStatus, boxSite, boxBinaural, boxGroup2, boxReason})
        second->addWidget(box);
    second->addStretch();
    groups->addLayout(second, 1);

    auto* third = new QVBoxLayout;
    // The third column's own date range choice uses the second pair of date pickers, dtDate3 and
    // dtDate4.
    third->addWidget(RadioGroup(QStringLiteral(" Date Range "),
                                {QStringLiteral("All"), QStringLiteral("By date of last test"),
                                 QStringLiteral("By Recall date")},
                                QStringLiteral("DateRange"), dateRange, host));
    boxDate34 = ValueBox(QStringLiteral(" Date Range "), "boxDate34", host);
    BoxDates(boxDate34, dtDate3, dtDate4, "dtDate3", "dtDate4");
    third->addWidget(boxDate34);
    lblNote = new QLabel(QStringLiteral("NOTE: Listing by date of last test only includes "
                                        "Employees who have their LAST test in that date range"),
                         host);
    lblNote->setObjectName(QStringLiteral("lblNote"));
    lblNote->setWordWrap(true);
    lblNote->setVisible(false);
    third->addWidget(lblNote);
    third->addWidget(OutputChoices({QStringLiteral("Screen"), QStringLiteral("Printer"),
                                    QStringLiteral("pdf File"), QStringLiteral("Labels"),
                                    QStringLiteral("Mail Merge"), QStringLiteral("Export")},
                                   output, host, 2));
    // Only the format group is kept as a member; the other radio sets are reached through their
    // button groups.
    grpFormat = RadioGroup(QStringLiteral(" Format"),
                           {QStringLiteral("Audio data"), QStringLiteral("Personal data"),
                            QStringLiteral("Recall"), QStringLiteral("Referral"),
                            QStringLiteral("Short personal")},
                           QStringLiteral("Format"), format, host, 2);
    third->addWidget(grpFormat);
    third->addStretch();
    groups->addLayout(third, 1);
    // Stretch factor 1 on each column and on the row gives the three columns equal width and all
    // the free height.
    layout->addLayout(groups, 1);

    // The footer goes last, below the columns, in the main layout.
    footer.build(host, layout, QStringLiteral("Select "), QStringLiteral("  &Start"));
}

CommonCriteriaBoxes ClientListForm::commonBoxes() const {
    // Aggregate order follows CommonCriteriaBoxes' fields: postcode range, both tags, status,
    // first date range, then the binaural range.
    return {edtPostFrom, edtPostTo, cboTag1,    cboTag2, cboStatus,
            dtDate1,     dtDate2,   spnBinFrom, spnBinTo};
}

} // namespace zentora::gui
