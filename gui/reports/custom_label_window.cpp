/*
 * Runs the Print Custom Labels dialog, which prints copies of one client's address from a chosen
 * position on a label sheet, or one envelope. The dialog builds its form, connects the controls
 * and fills them from the settings. The sheet picture follows the label sheet in the settings, and
 * clicking a box or changing a start spin repaints the chosen position. The print buttons check
 * for a client, write the choices back to the settings, build a document and hand it to the
 * delivery function. That function is DeliverLabels unless setDelivery replaces it.
 */
#include "gui/reports/custom_label_window.h"

#include "core/app/prompter.h"
#include "core/app/settings.h"
#include "core/reports/label_sheet.h"
#include "gui/data/form_helpers.h"
#include "gui/reports/page_setup_window.h"
#include "gui/reports/printer_choice.h"
#include "gui/reports/report_output.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <algorithm>

namespace zentora::gui {

ReportOutcome DeliverLabels(ReportDocument& document, LabelOutput output, QWidget* parent) {
    if (output == LabelOutput::Screen)
        return PreviewDestination(parent).deliver(document);
    return PrinterDestination().deliver(document);
}

// Signals are wired before FormCreate, so the values it sets already repaint the sheet.
TFrmCustomLabel::TFrmCustomLabel(Settings& settings, Prompter& prompter,
                                 std::optional<AddressFields> client, QWidget* parent)
    : QDialog(parent), settings_(settings), prompter_(prompter), client_(std::move(client)),
      deliver_(DeliverLabels) {
    setObjectName(QStringLiteral("FrmCustomLabel"));
    setWindowTitle(QStringLiteral("Print Custom Labels"));
    form_.build(this);
    wire();
    FormCreate();
}

// The sheet, and so the spin ranges, are built before the stored start is loaded. setValue clamps,
// so a stored column 5 on a three-column sheet shows as 3. The count is at least 1.
void TFrmCustomLabel::FormCreate() {
    form_.labelsFor->setVisible(client_.has_value());
    form_.client->setChecked(client_.has_value());
    showSheet();
    form_.startColumn->setValue(settings_.LabelStartColumn);
    form_.startRow->setValue(settings_.LabelStartRow);
    form_.count->setValue(std::max(1, settings_.LabelCount));
    showMargins();
    form_.envelopeTop->setValue(settings_.EnvelopeTopMargin);
    form_.envelopeLeft->setValue(settings_.EnvelopeLeftMargin);
    form_.printerName->setText(PrinterCaption());
    SetPanelColour(this, settings_.SchemeFormColour);
    SetPanelColour(form_.sheet, settings_.SchemePanelColour);
    paintStart();
}

void TFrmCustomLabel::wire() {
    connect(form_.startColumn, &QSpinBox::valueChanged, this, &TFrmCustomLabel::paintStart);
    connect(form_.startRow, &QSpinBox::valueChanged, this, &TFrmCustomLabel::paintStart);
    connect(form_.labels, &QPushButton::clicked, this, &TFrmCustomLabel::BtnLabelsClick);
    connect(form_.envelope, &QPushButton::clicked, this, &TFrmCustomLabel::BtnEnvelopeClick);
    connect(form_.setup, &QPushButton::clicked, this, &TFrmCustomLabel::BtnSetupClick);
    connect(form_.select, &QPushButton::clicked, this, &TFrmCustomLabel::BtnSelectClick);
    connect(form_.exit, &QPushButton::clicked, this, &QDialog::reject);
}

// The picture follows the sheet of the settings: its columns, and the rows that fit the paper.
void TFrmCustomLabel::showSheet() {
    const LabelSheet sheet = LabelSheetFromSettings(settings_);
    // Columns are held to 1–12 and rows to 1–30, and any boxes buildSheet adds to reach 3 × 8 are
    // hidden. For example, 2 columns of 7 rows build 24 boxes and hide column 3 and row 8.
    columns_ = std::clamp(sheet.columns, 1, 12);
    rows_ = std::clamp(sheet.rowsPerColumn(), 1, 30);
    form_.buildSheet(columns_, rows_);
    for (int c = 0; c < int(form_.boxes.size()); ++c)
        for (int r = 0; r < int(form_.boxes[size_t(c)].size()); ++r) {
            QPushButton* box = form_.boxes[size_t(c)][size_t(r)];
            box->setVisible(c < columns_ && r < rows_);
            // The boxes are new on each rebuild, so each gets one connection, passing its 1-based
            // column and row.
            connect(box, &QPushButton::clicked, this, [this, c, r] { boxClicked(c + 1, r + 1); });
        }
    form_.startColumn->setRange(1, columns_);
    form_.startRow->setRange(1, rows_);
    paintStart();
}

void TFrmCustomLabel::showMargins() {
    form_.labelTop->setValue(settings_.TopMargins.Label);
    form_.labelLeft->setValue(settings_.LeftMargins.Label);
}

// paintStart is called directly because valueChanged is not emitted when the clicked box is
// already the start.
void TFrmCustomLabel::boxClicked(int column, int row) {
    form_.startColumn->setValue(column);
    form_.startRow->setValue(row);
    paintStart();
}

void TFrmCustomLabel::paintStart() {
    // Spin values are 1-based; box indexes are 0-based.
    const int column = form_.startColumn->value() - 1;
    const int row = form_.startRow->value() - 1;
    for (int c = 0; c < int(form_.boxes.size()); ++c)
        for (int r = 0; r < int(form_.boxes[size_t(c)].size()); ++r) {
            QPushButton* box = form_.boxes[size_t(c)][size_t(r)];
            const bool chosen = c == column && r == row;
            box->setProperty("chosen", chosen);
            box->setStyleSheet(
                chosen ? QStringLiteral("background: red; color: white; border: 1px solid darkred;")
                       : QStringLiteral("background: white; color: black; "
                                        "border: 1px solid gray;"));
        }
}

LabelOutput TFrmCustomLabel::output() const {
    return form_.screen->isChecked() ? LabelOutput::Screen : LabelOutput::Printer;
}

// Printing needs both a client passed in and the Client choice checked; the message says which one
// is missing.
bool TFrmCustomLabel::haveClient() {
    if (client_ && form_.client->isChecked())
        return true;
    prompter_.beep();
    prompter_.inform(client_ ? QStringLiteral("Choose Client under \"Labels for\" first.")
                             : QStringLiteral("There is no client selected to print for."));
    return false;
}

// Label margins are not saved here; BtnLabelsClick writes them itself.
void TFrmCustomLabel::rememberChoices() {
    settings_.LabelStartColumn = form_.startColumn->value();
    settings_.LabelStartRow = form_.startRow->value();
    settings_.LabelCount = form_.count->value();
    settings_.EnvelopeTopMargin = form_.envelopeTop->value();
    settings_.EnvelopeLeftMargin = form_.envelopeLeft->value();
}

// Only a Failed outcome keeps the dialog open with an error; any other status closes it as
// accepted.
void TFrmCustomLabel::run(ReportDocument document) {
    const ReportOutcome outcome = deliver_(document, output(), this);
    if (outcome.status == ReportOutcome::Status::Failed) {
        prompter_.beep();
        prompter_.error(outcome.message);
        return;
    }
    accept();
}

void TFrmCustomLabel::BtnLabelsClick() {
    if (!haveClient())
        return;
    // The label margins live in the workstation file.
    settings_.TopMargins.Label = form_.labelTop->value();
    settings_.LeftMargins.Label = form_.labelLeft->value();
    // Saving happens only when a workstation file path is set. A failed write brings a Cancel-only
    // prompt, and printing still goes on.
    if (!settings_.WorkstationIniPath.isEmpty() &&
        !SaveWorkstationSettings(settings_, settings_.WorkstationIniPath))
        prompter_.ask({QStringLiteral("IniFile Write Error"),
                       {},
                       PromptIcon::Warning,
                       unsigned(PromptButton::Cancel)});
    rememberChoices();
    // Start column, start row and label count, in that order.
    const LabelRun labels{form_.startColumn->value(), form_.startRow->value(),
                          form_.count->value()};
    run(SingleClientLabelReport(settings_, *client_, labels));
}

void TFrmCustomLabel::BtnEnvelopeClick() {
    if (!haveClient())
        return;
    rememberChoices();
    run(EnvelopeReport(settings_, *client_,
                       {form_.envelopeTop->value(), form_.envelopeLeft->value()}));
}

// Page setup may change the label sheet, so the sheet is rebuilt and the margins reloaded
// afterwards. The new ranges clamp a start that lies beyond the new sheet.
void TFrmCustomLabel::BtnSetupClick() {
    OpenPageSetup(settings_, prompter_, PageSetupTab::Label, this);
    showSheet();
    showMargins();
    form_.envelopeTop->setValue(settings_.EnvelopeTopMargin);
    form_.envelopeLeft->setValue(settings_.EnvelopeLeftMargin);
}

void TFrmCustomLabel::BtnSelectClick() {
    SelectPrinter(this);
    form_.printerName->setText(PrinterCaption());
}

} // namespace zentora::gui
