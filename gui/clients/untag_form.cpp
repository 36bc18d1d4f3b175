/*
 * Builds the untag dialog's widgets into a host: a wrapped note, a tag combo box inside a group
 * box, a progress gauge that starts hidden, a count label, and Start and Close buttons pushed to
 * the right. Each widget is created with the host or the box as parent. build fills the struct's
 * pointers and must run before any of them is read.
 */
#include "gui/clients/untag_form.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace zentora::gui {

void UntagForm::build(QWidget* host) {
    auto* outer = new QVBoxLayout(host);
    note = new QLabel(QStringLiteral("Select the tag you want to remove. All Employees with this "
                                     "tag will be untagged"),
                      host);
    note->setObjectName(QStringLiteral("LblNote"));
    note->setWordWrap(true);
    outer->addWidget(note);
    auto* box = new QGroupBox(QStringLiteral(" Tag "), host);
    box->setObjectName(QStringLiteral("GrpTag"));
    auto* boxLayout = new QHBoxLayout(box);
    tag = new QComboBox(box);
    tag->setObjectName(QStringLiteral("CboTag"));
    boxLayout->addWidget(tag, 1);
    outer->addWidget(box);
    gauge = new QProgressBar(host);
    gauge->setObjectName(QStringLiteral("Gauge"));
    // The gauge counts in percent, from 0 to 100.
    gauge->setRange(0, 100);
    gauge->hide();
    outer->addWidget(gauge);
    count = new QLabel(QStringLiteral("Number untagged:"), host);
    count->setObjectName(QStringLiteral("LblCount"));
    count->setWordWrap(true);
    outer->addWidget(count);
    // The stretch keeps the buttons at the bottom when the dialog is taller than its contents.
    outer->addStretch();
    auto* buttons = new QHBoxLayout;
    start = new QPushButton(QStringLiteral("Start"), host);
    start->setObjectName(QStringLiteral("BtnStart"));
    close = new QPushButton(QStringLiteral("&Close   "), host);
    close->setObjectName(QStringLiteral("BtnClose"));
    buttons->addStretch();
    buttons->addWidget(start);
    buttons->addWidget(close);
    outer->addLayout(buttons);
}

} // namespace zentora::gui
