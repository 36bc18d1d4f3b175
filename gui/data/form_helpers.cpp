/*
 * Shared form helpers. Coded combos show a caption and keep a trimmed code as item data; CodeIndex
 * finds that code again for SelectCode and ShowCode. The other helpers colour panels, hold a case
 * form while the user types, fill the picture tag combo, and keep a long run showing a busy cursor
 * while the window still repaints.
 */
#include "gui/data/form_helpers.h"

#include "core/app/settings.h"
#include "core/clients/client_codes.h"
#include "core/data/tag_pictures.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QIcon>
#include <QLineEdit>
#include <QPalette>
#include <QPixmap>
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
    // With no item selected the combo shows its placeholder, so an unknown code such as "ZZ" stays
    // visible; an empty code clears the placeholder.
    combo->setPlaceholderText(index < 0 ? code.trimmed() : QString());
}

void SetPanelColour(QWidget* panel, const QColor& colour) {
    if (!panel || !colour.isValid())
        return;
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, colour);
    panel->setPalette(palette);
    panel->setAutoFillBackground(true);
}

void KeepCase(QLineEdit* edit, std::function<QString(const QString&)> form) {
    // textEdited fires only for user edits, so the setText below does not re-enter this handler.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, form](const QString& text) {
        const QString wanted = form(text);
        if (wanted == text)
            return;
        const int at = edit->cursorPosition();
        // setText moves the caret to the end, so it is put back where it was.
        edit->setText(wanted);
        edit->setCursorPosition(at);
    });
}

void KeepUpperCase(QLineEdit* edit) {
    KeepCase(edit, [](const QString& text) { return text.toUpper(); });
}

void FillPictureTagCombo(QComboBox* combo, const Settings& settings) {
    combo->clear();
    combo->addItem(QStringLiteral("No Tag"), kNoTag);
    // The first item holds kNoTag and the rest hold tag numbers 1..kTagPictureCount; tag n takes
    // its name from OTags[n-1].
    for (int tag = 1; tag <= kTagPictureCount; ++tag)
        combo->addItem(QIcon(QPixmap::fromImage(TagPicture(tag))),
                       settings.OTags[std::size_t(tag - 1)].trimmed(), tag);
}

void KeepDisabledTextReadable(QWidget* page) {
    QPalette palette = page->palette();
    for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, palette.color(QPalette::Active, role));
    page->setPalette(palette);
}

WaitCursor::WaitCursor() {
    // Qt keeps override cursors on a stack, so each nested WaitCursor pushes one cursor and pops
    // one.
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor() {
    QApplication::restoreOverrideCursor();
}

void KeepResponsive() {
    // One timer is shared by every caller, and the first call serves events at once because the
    // timer has not started yet.
    static QElapsedTimer timer;
    if (!timer.isValid() || timer.elapsed() > 50) {
        // User input is held in the queue, so clicks made during the run are handled only after
        // it.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        timer.restart();
    }
}

} // namespace zentora::gui
