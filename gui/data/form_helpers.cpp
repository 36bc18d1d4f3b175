#include "gui/data/form_helpers.h"

#include "core/clients/client_codes.h"

#include <QComboBox>
#include <QPalette>
#include <QWidget>

namespace zentora::gui {

void FillCodeCombo(QComboBox* combo, const std::vector<CodeItem>& items) {
    for (const CodeItem& item : items)
        combo->addItem(item.caption, item.code.trimmed());
}

void FillCodeCombo(QComboBox* combo, const QStringList& items) {
    for (const QString& item : items) {
        const CodeListEntry entry = SplitCodeListItem(item);
        combo->addItem(entry.caption, entry.code);
    }
}

int CodeIndex(const QComboBox* combo, const QString& code) {
    const QString wanted = code.trimmed();
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemData(i).toString().trimmed() == wanted)
            return i;
    return -1;
}

void SelectCode(QComboBox* combo, const QString& code) {
    combo->setCurrentIndex(code.trimmed().isEmpty() ? -1 : CodeIndex(combo, code));
}

void ShowCode(QComboBox* combo, const QString& code) {
    const int index = code.trimmed().isEmpty() ? -1 : CodeIndex(combo, code);
    combo->setCurrentIndex(index);
    combo->setPlaceholderText(index < 0 ? code.trimmed() : QString());
}

void SetPanelColour(QWidget* panel, const QColor& colour) {
    if (!colour.isValid())
        return;
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, colour);
    panel->setPalette(palette);
    panel->setAutoFillBackground(true);
}

void KeepDisabledTextReadable(QWidget* page) {
    QPalette palette = page->palette();
    for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, palette.color(QPalette::Active, role));
    page->setPalette(palette);
}

} // namespace zentora::gui
