/*
 * Normalises, hashes and checks the application's passwords. New ones become libsodium Argon2id
 * strings, while older scrambled values are still recognised and swapped for a hash on their first
 * match. CheckPassword prompts, tries in turn the stored passwords allowed at a level, and saves
 * the settings when a value was upgraded.
 */
#include "core/app/passwords.h"

#include <sodium.h>

#include <stdexcept>

namespace zentora {

namespace {

constexpr int kScrambleOffset = 5;
PasswordHashCost hashCost = PasswordHashCost::Interactive;

// sodium_init runs once per process; if it failed, every later hashing call throws.
void ensureSodium() {
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium could not be initialised");
}

} // namespace

QString NormalizePassword(const QString& typed) {
    // Example: "secret123" becomes "SECRET12".
    return typed.left(kPasswordLength).toUpper();
}

QString ScrambleText(const QString& text, QChar mode) {
    QString out = text;
    // Any mode other than 'e' or 'E' decodes.
    const bool encode = mode.toUpper() == u'E';
    for (auto& ch : out) {
        const int code = ch.unicode();
        if (code > 0xFF)
            continue;
        // Example: "AB" encodes to "FG". Characters above 0xFF pass unchanged, and decoding leaves
        // codes 0 to 24 as they are.
        if (encode)
            ch = QChar((code + kScrambleOffset) % 256);
        else if (code > 24)
            ch = QChar((code - kScrambleOffset + 256) % 256);
    }
    return out;
}

void SetPasswordHashCost(PasswordHashCost cost) {
    hashCost = cost;
}

bool IsPasswordHash(const QString& stored) {
    return stored.startsWith(u"$argon2id$");
}

QString HashPassword(const QString& typed) {
    ensureSodium();
    const QByteArray password = NormalizePassword(typed).toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    // The minimal cost applies only to hashing; the stored string records its own parameters.
    const bool minimal = hashCost == PasswordHashCost::Minimal;
    if (crypto_pwhash_str(
            hash, password.constData(), static_cast<unsigned long long>(password.size()),
            minimal ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE,
            minimal ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("not enough memory to hash a password");
    // The libsodium string is ASCII, so the Latin-1 conversion keeps it exactly.
    return QString::fromLatin1(hash);
}

bool PasswordMatches(const QString& stored, const QString& typed, QString* upgraded) {
    const QString normal = NormalizePassword(typed);
    if (IsPasswordHash(stored)) {
        ensureSodium();
        const QByteArray hash = stored.toLatin1();
        const QByteArray password = normal.toUtf8();
        return crypto_pwhash_str_verify(hash.constData(), password.constData(),
                                        static_cast<unsigned long long>(password.size())) == 0;
    }
    if (stored.isEmpty())
        return normal.isEmpty();
    // Only the first eight stored characters are compared, the most a normalised password has.
    if (ScrambleText(normal, u'E') != stored.left(kPasswordLength))
        return false;
    // Only this scrambled path fills *upgraded; hashes and empty values never do.
    if (upgraded)
        *upgraded = HashPassword(normal);
    return true;
}

QString DefaultMaintenancePassword() {
    return QStringLiteral("ZMNT");
}

QString DefaultMaintenancePasswordSetting() {
    // Held in scrambled form, so the first successful check replaces it with a hash.
    return ScrambleText(DefaultMaintenancePassword(), u'E');
}

void SetPassword(Settings& s, PasswordKind kind, const QString& typed) {
    const QString normal = NormalizePassword(typed);
    const QString stored = normal.isEmpty() ? QString() : HashPassword(normal);
    switch (kind) {
    case PasswordKind::Master:
        s.Pw1 = stored;
        break;
    case PasswordKind::User:
        s.Pw2 = stored;
        break;
    case PasswordKind::Maintenance:
        s.MaintenancePw = stored;
        break;
    }
}

bool CheckPassword(AccessLevel level, Settings& s, Prompter& prompter) {
    // Anything other than exactly "Y" grants access without a prompt.
    if (s.NedP != u"Y")
        return true;
    const bool master = level == AccessLevel::Master;
    s.PasswordLevel = master ? QStringLiteral("M") : QStringLiteral("E");
    PasswordPrompt box;
    box.caption =
        master ? QStringLiteral("Master Password") : QStringLiteral("User or Master Password");
    box.label = master ? QStringLiteral("Type Master password") : QStringLiteral("Type password");
    const auto typed = prompter.askPassword(box);

    bool granted = false;
    if (typed) {
        // Tried in order: master, user (entry level only), then maintenance. The first match wins,
        // and a cancelled prompt counts as a refusal.
        std::vector<QString*> accepted{&s.Pw1};
        if (!master)
            accepted.push_back(&s.Pw2);
        accepted.push_back(&s.MaintenancePw);
        for (QString* stored : accepted) {
            QString upgraded;
            if (!PasswordMatches(*stored, *typed, &upgraded))
                continue;
            granted = true;
            if (!upgraded.isEmpty()) {
                *stored = upgraded;
                // The upgraded hash is persisted only when the settings know their system file.
                if (!s.SystemFilePath.isEmpty())
                    SaveSystemSettings(s, s.SystemFilePath);
            }
            break;
        }
    }
    if (!granted) {
        prompter.beep();
        prompter.error(QStringLiteral("Access denied !"));
    }
    return granted;
}

} // namespace zentora
