/*
 * Lets the user pick one installed spelling dictionary. Each combo entry shows the checker's
 * caption with the name in brackets and stores the bare name as item data; setDictionary() matches
 * on that data and dictionary() returns it. The one-argument constructor takes its list from
 * SpellChecker::availableDictionaries(). An empty list disables the box and the message says
 * spelling cannot be checked.
 */
#include "gui/richtext/spelling_config_dialog.h"

#include "core/richtext/spell_checker.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zentora::gui {

SpellingConfigDialog::SpellingConfigDialog(QWidget* parent)
    : SpellingConfigDialog(SpellChecker::availableDictionaries(), parent) {}

SpellingConfigDialog::SpellingConfigDialog(const QStringList& available, QWidget* parent)
    : QDialog(parent), dictionaries_(new QComboBox(this)), message_(new QLabel(this)) {
    setWindowTitle(tr("Spelling"));
    dictionaries_->setObjectName(QStringLiteral("dictionaryComboBox"));
    message_->setObjectName(QStringLiteral("messageLabel"));
    message_->setWordWrap(true);
    for (const QString& name : available) {
        dictionaries_->addItem(
            QStringLiteral("%1  [%2]").arg(SpellChecker::dictionaryCaption(name), name), name);
    }
    auto* form = new QFormLayout;
    form->addRow(tr("&Dictionary:"), dictionaries_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(message_);
    layout->addWidget(buttons);
    if (available.isEmpty()) {
        dictionaries_->setEnabled(false);
        message_->setText(tr("No spelling dictionary is installed, so spelling cannot be "
                             "checked. Install a Hunspell dictionary (for example en_AU) and "
                             "start the program again."));
    } else {
        message_->setText(tr("Words added during spell checks are kept for every workstation "
                             "in the data folder."));
        // Preselects the checker's preferred dictionary; if that name is not in the list, the
        // first entry stays selected.
        setDictionary(SpellChecker::preferredDictionary(available));
    }
}

void SpellingConfigDialog::setDictionary(const QString& name) {
    // A name that is not in the box gives -1, and the current selection is left as it is.
    const int index = dictionaries_->findData(name);
    if (index >= 0)
        dictionaries_->setCurrentIndex(index);
}

QString SpellingConfigDialog::dictionary() const {
    // With no dictionaries the current index is -1, so this returns an empty string.
    return dictionaries_->currentData().toString();
}

} // namespace zentora::gui
