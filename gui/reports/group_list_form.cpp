#include "gui/reports/group_list_form.h"

#include "gui/reports/list_form_parts.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zentora::gui {

namespace {

QLabel* heading(const QString& text, QWidget* host) {
    auto* label = new QLabel(text, host);
    label->setObjectName(QStringLiteral("lblHeading"));
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() + 4);
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

void GroupListForm::build(QWidget* host) {
    auto* layout = new QVBoxLayout(host);
    lblHeading = heading(QStringLiteral("List Groups"), host);
    layout->addWidget(lblHeading);
    options = new QButtonGroup(host);
    output = new QButtonGroup(host);
    auto* row = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(RadioGroup(QStringLiteral(" Options"),
                               {QStringLiteral("All"), QStringLiteral("By Tag")},
                               QStringLiteral("Options"), options, host));
    boxTag = ValueBox(QStringLiteral(" Tag 1  "), "boxTag", host);
    cboTag = BoxCombo(boxTag, "cboTag");
    lblTagPicture = new QLabel(boxTag);
    lblTagPicture->setObjectName(QStringLiteral("lblTagPicture"));
    lblTagPicture->setMinimumSize(20, 20);
    boxTag->layout()->addWidget(lblTagPicture);
    left->addWidget(boxTag);
    left->addStretch();
    row->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(RadioGroup(
        QStringLiteral(" Ouput "),
        {QStringLiteral("Screen"), QStringLiteral("pdf File"), QStringLiteral("Printer")},
        QStringLiteral("Output"), output, host));
    right->addStretch();
    row->addLayout(right, 1);
    layout->addLayout(row, 1);
    footer.build(host, layout, QStringLiteral("Select "), QStringLiteral("  &Start"));
}

} // namespace zentora::gui
