/*
 * Runs the paragraph listing. The constructor builds the form, loads the last date range from the
 * control table, and, when the comment table is open, saves its tag position and deleted flag
 * before hiding deleted rows. start turns the form into criteria, checks them, builds the report
 * and sends it to the screen, the printer or a pdf file. The comment table is put back once, on
 * whichever comes first of done and the destructor.
 */
#include "gui/reports/paragraph_list_window.h"

#include "core/app/clock.h"
#include "core/app/prompter.h"
#include "core/app/settings.h"
#include "core/data/data_module.h"
#include "core/reports/list_control.h"
#include "core/reports/list_reports.h"
#include "gui/app/window_registry.h"
#include "gui/audiometry/paragraph_window.h"
#include "gui/data/date_field.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGroupBox>
#include <QPushButton>

namespace zentora::gui {

TFrmParLst::TFrmParLst(TDM& dm, Settings& settings, Prompter& prompter, QWidget* parent)
    : ListWindowBase(dm, settings, prompter, parent) {
    setObjectName(QStringLiteral("FrmParLst"));
    setWindowTitle(QStringLiteral("Paragraph Listing"));
    form_.build(this);
    attachFooter(form_.footer, QStringLiteral("Margins  Top ="), QStringLiteral("Left ="));
    resize(640, 400);
    useShortDateFormat({form_.dtFrom, form_.dtTo});
    ParagraphListCriteria c;
    // The date range last used is kept in the control table.
    LoadParagraphDates(dm_.TableControl, c);
    form_.dtFrom->setDate(c.from);
    form_.dtTo->setDate(c.to);
    // Only the button being checked is acted on, so the box is visible exactly while "By date
    // updated" (id 1) is checked.
    connect(form_.range, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on)
            form_.boxDate->setVisible(id == 1);
    });
    // When the table is closed, nothing is saved; restoreTable checks isOpen again, so the
    // defaults are never applied.
    if (dm_.TableComment.isOpen()) {
        openedTag_ = dm_.TableComment.activeTagPosition();
        openedShowDeleted_ = dm_.TableComment.showDeleted();
        dm_.TableComment.setShowDeleted(false);
    }
    move(settings_.CallerLeft, settings_.CallerTop);
}

TFrmParLst::~TFrmParLst() {
    restoreTable();
}

void TFrmParLst::done(int result) {
    // The dates are stored on every close, including Cancel.
    StoreParagraphDates(dm_.TableControl, criteria());
    restoreTable();
    ListWindowBase::done(result);
}

void TFrmParLst::restoreTable() {
    // done() and the destructor both call this, and the flag makes the second call do nothing.
    if (restored_)
        return;
    restored_ = true;
    // A DataError while restoring is swallowed so that closing the window always continues.
    try {
        if (dm_.TableComment.isOpen()) {
            dm_.TableComment.setShowDeleted(openedShowDeleted_);
            dm_.TableComment.setActiveTagPosition(openedTag_);
        }
    } catch (const DataError&) {
        // closing never fails over the table's order
    }
}

ParagraphListCriteria TFrmParLst::criteria() const {
    ParagraphListCriteria c;
    c.type = static_cast<ParagraphTestType>(form_.testType->checkedId());
    c.category = static_cast<ParagraphCategory>(form_.category->checkedId());
    c.byDate = form_.range->checkedId() == 1;
    c.from = form_.dtFrom->date();
    c.to = form_.dtTo->date();
    return c;
}

void TFrmParLst::start() {
    const ParagraphListCriteria c = criteria();
    // The dates are stored before the check, so even a rejected run keeps them.
    StoreParagraphDates(dm_.TableControl, c);
    const ParagraphSelection selection = BuildParagraphSelection(c, settings_);
    if (!selection.ok()) {
        prompter_.beep();
        prompter_.warn(selection.error);
        return;
    }
    // Format id 1 is "Print Text"; any other id lists titles only.
    const bool withText = form_.format->checkedId() == 1;
    ReportDocument document;
    BuildParagraphListReport(document, dm_, selection, withText, settings_, zentora::today());
    const int output = form_.output->checkedId();
    // Any id other than 0 or 1, including -1 when nothing is checked, sends the report to a pdf
    // file.
    const ListOutput to = output == 0   ? ListOutput::Screen
                          : output == 1 ? ListOutput::Printer
                                        : ListOutput::PdfFile;
    runReport(document, to,
              withText ? QStringLiteral("Paragraphs_Text.pdf")
                       : QStringLiteral("Paragraphs_List.pdf"));
    btnExit_->setFocus();
    // After each run, the test type and range go back to their first buttons; category and format
    // keep their choice.
    form_.testType->button(0)->setChecked(true);
    form_.range->button(0)->setChecked(true);
}

void RegisterParagraphListWindow(Settings& settings, Prompter& prompter) {
    auto open = [&settings, &prompter](QWidget* parent) {
        // With no data module, the opener does nothing.
        if (!DM)
            return;
        TFrmParLst window(*DM, settings, prompter, parent);
        window.exec();
    };
    RegisterWindow(QStringLiteral("ListParagraphs"), open);
    // The same opener serves the menu item and the paragraph library's print action.
    TFrmGetComment::setListingPrinter(open);
}

} // namespace zentora::gui
