/*
 * Chooses an action from the configured audiometer code and runs the matching window modally on
 * the stack, so the window and any port it opened are gone when the call returns. Other actions
 * open no window and are only returned to the caller.
 */
#include "gui/transfer/transfer_dispatch.h"

#include "gui/transfer/get_ad229_window.h"
#include "gui/transfer/get_xeta_window.h"

namespace zentora::gui {

TransferAction RunTransfer(QWidget* parent, const TransferSettings& settings,
                           ThresholdSet& thresholds) {
    const TransferAction action = transferActionFor(settings.currentAudio);
    if (action == TransferAction::Xeta) {
        TFrmGetXeta window(settings, thresholds, parent);
        window.exec();
    } else if (action == TransferAction::Ad229) {
        TFrmGetAD229 window(settings, thresholds, parent);
        window.exec();
    }
    return action;
}

bool TransferButtonVisible(const TransferSettings& settings) {
    return transferActionFor(settings.currentAudio) != TransferAction::Hidden;
}

} // namespace zentora::gui
