/*
 * Offers a framed panel of radio choices (destination, single or double chart, air or bone) with
 * three report buttons, and the functions that turn the panel's choices into an audiogram, a loss
 * report or a report card. PrintClientPanelReport checks that the clients table is on a row, runs
 * PrintPanelReport for the current client id, calls the caller's printed callback and shows any
 * failure or warning. PrintPanelReport picks the pdf file suffix, title and kind by the report's
 * position in PanelReport, and turns a DataError into a failed outcome.
 */
#include "gui/reports/print_panel.h"

#include "core/app/prompter.h"
#include "core/app/settings.h"
#include "core/data/data_table.h"
#include "core/data/record_action.h"
#include "core/reports/audiogram_report.h"
#include "core/reports/data_test_table.h"
#include "core/reports/loss_report.h"
#include "core/reports/report_card.h"
#include "core/transfer/audio_setup.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QGridLayout>
#include <QPushButton>
#include <QRadioButton>

namespace zentora::gui {

namespace {

// Object names are set so the buttons can be found by name.
QRadioButton* radio(const QString& caption, const char* name, QWidget* parent) {
    auto* button = new QRadioButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

QPushButton* button(const QString& caption, const char* name, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

} // namespace

PrintPanel::PrintPanel(const Settings& settings, QWidget* parent)
    : QFrame(parent), settings_(settings), print_(radio(QStringLiteral(" Print"), "rbPrint", this)),
      preview_(radio(QStringLiteral(" Preview"), "rbPreview", this)),
      pdf_(radio(QStringLiteral(" pdf file"), "rbPdf", this)),
      single_(radio(QStringLiteral("Single"), "rbSingle", this)),
      double_(radio(QStringLiteral("Double audiogram"), "rbDouble", this)),
      air_(radio(QStringLiteral("Air"), "rbAir", this)),
      bone_(radio(QStringLiteral("Bone thresholds"), "rbBone", this)),
      audiogram_(button(QStringLiteral("Audiogram"), "BtnAudiogram", this)),
      loss_(button(QStringLiteral("% &Loss"), "BtnLossPrint", this)),
      card_(button(QStringLiteral("Report card"), "BtnRepCard", this)),
      close_(button(QStringLiteral("&Close  "), "BtnPrintClose", this)) {
    setObjectName(QStringLiteral("PanelPrntest"));
    setFrameShape(QFrame::StyledPanel);
    // Three independent choices: each pair or triple is its own group.
    for (const auto& group : {std::initializer_list<QRadioButton*>{print_, preview_, pdf_},
                              std::initializer_list<QRadioButton*>{single_, double_},
                              std::initializer_list<QRadioButton*>{air_, bone_}}) {
        // Each group is owned by the panel, so checking one button clears only the others in its
        // own group.
        auto* g = new QButtonGroup(this);
        for (QRadioButton* b : group)
            g->addButton(b);
    }
    auto* grid = new QGridLayout(this);
    grid->addWidget(print_, 0, 0);
    grid->addWidget(preview_, 1, 0);
    grid->addWidget(pdf_, 2, 0);
    grid->addWidget(single_, 0, 1);
    grid->addWidget(double_, 1, 1);
    grid->addWidget(air_, 0, 2);
    grid->addWidget(bone_, 1, 2);
    grid->addWidget(audiogram_, 3, 0);
    grid->addWidget(loss_, 3, 1);
    grid->addWidget(card_, 3, 2);
    grid->addWidget(close_, 4, 2);
    // Air is checked here only; preset never touches the air and bone choice.
    air_->setChecked(true);
    // Close only hides the panel, and its choices are kept.
    connect(close_, &QPushButton::clicked, this, &QWidget::hide);
    // Destination and chart come from the settings. The pdf choice is never preset.
    preset();
}

void PrintPanel::preset() {
    (settings_.ViewReport ? preview_ : print_)->setChecked(true);
    (settings_.SingleGraph ? single_ : double_)->setChecked(true);
}

ReportTarget PrintPanel::target() const {
    // pdf takes precedence; otherwise Preview, and Print when neither is checked.
    if (pdf_->isChecked())
        return ReportTarget::PdfFile;
    return preview_->isChecked() ? ReportTarget::Preview : ReportTarget::Print;
}

bool PrintPanel::doubleChart() const {
    return double_->isChecked();
}

Conduction PrintPanel::conduction() const {
    return bone_->isChecked() ? Conduction::Bone : Conduction::Air;
}

ReportOutcome PrintPanelReport(PanelReport which, const PrintPanel& panel, const TestRow& client,
                               DataTable& tests, const QString& clientId, bool fromClientPage,
                               const Settings& settings, QWidget* parent) {
    DataTestTable testTable(tests, clientId);
    // These three tables are indexed by the PanelReport value, so its values must be 0, 1 and 2 in
    // the order Audiogram, Loss, ReportCard. For example, Loss gives index 1, which selects
    // "_Loss.pdf", "% Loss" and LossReport.
    static const QString suffixes[] = {QStringLiteral("_Test.pdf"), QStringLiteral("_Loss.pdf"),
                                       QStringLiteral("_RepCard.pdf")};
    static const QString titles[] = {QStringLiteral("Audiogram"), QStringLiteral("% Loss"),
                                     QStringLiteral("Report card")};
    static const PdfReportKind kinds[] = {PdfReportKind::AudiogramSet, PdfReportKind::LossReport,
                                          PdfReportKind::ReportCard};
    const auto i = static_cast<std::size_t>(which);
    // The pdf request is named from the client's NAME and SURNAME with the report's suffix.
    const PdfRequest pdf{client.text(QStringLiteral("NAME")),
                         client.text(QStringLiteral("SURNAME")), suffixes[i], titles[i], kinds[i]};
    // The destination follows the panel's Print, Preview or pdf choice.
    auto destination = MakeReportDestination(panel.target(), settings, pdf, parent);
    try {
        switch (which) {
        case PanelReport::Audiogram: {
            AudiogramReportOptions options;
            options.doubleChart = panel.doubleChart();
            options.fitted1500 = FittedWith1500Hz();
            return PrintAudiogramReport(client, testTable, fromClientPage, settings, options,
                                        *destination);
        }
        case PanelReport::Loss: {
            LossReportOptions options;
            options.conduction = panel.conduction();
            return PrintLossReport(client, testTable, fromClientPage, settings, options,
                                   *destination);
        }
        // The report card breaks out to the call after the switch, as would any value not handled
        // above.
        case PanelReport::ReportCard:
            break;
        }
        return PrintReportCard(client, testTable, settings, *destination);
    } catch (const DataError& e) {
        return ReportOutcome::failed(e.message());
    }
}

bool PrintClientPanelReport(PanelReport which, const PrintPanel& panel, DataTable& clients,
                            DataTable& tests, bool fromClientPage, const Settings& settings,
                            Prompter& prompter, QWidget* parent,
                            const std::function<void()>& printed) {
    // Pending events other than user input are handled before the report runs, so clicks cannot
    // start another report meanwhile.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (!OnARow(clients)) {
        prompter.beep();
        prompter.inform(QStringLiteral("No client selected"));
        return false;
    }
    const ReportOutcome outcome = PrintPanelReport(
        which, panel, clients, tests, settings.CurrentClientId, fromClientPage, settings, parent);
    // The callback runs whatever the outcome.
    printed();
    // A failure shows an error. Otherwise only a non-empty warning is shown.
    if (outcome.status == ReportOutcome::Status::Failed)
        prompter.error(outcome.message);
    else if (!outcome.warning.isEmpty())
        prompter.warn(outcome.warning);
    // The result is true even when the report failed; false means only that no client was
    // selected.
    return true;
}

} // namespace zentora::gui
