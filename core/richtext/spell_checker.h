#pragma once

#include <QObject>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>

#include <memory>

class Hunspell;

namespace zentora {

// Spelling over a Hunspell dictionary, with the trade's terms, the practice's learning file
// and the words ignored for this session.
class SpellChecker : public QObject {
    Q_OBJECT

public:
    explicit SpellChecker(QObject* parent = nullptr);
    ~SpellChecker() override;

    // Folders searched for "<name>.aff" and "<name>.dic".
    static QStringList dictionaryFolders();
    static QStringList availableDictionaries(const QStringList& folders = dictionaryFolders());
    // Australian English first, then British, then American, then whatever there is.
    static QString preferredDictionary(const QStringList& available);
    // "English (Australia)" for "en_AU"; the name itself when the language is unknown.
    static QString dictionaryCaption(const QString& name);
    // The learning file of a data folder: the words the practice added.
    static QString learningFilePath(const QString& dataFolder);
    // The audiology terms the general dictionaries lack.
    static const QStringList& tradeTerms();

    // Opens `dictionary` (empty: the preferred installed one). False with errorText() when
    // no dictionary can be opened; checking then accepts every word.
    bool open(const QString& dictionary, const QString& learningFile,
              const QStringList& folders = dictionaryFolders());
    bool isReady() const { return hunspell_ != nullptr; }
    QString errorText() const { return error_; }
    QString dictionary() const { return dictionary_; }

    bool isCorrect(const QString& word) const;
    QStringList suggestions(const QString& word) const;
    // Accepts `word` for the rest of this session.
    void ignoreAll(const QString& word);
    // Accepts `word` from now on and keeps it in the learning file. False with errorText()
    // when the file cannot be written (the word is still accepted for this session).
    bool addWord(const QString& word);

signals:
    // The set of accepted words changed: marks of misspelt words need refreshing.
    void wordsChanged();

private:
    std::string encode(const QString& word) const;
    QString decode(const std::string& word) const;
    void addToDictionary(const QString& word);
    void loadLearningFile();

    std::unique_ptr<Hunspell> hunspell_;
    QString dictionary_;
    QString learningFile_;
    QString error_;
    QSet<QString> ignored_;
    bool utf8_ = true;
    mutable QStringEncoder encoder_;
    mutable QStringDecoder decoder_;
};

} // namespace zentora
