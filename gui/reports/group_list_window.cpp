/*
 * Runs the Group Listing dialog, where the user picks "No Tag" or one of tags 1 to 15, sees that
 * tag's picture, and presses Start to build a group list report. The chosen tag is loaded from the
 * control table and saved back to it. While the window is open, the group table hides deleted
 * records. restoreTable puts back that setting and the remembered tag position once, from done or
 * from the destructor.
 */
#include "gui/reports/group_list_window.h"

#include "core/app/clock.h"
#include "core/app/prompter.h"
#include "core/app/settings.h"
#include "core/data/data_module.h"
#include "core/data/tag_pictures.h"
#include "core/reports/list_control.h"
#include "core/reports/list_reports.h"
#include "gui/app/window_registry.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>

namespace zentora::gui {

TFrmGroupLst::TFrmGroupLst(TDM& dm, Settings& settings, Prompter& prompter, QWidget* parent)
    : ListWindowBase(dm, settings, prompter, parent) {
    setObjectName(QStringLiteral("FrmGroupLst"));
    setWindowTitle(QStringLiteral("Group Listing"));
    form_.build(this);
    attachFooter(form_.footer, QStringLiteral("Margins top="), QStringLiteral("left="));
    resize(560, 330);
    // "No Tag" carries -1, so chosenTag returns -1 for it and the tag number itself for every
    // other item.
    form_.cboTag->addItem(QStringLiteral("No Tag"), -1);
    for (int tag = 1; tag <= 15; ++tag)
        form_.cboTag->addItem(GroupTagName(settings_, tag), tag);
    const int stored = LoadGroupTag(dm_.TableControl);
    // A stored value with no matching item, such as 0, makes findData return -1, which std::max
    // turns into index 0, "No Tag".
    form_.cboTag->setCurrentIndex(std::max(0, form_.cboTag->findData(stored)));
    showTagPicture();
    connect(form_.cboTag, &QComboBox::currentIndexChanged, this, [this] { showTagPicture(); });
    // idToggled also fires for the button being unchecked, so acting only when on is true shows
    // the tag box for option 1 and hides it for any other choice.
    connect(form_.options, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on)
            form_.boxTag->setVisible(id == 1);
    });
    if (dm_.TableGroup.isOpen()) {
        openedTag_ = dm_.TableGroup.activeTagPosition();
        dm_.TableGroup.setShowDeleted(false);
    }
    move(settings_.CallerLeft, settings_.CallerTop);
}

TFrmGroupLst::~TFrmGroupLst() {
    restoreTable();
}

void TFrmGroupLst::done(int result) {
    // The tag is saved before the base class's done sends "CLOSE" to the control record.
    StoreGroupTag(dm_.TableControl, chosenTag());
    restoreTable();
    ListWindowBase::done(result);
}

void TFrmGroupLst::restoreTable() {
    if (restored_)
        return;
    // The flag is set before the table is touched, so a call that throws is not repeated by the
    // destructor.
    restored_ = true;
    try {
        if (dm_.TableGroup.isOpen()) {
            dm_.TableGroup.setShowDeleted(true);
            dm_.TableGroup.setActiveTagPosition(openedTag_);
        }
    } catch (const DataError&) {
        // closing never fails over the table's order
    }
}

int TFrmGroupLst::chosenTag() const {
    return form_.cboTag->currentData().toInt();
}

void TFrmGroupLst::showTagPicture() {
    const QImage picture = TagPicture(chosenTag());
    form_.lblTagPicture->setPixmap(picture.isNull() ? QPixmap() : QPixmap::fromImage(picture));
}

void TFrmGroupLst::start() {
    if (!dm_.TableGroup.isOpen() || dm_.TableGroup.recordCount() == 0) {
        prompter_.beep();
        showResult(QStringLiteral("No matching data"));
        prompter_.inform(QStringLiteral("No matching data"));
        return;
    }
    StoreGroupTag(dm_.TableControl, chosenTag());
    const GroupSelection selection =
        BuildGroupSelection({form_.options->checkedId() == 1, chosenTag()}, settings_);
    ReportDocument document;
    BuildGroupListReport(document, dm_, selection, settings_, zentora::today());
    // Button id 0 goes to the screen, 2 to the printer, and any other id, here 1, to a PDF file.
    const int output = form_.output->checkedId();
    const ListOutput to = output == 0   ? ListOutput::Screen
                          : output == 2 ? ListOutput::Printer
                                        : ListOutput::PdfFile;
    runReport(document, to, QStringLiteral("Group.pdf"));
}

void RegisterGroupListWindow(Settings& settings, Prompter& prompter) {
    RegisterWindow(QStringLiteral("ListGroups"), [&settings, &prompter](QWidget* parent) {
        if (!DM)
            return;
        // The window lives on the stack, so its destructor restores the group table as soon as
        // exec returns.
        TFrmGroupLst window(*DM, settings, prompter, parent);
        window.exec();
    });
}

} // namespace zentora::gui
