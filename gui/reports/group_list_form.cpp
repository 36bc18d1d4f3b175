/*
 * Lays out the group list window on a host widget: a heading, an All or By Tag choice with a tag
 * combo box, the output choices and the shared footer. The tag box also holds a picture label,
 * added to the box's own layout.
 */
#include "gui/reports/group_list_form.h"

#include "gui/reports/list_form_parts.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zentora::gui {

void GroupListForm::build(QWidget* host) {
    auto* layout = new QVBoxLayout(host);
    lblHeading = ListHeading(QStringLiteral("List Groups"), host);
    layout->addWidget(lblHeading);
    // The host owns both button groups, so they live as long as the window.
    options = new QButtonGroup(host);
    output = new QButtonGroup(host);
    auto* row = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(RadioGroup(QStringLiteral(" Options"),
                               {QStringLiteral("All"), QStringLiteral("By Tag")},
                               QStringLiteral("Options"), options, host));
    boxTag = ComboValueBox(QStringLiteral(" Tag 1  "), "boxTag", cboTag, "cboTag", host);
    lblTagPicture = new QLabel(boxTag);
    lblTagPicture->setObjectName(QStringLiteral("lblTagPicture"));
    // Keeps at least 20 by 20 pixels for the tag picture.
    lblTagPicture->setMinimumSize(20, 20);
    boxTag->layout()->addWidget(lblTagPicture);
    left->addWidget(boxTag);
    left->addStretch();
    row->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(OutputChoices(
        {QStringLiteral("Screen"), QStringLiteral("pdf File"), QStringLiteral("Printer")}, output,
        host));
    right->addStretch();
    row->addLayout(right, 1);
    layout->addLayout(row, 1);
    footer.build(host, layout, QStringLiteral("Select "), QStringLiteral("  &Start"));
}

} // namespace zentora::gui
