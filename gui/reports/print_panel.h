#pragma once

#include "core/audiometry/threshold_set.h"
#include "gui/reports/report_output.h"

#include <QFrame>

class QPushButton;
class QRadioButton;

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

} // namespace zentora::gui
