#pragma once

#include <QString>

namespace zentora {

class SpellChecker;

// The one spell checker of the run, shared by every rich-text editor: the preferred installed
// dictionary and the learning file of the data folder, opened on first use (and again when
// the data folder changes). Without a dictionary it accepts every word.
SpellChecker& sessionSpellChecker(const QString& dataFolder);

} // namespace zentora
