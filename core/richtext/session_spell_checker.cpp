/*
 * Keeps one process-wide SpellChecker in a function-local static, created on the first
 * sessionSpellChecker call and reopened in place when the data folder differs from the last one or
 * the dictionary changes after it has been opened.
 */
#include "core/richtext/session_spell_checker.h"

#include "core/richtext/spell_checker.h"

#include <memory>

namespace zentora {

namespace {

struct SessionChecker {
    std::unique_ptr<SpellChecker> checker;
    QString openedFor;
    // False until the first open, so the first call opens even when the data folder is empty and
    // equals openedFor.
    bool opened = false;
    QString dictionary;
};

SessionChecker& session() {
    static SessionChecker state;
    return state;
}

} // namespace

SpellChecker& sessionSpellChecker(const QString& dataFolder) {
    auto& state = session();
    if (!state.checker)
        state.checker = std::make_unique<SpellChecker>();
    // Reopened in place: editors keep pointing at the same checker.
    if (!state.opened || state.openedFor != dataFolder) {
        state.checker->open(state.dictionary, SpellChecker::learningFilePath(dataFolder));
        state.openedFor = dataFolder;
        state.opened = true;
    }
    return *state.checker;
}

void setSessionSpellDictionary(const QString& dictionary) {
    auto& state = session();
    if (state.dictionary == dictionary)
        return;
    // Before any open the name is only stored; the first sessionSpellChecker call uses it.
    state.dictionary = dictionary;
    if (state.checker && state.opened)
        state.checker->open(dictionary, SpellChecker::learningFilePath(state.openedFor));
}

QString sessionSpellDictionary() {
    return session().dictionary;
}

} // namespace zentora
