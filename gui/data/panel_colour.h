#pragma once

#include <QColor>

class QWidget;

namespace zentora::gui {

// Fills a panel's background with a colour of the scheme; an invalid colour leaves it as it is.
void SetPanelColour(QWidget* panel, const QColor& colour);

} // namespace zentora::gui
