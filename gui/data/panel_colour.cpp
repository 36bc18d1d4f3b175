/*
 * Paints a widget's background in a colour through its Window palette role; a null panel or an
 * invalid colour is ignored.
 */
#include "gui/data/panel_colour.h"

#include <QPalette>
#include <QWidget>

namespace zentora::gui {

void SetPanelColour(QWidget* panel, const QColor& colour) {
    if (!panel || !colour.isValid())
        return;
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, colour);
    panel->setPalette(palette);
}

} // namespace zentora::gui
