/*
 * Runs a single untag pass over clients from a modal dialog, and adds a preview of deleted records
 * and the menu entries for both. The constructor opens the control record with InitControl("OPEN")
 * and loads its tag field into the combo box. Each later change of choice is written back to that
 * field, and release() closes the control again when the dialog finishes or is destroyed. Start
 * passes the chosen code to UntagClients with a callback that drives the gauge, then shows the
 * result and sounds an alert when clients were left locked or the run failed.
 */
#include "gui/clients/untag_window.h"

#include "core/app/clock.h"
#include "core/app/prompter.h"
#include "core/app/settings.h"
#include "core/clients/client_codes.h"
#include "core/clients/untag_clients.h"
#include "core/data/data_module.h"
#include "core/reports/deleted_list.h"
#include "gui/app/window_registry.h"
#include "gui/data/form_helpers.h"
#include "gui/reports/report_output.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace zentora::gui {

namespace {

// The constructor reads this field and tagChosen writes it, so the stored choice and the combo box
// always refer to the same field.
const QString& kTagField = fields::control::INTEGER2;

} // namespace

TFrmUntag::TFrmUntag(TDM& dm, Settings& settings, Prompter& prompter, QWidget* parent)
    : QDialog(parent), dm_(dm), settings_(settings), prompter_(prompter) {
    setObjectName(QStringLiteral("FrmUntag"));
    setWindowTitle(QStringLiteral("Untag Employees"));
    form_.build(this);
    SetPanelColour(this, settings_.SchemeFormColour);
    // This item comes first with data "0", so index 0 is the fallback when the stored code matches
    // no item in the list.
    form_.tag->addItem(QStringLiteral("No tag"), QStringLiteral("0"));
    FillCodeCombo(form_.tag, Tag1Items(settings_));
    form_.gauge->setValue(0);
    // This stays 0 when the control table is closed or opening it throws, which selects "No tag".
    int chosen = 0;
    try {
        if (dm_.TableControl.isOpen()) {
            dm_.InitControl(QStringLiteral("OPEN"));
            // This is set only after InitControl succeeds, and it controls both the write-back in
            // tagChosen and the CLOSE call in release.
            controlHeld_ = true;
            chosen = int(dm_.TableControl.number(kTagField));
        }
    } catch (const DataError& e) {
        prompter_.error(e.message());
    }
    const int index = CodeIndex(form_.tag, QString::number(chosen));
    // A stored code missing from the list, for example 7 with no item for 7, gives a negative
    // index and falls back to "No tag".
    form_.tag->setCurrentIndex(index < 0 ? 0 : index);
    // The signal is connected only after the first selection is made, so loading the stored value
    // does not write it straight back.
    connect(form_.tag, &QComboBox::currentIndexChanged, this, &TFrmUntag::tagChosen);
    connect(form_.start, &QPushButton::clicked, this, &TFrmUntag::BtnStartClick);
    connect(form_.close, &QPushButton::clicked, this, &QDialog::accept);
    resize(sizeHint().expandedTo(QSize(380, 220)));
}

TFrmUntag::~TFrmUntag() {
    release();
}

void TFrmUntag::tagChosen() {
    if (!controlHeld_)
        return;
    try {
        // The item's data is converted text to int, so data that is not a number is stored as 0.
        dm_.TableControl.setNumber(kTagField, form_.tag->currentData().toString().toInt());
    } catch (const DataError& e) {
        prompter_.error(e.message());
    }
}

void TFrmUntag::BtnStartClick() {
    // BtnStartClick is public and can be called directly, so it checks the hidden Start button
    // instead of relying on the button being clickable.
    if (form_.start->isHidden())
        return; // one run per opening
    const int tag = form_.tag->currentData().toString().toInt();
    form_.gauge->show();
    form_.start->hide();
    form_.close->setText(QStringLiteral("Exit"));
    form_.tag->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const UntagResult result = UntagClients(dm_, prompter_, appClock(), tag, [this](int percent) {
        form_.gauge->setValue(percent);
        // User input is excluded so the gauge can repaint during the run without clicks reaching
        // the dialog.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    QApplication::restoreOverrideCursor();
    form_.count->setText(UntagResultText(result));
    // The gauge is set to 100 whatever percentage the callback last reported.
    form_.gauge->setValue(100);
    // Rows left tagged are worth more than a line in the window.
    if (result.locked > 0 || !result.failure.isEmpty()) {
        prompter_.beep();
        prompter_.warn(UntagResultText(result));
    }
}

// release runs before the base class closes the dialog, so the control record is closed by Close
// or Escape and not only by destruction.
void TFrmUntag::done(int result) {
    release();
    QDialog::done(result);
}

// This can be called from done and from the destructor. released_ is set before the work, so an
// exception is reported once and the release is never retried.
void TFrmUntag::release() {
    if (released_)
        return;
    released_ = true;
    try {
        if (dm_.TableClient.isOpen())
            dm_.TableClient.first();
        if (controlHeld_)
            dm_.InitControl(QStringLiteral("CLOSE"));
    } catch (const DataError& e) {
        prompter_.error(e.message());
    }
}

void ShowDeletedRecordList(TDM& dm, const Settings& settings, Prompter& prompter, QWidget* parent) {
    ReportDocument document;
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The wait cursor covers only the record scan, and it is restored before the report is
        // built.
        std::vector<DeletedRecordLine> lines = CollectDeletedRecords(dm, settings);
        QApplication::restoreOverrideCursor();
        BuildDeletedRecordReport(document, std::move(lines), settings, appClock().today());
    } catch (const DataError& e) {
        // The catch restores the cursor set before collecting the records, so a failure does not
        // leave the wait cursor showing.
        QApplication::restoreOverrideCursor();
        prompter.beep();
        prompter.error(e.message());
        return;
    }
    // The preview is reached only when the report was built, and only the Failed outcome is
    // reported.
    PreviewDestination preview(parent);
    const ReportOutcome outcome = preview.deliver(document);
    if (outcome.status == ReportOutcome::Status::Failed) {
        prompter.beep();
        prompter.error(outcome.message);
    }
}

void RegisterUntagWindows(Settings& settings, Prompter& prompter) {
    // Both lambdas capture settings and prompter by reference, so those objects must outlive the
    // registered windows. Nothing opens while DM is null.
    RegisterWindow(QStringLiteral("UntagClients"), [&settings, &prompter](QWidget* parent) {
        if (!DM)
            return;
        // The dialog lives on the stack, so its destructor runs release as soon as exec returns.
        TFrmUntag window(*DM, settings, prompter, parent);
        window.exec();
    });
    RegisterWindow(QStringLiteral("ListDeleted"), [&settings, &prompter](QWidget* parent) {
        if (DM)
            ShowDeletedRecordList(*DM, settings, prompter, parent);
    });
}

} // namespace zentora::gui
