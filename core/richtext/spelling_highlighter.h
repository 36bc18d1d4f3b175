#pragma once

#include <QPointer>
#include <QSyntaxHighlighter>

namespace zentora {

class SpellChecker;

// Marks misspelt words with a wavy red underline while the user types. The marks live in
// the layout only: they never reach the document's formats or the saved rich text.
class SpellingHighlighter : public QSyntaxHighlighter {
    Q_OBJECT

public:
    SpellingHighlighter(QTextDocument* document, SpellChecker* checker);

    void setSpellChecker(SpellChecker* checker);
    void setChecking(bool on);
    bool isChecking() const { return checking_; }

protected:
    void highlightBlock(const QString& text) override;

private:
    QPointer<SpellChecker> checker_;
    bool checking_ = false;
};

} // namespace zentora
