#pragma once

#include "core/audiometry/threshold_set.h"
#include "gui/reports/report_output.h"

#include <QFrame>

#include <functional>

class QPushButton;
class QRadioButton;

namespace zentora {
class DataTable;
class Prompter;
class TestRow;
} // namespace zentora

namespace zentora::gui {

// The print panel of the data entry window and the browsers: destination, single or double
// audiogram, air or bone loss, and the report buttons. The owner connects the buttons.
class PrintPanel : public QFrame {
    Q_OBJECT
public:
    explicit PrintPanel(const Settings& settings, QWidget* parent = nullptr);

    // Destination from "ViewReport", chart choice from "Single Graph"; called on each opening.
    void preset();
    ReportTarget target() const;
    bool doubleChart() const;
    Conduction conduction() const;

    QPushButton* audiogramButton() const { return audiogram_; }
    QPushButton* lossButton() const { return loss_; }
    QPushButton* reportCardButton() const { return card_; }
    QPushButton* closeButton() const { return close_; }

private:
    const Settings& settings_;
    QRadioButton* print_;
    QRadioButton* preview_;
    QRadioButton* pdf_;
    QRadioButton* single_;
    QRadioButton* double_;
    QRadioButton* air_;
    QRadioButton* bone_;
    QPushButton* audiogram_;
    QPushButton* loss_;
    QPushButton* card_;
    QPushButton* close_;
};

enum class PanelReport { Audiogram, Loss, ReportCard };

// Runs a report of the print panel for `client` over the test table limited to `clientId`
// (from the client page: the client's most recent test, else the current one), to the panel's
// destination. A storage failure comes back as a failed outcome.
ReportOutcome PrintPanelReport(PanelReport which, const PrintPanel& panel, const TestRow& client,
                               DataTable& tests, const QString& clientId, bool fromClientPage,
                               const Settings& settings, QWidget* parent);

// The report of the print panel on the client `clients` stands on, over the tests of
// CurrentClientId, once the hidden panel has left the screen. "No client selected" and false
// when the table stands on no client. `printed` runs after the report, before a failure shows.
bool PrintClientPanelReport(PanelReport which, const PrintPanel& panel, DataTable& clients,
                            DataTable& tests, bool fromClientPage, const Settings& settings,
                            Prompter& prompter, QWidget* parent,
                            const std::function<void()>& printed);

} // namespace zentora::gui
