#include "gui/audiometry/paragraph_window.h"

namespace zentora::gui {

TFrmGetComment::TFrmGetComment(ParagraphWindowMode /*mode*/, QWidget* parent) : QDialog(parent) {}

} // namespace zentora::gui
