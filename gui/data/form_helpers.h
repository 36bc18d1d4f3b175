#pragma once

#include "core/audiometry/test_codes.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <vector>

class QComboBox;
class QWidget;

namespace zentora::gui {

// Pieces every window's form and wiring share: coded combos and panel colours.

// A coded combo shows captions and holds codes as item data.
void FillCodeCombo(QComboBox* combo, const std::vector<CodeItem>& items);
// The same from "caption<TAB>code" texts; an item without a tab holds an empty code.
void FillCodeCombo(QComboBox* combo, const QStringList& items);
// The item holding `code` (blanks around it ignored), or -1.
int CodeIndex(const QComboBox* combo, const QString& code);
// Selects the item of a code; no item (-1) for an empty or unknown code.
void SelectCode(QComboBox* combo, const QString& code);
// Selects it as SelectCode does, and a code the list does not hold still shows as the stored
// text.
void ShowCode(QComboBox* combo, const QString& code);

// Fills a panel's background; an invalid colour leaves the panel as it is.
void SetPanelColour(QWidget* panel, const QColor& colour);

// Display-only controls are disabled; their text stays as readable as an enabled one's.
void KeepDisabledTextReadable(QWidget* page);

} // namespace zentora::gui
