/*
 * Runs the threshold shift report window. The constructor builds the form, attaches the footer,
 * fills the rule, group and site lists and clears both dates. start validates the selection,
 * brings stored shift evaluations up to date, collects the rows, builds the report document and
 * hands it to runReport for the chosen output. RegisterShiftListWindow makes the window openable
 * by the name "ListShifts", as a blocking dialog shown only while DM exists.
 */
#include "gui/reports/shift_list_window.h"

#include "core/app/clock.h"
#include "core/app/prompter.h"
#include "core/app/settings.h"
#include "core/audiometry/shift_store.h"
#include "core/data/data_module.h"
#include "core/reports/shift_report.h"
#include "gui/app/window_registry.h"
#include "gui/data/date_field.h"
#include "gui/data/form_helpers.h"

#include <QButtonGroup>
#include <QComboBox>

namespace zentora::gui {

namespace {

QString chosenValue(const QComboBox* combo) {
    // Index 0 is the "All" item and -1 means nothing is selected; both give an empty string.
    return combo->currentIndex() <= 0 ? QString() : combo->currentText();
}

} // namespace

TFrmShiftLst::TFrmShiftLst(TDM& dm, Settings& settings, Prompter& prompter, QWidget* parent)
    : ListWindowBase(dm, settings, prompter, parent) {
    setObjectName(QStringLiteral("FrmShiftLst"));
    setWindowTitle(QStringLiteral("Threshold Shift Report"));
    form_.build(this);
    attachFooter(form_.footer, QStringLiteral("Margins top="), QStringLiteral("left="));
    fillLists();
    // The date fields keep their own format unless the settings give one.
    if (!settings_.ShortDateFormat.isEmpty()) {
        form_.dtFrom->setDisplayFormat(settings_.ShortDateFormat);
        form_.dtTo->setDisplayFormat(settings_.ShortDateFormat);
    }
    // Both dates start cleared.
    form_.dtFrom->clear();
    form_.dtTo->clear();
    move(settings_.CallerLeft, settings_.CallerTop);
}

void TFrmShiftLst::fillLists() {
    form_.cboRule->addItem(QStringLiteral("All rules in use"));
    try {
        // The item text is the rule's caption plus a not-in-use mark; the rule's name rides along
        // as item data, which selection reads.
        for (const ShiftRule& rule : ReadShiftRules(settings_.DataFolder))
            form_.cboRule->addItem(rule.caption +
                                       (rule.inUse ? QString() : QStringLiteral(" (not in use)")),
                                   rule.name);
    } catch (const DataError& e) {
        // After a failed read the list holds only the "All rules in use" item, and the window
        // still opens.
        showResult(e.message());
    }
    form_.cboGroup->addItem(QStringLiteral("All groups"));
    form_.cboGroup->addItems(TableValues(dm_.TableGroup, QStringLiteral("GROUP")));
    form_.cboSite->addItem(QStringLiteral("All sites"));
    form_.cboSite->addItems(TableValues(dm_.TableSite, QStringLiteral("SITE")));
}

ShiftReportSelection TFrmShiftLst::selection() const {
    ShiftReportSelection s;
    // The rule is taken from the item data rather than the text, because the text may carry " (not
    // in use)".
    s.rule =
        form_.cboRule->currentIndex() <= 0 ? QString() : form_.cboRule->currentData().toString();
    s.group = chosenValue(form_.cboGroup);
    s.site = chosenValue(form_.cboSite);
    s.from = form_.dtFrom->date();
    s.to = form_.dtTo->date();
    return s;
}

void TFrmShiftLst::start() {
    const ShiftReportSelection chosen = selection();
    // Any non-empty problem text stops the run before any data is read.
    if (const QString problem = ShiftSelectionProblem(chosen); !problem.isEmpty()) {
        prompter_.beep();
        prompter_.warn(problem);
        return;
    }
    ShiftReportData data;
    try {
        // Tests nobody evaluated yet (stored by another program, or before the rules changed)
        // would be missing from the report without a word.
        WaitCursor wait;
        EvaluateMissingShifts(settings_.DataFolder, zentora::today());
        data = CollectShiftReport(settings_.DataFolder, chosen);
    } catch (const DataError& e) {
        // On a read failure no report is built; the result line and an error prompt say why.
        prompter_.beep();
        showResult(QStringLiteral("The threshold shifts cannot be read"));
        prompter_.error(e.message());
        return;
    }
    // For example, 3 rows show "3 shifted ears" and 1 row shows "1 shifted ear".
    showResult(data.rows.size() == 1 ? QStringLiteral("1 shifted ear")
                                     : QStringLiteral("%1 shifted ears").arg(data.rows.size()));
    // Title is set in settings_ before BuildShiftReport, which is given the settings.
    settings_.Title = QStringLiteral("Threshold Shift Report");
    ReportDocument document;
    BuildShiftReport(document, data, settings_, zentora::today());
    const int output = form_.output->checkedId();
    // Any other id, including -1 when no button is checked, goes to a PDF file.
    const ListOutput to = output == 0   ? ListOutput::Screen
                          : output == 2 ? ListOutput::Printer
                                        : ListOutput::PdfFile;
    runReport(document, to, QStringLiteral("Shifts.pdf"));
}

void RegisterShiftListWindow(Settings& settings, Prompter& prompter) {
    RegisterWindow(QStringLiteral("ListShifts"), [&settings, &prompter](QWidget* parent) {
        // Without a data module nothing opens.
        if (!DM)
            return;
        TFrmShiftLst window(*DM, settings, prompter, parent);
        // exec blocks until the window closes, so the window can live on the stack.
        window.exec();
    });
}

} // namespace zentora::gui
