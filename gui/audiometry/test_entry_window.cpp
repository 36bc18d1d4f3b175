#include "gui/audiometry/test_entry_window.h"

namespace zentora::gui {

TFrmTeAddC::TFrmTeAddC(QWidget* parent) : QDialog(parent) {}

} // namespace zentora::gui
