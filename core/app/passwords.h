#pragma once

#include "core/app/prompter.h"
#include "core/app/settings.h"

#include <QString>

namespace zentora {

// Passwords are at most 8 characters and upper case, whatever was typed.
constexpr int kPasswordLength = 8;
QString NormalizePassword(const QString& typed);

// The reversible scramble of older installations: mode 'E' adds a small fixed offset to every
// character code (modulo 256), mode 'D' subtracts it from codes above 24. Kept only to recognise
// passwords such installations stored; new passwords are stored as hashes.
QString ScrambleText(const QString& text, QChar mode);

// Salted Argon2id hash of a normalised password, in the self-describing libsodium form.
QString HashPassword(const QString& typed);
bool IsPasswordHash(const QString& stored);
// Tests hash with the smallest cost; verification always follows the stored hash's own cost.
enum class PasswordHashCost { Interactive, Minimal };
void SetPasswordHashCost(PasswordHashCost cost);

// Whether a typed password matches a stored value: a hash, a scrambled value left by an older
// installation, or empty (no password set, matched by an empty entry). A scrambled value that
// matches yields its replacement hash in *upgraded.
bool PasswordMatches(const QString& stored, const QString& typed, QString* upgraded = nullptr);

// The maintenance password's value when no administrator has changed it (see the README), and
// the form in which a fresh system file holds it.
QString DefaultMaintenancePassword();
QString DefaultMaintenancePasswordSetting();

enum class PasswordKind { Master, User, Maintenance };
// Stores the hash of a new password (an empty one is stored empty) in Pw1, Pw2 or MaintenancePw.
void SetPassword(Settings& s, PasswordKind kind, const QString& typed);

enum class AccessLevel { Entry, Master };
// Asks for the password of a level when passwords are in use (NedP "Y"); true when granted.
// Entry accepts the master or the user password, Master only the master one; both accept the
// maintenance password. A refusal beeps and shows "Access denied !". A scrambled password that
// matches is replaced by its hash and the system file is written.
bool CheckPassword(AccessLevel level, Settings& s = appSettings(),
                   Prompter& prompter = appPrompter());

} // namespace zentora
