/*
 * Lays out the paragraph list window. A heading is followed by a row holding the test type and
 * category radio groups, then a right-hand column with the range choice, a date range box, the
 * output and format choices, and a stretch; the shared footer comes last. The window reads each
 * button group's checked id as the position of its caption, for example range id 1 for "By date
 * updated", so the captions must keep their order.
 */
#include "gui/reports/paragraph_list_form.h"

#include "gui/data/date_field.h"
#include "gui/reports/list_form_parts.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zentora::gui {

void ParagraphListForm::build(QWidget* host) {
    auto* layout = new QVBoxLayout(host);
    lblHeading = ListHeading(QStringLiteral("Print or List Stored Paragraphs"), host);
    layout->addWidget(lblHeading);
    // The button groups are parented to the host and live as long as the window.
    testType = new QButtonGroup(host);
    category = new QButtonGroup(host);
    range = new QButtonGroup(host);
    output = new QButtonGroup(host);
    format = new QButtonGroup(host);
    auto* row = new QHBoxLayout;
    row->addWidget(
        RadioGroup(QStringLiteral(" Test Type "),
                   {QStringLiteral("All"), QStringLiteral("Hearing Test"), QStringLiteral("Tymp"),
                    QStringLiteral("History"), QStringLiteral("Note")},
                   QStringLiteral("TestType"), testType, host));
    row->addWidget(
        RadioGroup(QStringLiteral(" Category "),
                   {QStringLiteral("All"), QStringLiteral("None"), QStringLiteral("Normal"),
                    QStringLiteral("Mild"), QStringLiteral("Moderate"), QStringLiteral("Severe"),
                    QStringLiteral("Profound")},
                   QStringLiteral("Category"), category, host));
    auto* right = new QVBoxLayout;
    right->addWidget(RadioGroup(QStringLiteral(" Range "),
                                {QStringLiteral("All"), QStringLiteral("By date updated")},
                                QStringLiteral("Range"), range, host));
    // The window shows this box only while range id 1 is checked.
    boxDate = ValueBox(QStringLiteral(" Date Range "), "boxDate", host);
    BoxDates(boxDate, dtFrom, dtTo, "dtFrom", "dtTo");
    right->addWidget(boxDate);
    right->addWidget(
        OutputChoices({QStringLiteral("Screen"), QStringLiteral("Printer"), QStringLiteral("pdf")},
                      output, host));
    right->addWidget(RadioGroup(QStringLiteral(" Format"),
                                {QStringLiteral("List Titles"), QStringLiteral("Print Text")},
                                QStringLiteral("Format"), format, host));
    right->addStretch();
    // A stretch factor of 1 gives the right-hand column the spare width.
    row->addLayout(right, 1);
    layout->addLayout(row, 1);
    footer.build(host, layout, QStringLiteral("Printer Setup"), QStringLiteral("&Start  "));
}

} // namespace zentora::gui
