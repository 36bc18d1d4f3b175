/*
 * Routes every message box and question through one process-wide Prompter. appPrompter returns the
 * installed prompter, or a built-in stream prompter that prints to stderr and answers with
 * fallbackAnswer. The inform, warn, error and confirm helpers only build a Prompt and call the
 * virtual ask. ScriptedPrompter records what is shown and answers questions and password boxes
 * from FIFO queues filled by answer and answerPassword. ScopedPrompter installs a prompter and
 * puts back whichever was installed before, so scopes nest.
 */
#include "core/app/prompter.h"

#include <cstdio>

namespace zentora {

namespace {

bool has(PromptButtons buttons, PromptButton b) {
    return (buttons & static_cast<unsigned>(b)) != 0;
}

// The quietest sensible answer when nobody can be asked.
PromptButton fallbackAnswer(const Prompt& prompt) {
    if (prompt.defaultButton != PromptButton::None)
        return prompt.defaultButton;
    // The first offered button in this order wins: Yes|No with no default gives No, Ok|Cancel
    // gives Cancel, and a plain Ok message gives Ok.
    for (auto b : {PromptButton::No, PromptButton::Cancel, PromptButton::Ok, PromptButton::Yes})
        if (has(prompt.buttons, b))
            return b;
    return PromptButton::None;
}

class StreamPrompter final : public Prompter {
public:
    PromptButton ask(const Prompt& prompt) override {
        // Only the trimmed text is printed; caption and icon are dropped, password boxes are never
        // answered and beeps are silent.
        std::fprintf(stderr, "%s\n", qPrintable(prompt.text.trimmed()));
        return fallbackAnswer(prompt);
    }
    std::optional<QString> askPassword(const PasswordPrompt&) override { return std::nullopt; }
    void beep() override {}
};

StreamPrompter streamPrompter;
// Not owned: whoever installs a prompter must keep it alive until it is replaced or the
// ScopedPrompter ends.
Prompter* installedPrompter = nullptr;

} // namespace

void Prompter::inform(const QString& text, const QString& caption) {
    ask({text, caption, PromptIcon::Information});
}

void Prompter::warn(const QString& text, const QString& caption) {
    ask({text, caption, PromptIcon::Warning});
}

void Prompter::error(const QString& text, const QString& caption) {
    ask({text, caption, PromptIcon::Error});
}

bool Prompter::confirm(const QString& text, PromptIcon icon, const QString& caption) {
    return ask({text, caption, icon, PromptButton::Yes | PromptButton::No}) == PromptButton::Yes;
}

Prompter& appPrompter() {
    return installedPrompter ? *installedPrompter : streamPrompter;
}

void setAppPrompter(Prompter* prompter) {
    installedPrompter = prompter;
}

ScriptedPrompter& ScriptedPrompter::answer(PromptButton button) {
    answers_.push_back(button);
    return *this;
}

ScriptedPrompter& ScriptedPrompter::answerPassword(std::optional<QString> typed) {
    // A scripted nullopt is kept as "not given", so askPassword later reports the box as closed
    // without confirming, not as an empty password.
    passwords_.emplace_back(typed.has_value(), typed.value_or(QString()));
    return *this;
}

PromptButton ScriptedPrompter::ask(const Prompt& prompt) {
    shown.push_back(prompt);
    // Anything other than exactly Ok counts as a question, so inform, warn and error never use up
    // a scripted answer, while an Ok|Cancel box does.
    const bool question = prompt.buttons != static_cast<unsigned>(PromptButton::Ok);
    if (!question)
        return PromptButton::Ok;
    if (answers_.empty()) {
        ++unscripted;
        return fallbackAnswer(prompt);
    }
    auto button = answers_.front();
    answers_.pop_front();
    return button;
}

std::optional<QString> ScriptedPrompter::askPassword(const PasswordPrompt& prompt) {
    passwordPrompts.push_back(prompt);
    if (passwords_.empty()) {
        ++unscripted;
        return std::nullopt;
    }
    const auto [given, text] = passwords_.front();
    passwords_.pop_front();
    if (!given)
        return std::nullopt;
    return text;
}

QStringList ScriptedPrompter::texts() const {
    QStringList out;
    for (const auto& p : shown)
        out << p.text;
    return out;
}

void ScriptedPrompter::clear() {
    shown.clear();
    passwordPrompts.clear();
    beeps = 0;
    unscripted = 0;
    answers_.clear();
    passwords_.clear();
}

// Saves the raw installed pointer rather than appPrompter(), so leaving the scope restores null
// and with it the stream fallback.
ScopedPrompter::ScopedPrompter(Prompter& prompter) : previous_(installedPrompter) {
    setAppPrompter(&prompter);
}

ScopedPrompter::~ScopedPrompter() {
    setAppPrompter(previous_);
}

} // namespace zentora
