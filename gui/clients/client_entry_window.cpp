#include "gui/clients/client_entry_window.h"

namespace zentora::gui {

TFrmClAdd::TFrmClAdd(QWidget* parent) : QDialog(parent) {}

} // namespace zentora::gui
