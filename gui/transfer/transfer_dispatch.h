#pragma once

#include "core/audiometry/threshold_set.h"
#include "core/transfer/audiometer_models.h"
#include "core/transfer/serial_ports.h"

class QWidget;

namespace zentora::gui {

// The test entry window's transfer button: opens the protocol window of the configured
// audiometer over `parent` and lets it write into `thresholds`. Returns what it did; for
// TransferAction::TakeBoxes the caller takes its threshold boxes into the set itself.
TransferAction RunTransfer(QWidget* parent, const TransferSettings& settings,
                           ThresholdSet& thresholds);

// Whether the test entry window shows the transfer button at all.
bool TransferButtonVisible(const TransferSettings& settings);

} // namespace zentora::gui
