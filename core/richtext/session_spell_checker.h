#pragma once

#include <QString>

namespace zentora {

class SpellChecker;

// The one spell checker of the run, shared by every rich-text editor: the chosen dictionary
// (or the preferred installed one) and the learning file of the data folder, opened on first
// use and again when the data folder or the dictionary changes. Without a dictionary it accepts
// every word.
SpellChecker& sessionSpellChecker(const QString& dataFolder);

// The dictionary the session checker opens ("en_AU"; empty: the preferred installed one).
// An open checker switches to it at once.
void setSessionSpellDictionary(const QString& dictionary);
QString sessionSpellDictionary();

} // namespace zentora
