#pragma once

#include <QString>
#include <QStringList>

#include <deque>
#include <optional>
#include <vector>

namespace zentora {

enum class PromptIcon { None, Information, Warning, Error, Question };

enum class PromptButton : unsigned { None = 0, Ok = 1, Cancel = 2, Yes = 4, No = 8 };
using PromptButtons = unsigned;
constexpr PromptButtons operator|(PromptButton a, PromptButton b) {
    return static_cast<unsigned>(a) | static_cast<unsigned>(b);
}

// A message box or a question.
struct Prompt {
    QString text;
    QString caption; // empty: the application title
    PromptIcon icon = PromptIcon::Information;
    PromptButtons buttons = static_cast<unsigned>(PromptButton::Ok);
    PromptButton defaultButton = PromptButton::None;
};

// A one-line password box: masked, cut to maxLength, optionally forced to upper case.
struct PasswordPrompt {
    QString caption;
    QString label;
    int maxLength = 8;
    bool upperCase = true;
};

// Every message box and question goes through here, so that core logic which must ask the user
// can be driven by scripted answers in tests. Windows install a widget-based prompter.
class Prompter {
public:
    virtual ~Prompter() = default;

    virtual PromptButton ask(const Prompt& prompt) = 0;
    // The typed text, or nothing when the box was closed without confirming it.
    virtual std::optional<QString> askPassword(const PasswordPrompt& prompt) = 0;
    virtual void beep() = 0;

    void inform(const QString& text, const QString& caption = {});
    void warn(const QString& text, const QString& caption = {});
    void error(const QString& text, const QString& caption = {});
    // A Yes/No question; true on Yes.
    bool confirm(const QString& text, PromptIcon icon = PromptIcon::Question,
                 const QString& caption = {});
};

// The process prompter. Without an installed one, messages go to stderr and every question is
// answered No (or Cancel), which suits the command line.
Prompter& appPrompter();
void setAppPrompter(Prompter* prompter);

// Pre-answered prompter for tests: records every prompt and beep, and answers from queues.
// An unscripted question gets its default button (or No / Cancel / Ok) and is counted.
class ScriptedPrompter : public Prompter {
public:
    ScriptedPrompter& answer(PromptButton button);
    ScriptedPrompter& answerPassword(std::optional<QString> typed);

    PromptButton ask(const Prompt& prompt) override;
    std::optional<QString> askPassword(const PasswordPrompt& prompt) override;
    void beep() override { ++beeps; }

    // The texts of every message and question shown, in order.
    QStringList texts() const;
    QString lastText() const { return shown.empty() ? QString() : shown.back().text; }
    void clear();

    std::vector<Prompt> shown;
    std::vector<PasswordPrompt> passwordPrompts;
    int beeps = 0;
    int unscripted = 0;

private:
    std::deque<PromptButton> answers_;
    std::deque<std::pair<bool, QString>> passwords_; // given, text
};

// Installs a prompter for one scope.
class ScopedPrompter {
public:
    explicit ScopedPrompter(Prompter& prompter);
    ~ScopedPrompter();
    ScopedPrompter(const ScopedPrompter&) = delete;
    ScopedPrompter& operator=(const ScopedPrompter&) = delete;

private:
    Prompter* previous_;
};

} // namespace zentora
