#pragma once

#include "core/data/text_ops.h"
#include "core/reports/label_report.h"
#include "core/reports/report_common.h"
#include "gui/reports/custom_label_form.h"

#include <QDialog>

#include <functional>
#include <optional>

namespace zentora {
struct Settings;
class Prompter;
} // namespace zentora

namespace zentora::gui {

enum class LabelOutput { Screen, Printer };
// Sends a built label or envelope document to the screen preview or the printer.
using LabelDelivery = std::function<ReportOutcome(ReportDocument&, LabelOutput, QWidget* parent)>;
ReportOutcome DeliverLabels(ReportDocument& document, LabelOutput output, QWidget* parent);

// "Print Custom Labels": copies of the current client's address on a partly used label sheet,
// or an envelope. Without a client the labels and the envelope cannot be printed.
class TFrmCustomLabel : public QDialog {
    Q_OBJECT
public:
    TFrmCustomLabel(Settings& settings, Prompter& prompter, std::optional<AddressFields> client,
                    QWidget* parent = nullptr);

    const CustomLabelForm& form() const { return form_; }
    void setDelivery(LabelDelivery delivery) { deliver_ = std::move(delivery); }

    void BtnLabelsClick();
    void BtnEnvelopeClick();
    void BtnSetupClick();
    void BtnSelectClick();

private:
    void FormCreate();
    void wire();
    void showSheet();
    void showMargins();
    void boxClicked(int column, int row);
    void paintStart();
    LabelOutput output() const;
    bool haveClient();
    void rememberChoices();
    void run(ReportDocument document);

    Settings& settings_;
    Prompter& prompter_;
    std::optional<AddressFields> client_;
    CustomLabelForm form_;
    LabelDelivery deliver_;
    int columns_ = 3;
    int rows_ = 8;
};

} // namespace zentora::gui
