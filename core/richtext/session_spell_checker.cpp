#include "core/richtext/session_spell_checker.h"

#include "core/richtext/spell_checker.h"

#include <memory>

namespace zentora {

SpellChecker& sessionSpellChecker(const QString& dataFolder) {
    static std::unique_ptr<SpellChecker> checker;
    static QString openedFor;
    if (!checker || openedFor != dataFolder) {
        checker = std::make_unique<SpellChecker>();
        checker->open(QString(), SpellChecker::learningFilePath(dataFolder));
        openedFor = dataFolder;
    }
    return *checker;
}

} // namespace zentora
