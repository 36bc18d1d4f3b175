/*
 * Builds a dialog that only gathers the search text, the replacement and two options, and turns
 * its button clicks into findNextRequested, replaceRequested and replaceAllRequested. The receiver
 * reads findText, replaceText and options when a signal arrives. The three action buttons stay
 * disabled while the search text is empty, and Cancel just rejects the dialog.
 */
#include "gui/richtext/find_replace_dialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zentora::gui {

// Every child widget is parented to the dialog, so Qt deletes it together with the dialog.
FindReplaceDialog::FindReplaceDialog(QWidget* parent)
    : QDialog(parent), findEdit_(new QLineEdit(this)), replaceEdit_(new QLineEdit(this)),
      wholeWords_(new QCheckBox(tr("Match &whole word only"), this)),
      matchCase_(new QCheckBox(tr("Match &case"), this)),
      findNext_(new QPushButton(tr("&Find Next"), this)),
      replace_(new QPushButton(tr("&Replace"), this)),
      replaceAll_(new QPushButton(tr("Replace &All"), this)) {
    // Window titles show & literally, so the doubled && of the translatable text is collapsed to
    // one.
    setWindowTitle(tr("Find && Replace").replace(QStringLiteral("&&"), QStringLiteral("&")));
    // Fixed object names let code look the widgets up with findChild.
    findEdit_->setObjectName(QStringLiteral("findLineEdit"));
    replaceEdit_->setObjectName(QStringLiteral("replaceLineEdit"));
    wholeWords_->setObjectName(QStringLiteral("wholeWordsCheckBox"));
    matchCase_->setObjectName(QStringLiteral("matchCaseCheckBox"));
    findNext_->setObjectName(QStringLiteral("findNextPushButton"));
    replace_->setObjectName(QStringLiteral("replacePushButton"));
    replaceAll_->setObjectName(QStringLiteral("replaceAllPushButton"));
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelPushButton"));

    auto* fields = new QFormLayout;
    fields->addRow(tr("Fi&nd what:"), findEdit_);
    fields->addRow(tr("Re&place with:"), replaceEdit_);
    fields->addRow(wholeWords_);
    fields->addRow(matchCase_);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {findNext_, replace_, replaceAll_, cancel})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(fields, 1);
    layout->addLayout(buttons);

    // Enter in either field triggers Find Next.
    findNext_->setDefault(true);
    connect(findNext_, &QPushButton::clicked, this, &FindReplaceDialog::findNextRequested);
    connect(replace_, &QPushButton::clicked, this, &FindReplaceDialog::replaceRequested);
    connect(replaceAll_, &QPushButton::clicked, this, &FindReplaceDialog::replaceAllRequested);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The buttons follow every change of the search text, and the direct call sets their state for
    // the first, empty, text.
    connect(findEdit_, &QLineEdit::textChanged, this, &FindReplaceDialog::updateButtons);
    updateButtons();
}

QString FindReplaceDialog::findText() const {
    return findEdit_->text();
}

QString FindReplaceDialog::replaceText() const {
    return replaceEdit_->text();
}

FindReplace::Options FindReplaceDialog::options() const {
    // The order is whole word first, then match case.
    return {wholeWords_->isChecked(), matchCase_->isChecked()};
}

void FindReplaceDialog::setFindText(const QString& text) {
    findEdit_->setText(text);
    // Selecting the offered text lets the user overwrite it by just typing.
    findEdit_->selectAll();
}

void FindReplaceDialog::updateButtons() {
    // Only the search text decides; an empty replacement is allowed and replaces matches with
    // nothing.
    const bool any = !findEdit_->text().isEmpty();
    findNext_->setEnabled(any);
    replace_->setEnabled(any);
    replaceAll_->setEnabled(any);
}

} // namespace zentora::gui
