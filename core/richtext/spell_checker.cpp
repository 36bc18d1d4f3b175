/*
 * Wraps a Hunspell dictionary: open finds the dictionary files in a list of folders, creates the
 * Hunspell instance, works out how to convert words to the dictionary's encoding, then adds the
 * built-in trade terms and every word of the learning file. isCorrect and suggestions test words
 * against that instance and the in-memory ignore set; addWord adds a word to the instance and
 * appends it to the learning file so the next open reloads it. Until open succeeds there is no
 * instance and every word counts as correct.
 */
#include "core/richtext/spell_checker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <hunspell.hxx>

namespace zentora {

namespace {

constexpr auto kLearningFileName = "Spell.learn";

// Curly apostrophes become straight ones, so words typed either way match dictionary entries, the
// ignore set and the learning file alike.
QString normalizedWord(const QString& word) {
    QString w = word;
    w.replace(QChar(0x2019), u'\'');
    return w;
}

} // namespace

SpellChecker::SpellChecker(QObject* parent) : QObject(parent) {}

SpellChecker::~SpellChecker() = default;

// Searched in this order; open loads from the first folder holding both files, so a dictionary
// beside the application takes precedence over a system one.
QStringList SpellChecker::dictionaryFolders() {
    QStringList folders;
    if (QCoreApplication::instance())
        folders.append(QCoreApplication::applicationDirPath() + QStringLiteral("/dictionaries"));
    folders.append(QStringLiteral("/usr/share/hunspell"));
    folders.append(QStringLiteral("/usr/share/myspell/dicts"));
    folders.append(QStringLiteral("/usr/share/myspell"));
    return folders;
}

// A name counts only when its .aff and .dic sit in the same folder; names found in several folders
// appear once, and the result is sorted.
QStringList SpellChecker::availableDictionaries(const QStringList& folders) {
    QStringList names;
    for (const QString& folder : folders) {
        const QDir dir(folder);
        for (const QFileInfo& aff : dir.entryInfoList({QStringLiteral("*.aff")}, QDir::Files)) {
            const QString name = aff.completeBaseName();
            if (dir.exists(name + QStringLiteral(".dic")) && !names.contains(name))
                names.append(name);
        }
    }
    names.sort();
    return names;
}

// Falls back to the alphabetically first dictionary, or an empty name when none is installed.
QString SpellChecker::preferredDictionary(const QStringList& available) {
    for (const QString& name :
         {QStringLiteral("en_AU"), QStringLiteral("en_GB"), QStringLiteral("en_US")}) {
        if (available.contains(name))
            return name;
    }
    return available.isEmpty() ? QString() : available.first();
}

// "de_DE" gives "German (Germany)"; names QLocale cannot read, or without an underscore, are shown
// as they are.
QString SpellChecker::dictionaryCaption(const QString& name) {
    const QLocale locale(name);
    if (locale.language() == QLocale::C || !name.contains(u'_'))
        return name;
    return QStringLiteral("%1 (%2)").arg(QLocale::languageToString(locale.language()),
                                         QLocale::territoryToString(locale.territory()));
}

QString SpellChecker::learningFilePath(const QString& dataFolder) {
    return QDir(dataFolder).filePath(QString::fromLatin1(kLearningFileName));
}

const QStringList& SpellChecker::tradeTerms() {
    static const QStringList terms = {
        QStringLiteral("audiogram"),
        QStringLiteral("audiograms"),
        QStringLiteral("audiometer"),
        QStringLiteral("audiometers"),
        QStringLiteral("audiometry"),
        QStringLiteral("audiometric"),
        QStringLiteral("audiometrist"),
        QStringLiteral("audiometrists"),
        QStringLiteral("audiologist"),
        QStringLiteral("audiologists"),
        QStringLiteral("audiology"),
        QStringLiteral("audiological"),
        QStringLiteral("otoscopy"),
        QStringLiteral("otoscope"),
        QStringLiteral("otoscopic"),
        QStringLiteral("otoscopically"),
        QStringLiteral("tinnitus"),
        QStringLiteral("presbycusis"),
        QStringLiteral("presbyacusis"),
        QStringLiteral("hyperacusis"),
        QStringLiteral("tympanometry"),
        QStringLiteral("tympanogram"),
        QStringLiteral("tympanograms"),
        QStringLiteral("tympanometric"),
        QStringLiteral("tympanic"),
        QStringLiteral("otoacoustic"),
        QStringLiteral("sensorineural"),
        QStringLiteral("retrocochlear"),
        QStringLiteral("cochlear"),
        QStringLiteral("ototoxic"),
        QStringLiteral("ototoxicity"),
        QStringLiteral("otosclerosis"),
        QStringLiteral("otitis"),
        QStringLiteral("otalgia"),
        QStringLiteral("otorrhoea"),
        QStringLiteral("otorrhea"),
        QStringLiteral("cerumen"),
        QStringLiteral("myringotomy"),
        QStringLiteral("grommets"),
        QStringLiteral("vestibular"),
        QStringLiteral("binaural"),
        QStringLiteral("monaural"),
        QStringLiteral("earmuffs"),
        QStringLiteral("earplugs"),
        QStringLiteral("normoacusis"),
        QStringLiteral("Meniere's"),
        QStringLiteral("dB"),
        QStringLiteral("dBA"),
        QStringLiteral("dBHL"),
        QStringLiteral("dBSPL"),
        QStringLiteral("Hz"),
        QStringLiteral("kHz"),
        QStringLiteral("HL"),
        QStringLiteral("SPL"),
        QStringLiteral("NIHL"),
        QStringLiteral("NAL"),
        QStringLiteral("PLH"),
        QStringLiteral("PTA"),
        QStringLiteral("OAE"),
        QStringLiteral("OAEs"),
        QStringLiteral("ABR"),
        QStringLiteral("BERA"),
        QStringLiteral("VROA"),
        QStringLiteral("ENT"),
        QStringLiteral("FAHL"),
        QStringLiteral("WHS"),
    };
    return terms;
}

bool SpellChecker::open(const QString& dictionary, const QString& learningFile,
                        const QStringList& folders) {
    // State is reset first, so a failed open leaves no dictionary and isCorrect accepts every word
    // while error_ says why; wordsChanged is emitted on every outcome so editors recheck.
    hunspell_.reset();
    dictionary_.clear();
    learningFile_ = learningFile;
    const QStringList available = availableDictionaries(folders);
    const QString name = dictionary.isEmpty() ? preferredDictionary(available) : dictionary;
    if (available.isEmpty()) {
        error_ = tr("No spelling dictionary is installed, so spelling cannot be checked.\n"
                    "Install a Hunspell dictionary (for example en_AU) and start the program "
                    "again.");
        emit wordsChanged();
        return false;
    }
    if (!available.contains(name)) {
        error_ = tr("The spelling dictionary \"%1\" is not installed.\nChoose another one in "
                    "the spelling configuration.")
                     .arg(name);
        emit wordsChanged();
        return false;
    }
    // The first folder holding both files is used, in the same order availableDictionaries
    // searched.
    for (const QString& folder : folders) {
        const QDir dir(folder);
        if (!dir.exists(name + QStringLiteral(".aff")) ||
            !dir.exists(name + QStringLiteral(".dic")))
            continue;
        hunspell_ = std::make_unique<Hunspell>(
            QFile::encodeName(dir.filePath(name + QStringLiteral(".aff"))).constData(),
            QFile::encodeName(dir.filePath(name + QStringLiteral(".dic"))).constData());
        break;
    }
    const QByteArray encoding = QByteArray::fromStdString(hunspell_->get_dict_encoding());
    // An empty encoding is treated as UTF-8; any other name goes through QStringEncoder and
    // QStringDecoder, falling back to Latin-1 when Qt cannot convert it.
    utf8_ = encoding.isEmpty() || encoding.compare("UTF-8", Qt::CaseInsensitive) == 0;
    if (!utf8_) {
        encoder_ = QStringEncoder(encoding.constData());
        decoder_ = QStringDecoder(encoding.constData());
        if (!encoder_.isValid() || !decoder_.isValid()) {
            encoder_ = QStringEncoder(QStringConverter::Latin1);
            decoder_ = QStringDecoder(QStringConverter::Latin1);
        }
    }
    dictionary_ = name;
    error_.clear();
    // Words added at run time live only in this Hunspell instance, so the trade terms and the
    // learning file are added again on every open.
    for (const QString& term : tradeTerms())
        addToDictionary(term);
    loadLearningFile();
    emit wordsChanged();
    return true;
}

// UTF-8 dictionaries take the string directly; others go through the encoder set up in open.
std::string SpellChecker::encode(const QString& word) const {
    if (utf8_)
        return word.toStdString();
    const QByteArray bytes = encoder_.encode(word);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QString SpellChecker::decode(const std::string& word) const {
    if (utf8_)
        return QString::fromStdString(word);
    return decoder_.decode(QByteArrayView(word.data(), static_cast<qsizetype>(word.size())));
}

void SpellChecker::addToDictionary(const QString& word) {
    if (hunspell_ && !word.isEmpty())
        hunspell_->add(encode(normalizedWord(word)));
}

// One word per line in UTF-8, trimmed; blank lines are skipped, and a missing or unreadable file
// adds nothing.
void SpellChecker::loadLearningFile() {
    QFile file(learningFile_);
    if (learningFile_.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    while (!file.atEnd()) {
        const QString word = QString::fromUtf8(file.readLine()).trimmed();
        if (!word.isEmpty())
            addToDictionary(word);
    }
}

bool SpellChecker::isCorrect(const QString& word) const {
    if (!hunspell_ || word.isEmpty())
        return true;
    const QString w = normalizedWord(word);
    // The ignore set is not cleared by open, so words ignored during the run stay ignored after a
    // dictionary switch.
    if (ignored_.contains(w))
        return true;
    return hunspell_->spell(encode(w));
}

QStringList SpellChecker::suggestions(const QString& word) const {
    QStringList list;
    if (!hunspell_ || word.isEmpty())
        return list;
    for (const std::string& s : hunspell_->suggest(encode(normalizedWord(word))))
        list.append(decode(s));
    return list;
}

void SpellChecker::ignoreAll(const QString& word) {
    ignored_.insert(normalizedWord(word));
    emit wordsChanged();
}

bool SpellChecker::addWord(const QString& word) {
    const QString w = normalizedWord(word).trimmed();
    // Empty or whitespace-only words do nothing and count as success.
    if (w.isEmpty())
        return true;
    addToDictionary(w);
    emit wordsChanged();
    // Without a learning file the word lasts only until the next open.
    if (learningFile_.isEmpty())
        return true;
    QFile file(learningFile_);
    // Appended as one UTF-8 line, the format loadLearningFile reads back; a short write counts as
    // failure and sets error_ for errorText.
    const QByteArray line = w.toUtf8() + '\n';
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text) ||
        file.write(line) != line.size()) {
        error_ = tr("The word \"%1\" could not be added to the learning file %2:\n%3")
                     .arg(w, QDir::toNativeSeparators(learningFile_), file.errorString());
        return false;
    }
    return true;
}

} // namespace zentora
