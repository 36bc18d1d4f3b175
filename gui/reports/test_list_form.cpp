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
    lblHeading = new QLabel(QStringLiteral("List Tests"), host);
    lblHeading->setObjectName(QStringLiteral("lblHeading"));
    QFont heading = lblHeading->font();
    heading.setPointSizeF(heading.pointSizeF() + 4);
    heading.setBold(true);
    lblHeading->setFont(heading);
    layout->addWidget(lblHeading);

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
    boxTag1 = ValueBox(QStringLiteral(" Tag  1"), "boxTag1", host);
    cboTag1 = BoxCombo(boxTag1, "cboTag1");
    boxTag2 = ValueBox(QStringLiteral(" Tag 2 "), "boxTag2", host);
    cboTag2 = BoxCombo(boxTag2, "cboTag2");
    boxPostcode = ValueBox(QStringLiteral(" Postcode Range "), "boxPostcode", host);
    BoxRange(boxPostcode, edtPostFrom, edtPostTo, "edtPostFrom", "edtPostTo", 10);
    boxGroup = ValueBox(QStringLiteral(" Group "), "boxGroup", host);
    cboGroup = BoxCombo(boxGroup, "cboGroup");
    boxSite = ValueBox(QStringLiteral(" Site "), "boxSite", host);
    cboSite = BoxCombo(boxSite, "cboSite");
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
    edtKeyword->setMaxLength(16);
    boxKeyword->layout()->addWidget(edtKeyword);
    boxStatus = ValueBox(QStringLiteral(" Status "), "boxStatus", host);
    cboStatus = BoxCombo(boxStatus, "cboStatus");
    boxBinaural = ValueBox(QStringLiteral(" Binaural % Loss  "), "boxBinaural", host);
    BoxNumbers(boxBinaural, spnBinFrom, spnBinTo, "spnBinFrom", "spnBinTo");
    for (QWidget* box : {boxKeyword, boxStatus, boxBinaural})
        second->addWidget(box);
    second->addStretch();
    groups->addLayout(second, 1);

    auto* third = new QVBoxLayout;
    third->addWidget(RadioGroup(QStringLiteral(" Date Range "),
                                {QStringLiteral("All"), QStringLiteral("By date of test")},
                                QStringLiteral("DateRange"), dateRange, host));
    boxDate = ValueBox(QStringLiteral(" Date Range "), "boxDate", host);
    BoxDates(boxDate, dtDate1, dtDate2, "dtDate1", "dtDate2");
    third->addWidget(boxDate);
    third->addWidget(RadioGroup(QStringLiteral(" Ouput "),
                                {QStringLiteral("Screen"), QStringLiteral("pdf File"),
                                 QStringLiteral("Printer"), QStringLiteral("Export")},
                                QStringLiteral("Output"), output, host, 2));
    third->addStretch();
    groups->addLayout(third, 1);
    layout->addLayout(groups, 1);

    footer.build(host, layout, QStringLiteral("Select "), QStringLiteral("  &Start"));
}

} // namespace zentora::gui
