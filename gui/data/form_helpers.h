#pragma once

#include "core/audiometry/test_codes.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QComboBox;
class QLineEdit;
class QWidget;
namespace zentora {
struct Settings;
}

namespace zentora::gui {

// Pieces every window's form and wiring share: coded combos, panel colours, busy runs.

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

// Keeps a line edit's text in a case form while the user types, the cursor where it was.
void KeepCase(QLineEdit* edit, std::function<QString(const QString&)> form);
void KeepUpperCase(QLineEdit* edit);

// The picture tag choice of the lookup and audiometer lists: "No Tag" (-1) and the fifteen
// names of the settings with their pictures (1..15) as item data.
void FillPictureTagCombo(QComboBox* combo, const Settings& settings);

// Display-only controls are disabled; their text stays as readable as an enabled one's.
void KeepDisabledTextReadable(QWidget* page);

// The busy cursor for the life of the object.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Called often during a long run: repaints and serves the window at most every 50 ms, without
// taking user input.
void KeepResponsive();

} // namespace zentora::gui
