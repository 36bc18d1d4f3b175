/*
 * Builds and appends the practice link line for a saved client. PracticeLinkLine lays out the
 * client's fields in fixed-width columns, and PracticeLinkPath finds the target file.
 * WritePracticeLink joins the two, encoding the line to Windows-1252 before appending it, and
 * reports a failure through the prompter.
 */
#include "core/clients/practice_link.h"

#include "core/app/prompter.h"
#include "core/app/settings.h"
#include "core/clients/client_record.h"
#include "core/data/code_page.h"
#include "core/data/schema.h"
#include "core/data/text_ops.h"

#include <QDir>
#include <QFile>

namespace zentora {

namespace {

// Pads with spaces on the right and cuts longer text at the width, so each field takes exactly its
// width and later columns never shift. Padded("SMITH", 8) gives "SMITH   ", and a 30-character
// surname given width 25 keeps only its first 25 characters.
QString Padded(const QString& text, int width) {
    return text.leftJustified(width, u' ', true);
}

} // namespace

QString PracticeLinkLine(const ClientRecord& c, const Settings& s, bool added) {
    auto field = [&c](const QString& name) { return c.text(name); };
    QString line;
    line += Padded(field(fields::client::ID), 8);
    line += Blanks(1) + Blanks(5);
    line += Padded(field(fields::client::SURNAME), 25) + Blanks(12);
    line += Padded(field(fields::client::NAME), 18) + Blanks(12);
    line += Padded(field(fields::client::STREET), 40) + Blanks(12);
    line += Padded(field(fields::client::CITY), 25) + Blanks(5);
    line += Padded(field(fields::client::ZIP), 10);
    line += ShortDateText(s, c.date(fields::client::DOB));
    line += Blanks(12) + Blanks(1) + Blanks(14) + Blanks(14);
    line += Padded(field(fields::client::TELH), 14);
    line += Blanks(1) + Blanks(14) + Blanks(1);
    line += Padded(field(fields::client::SEX), 1);
    line += Blanks(14);
    line += Padded(field(fields::client::REFNO), 20);
    line += Blanks(2) + Blanks(9);
    line += added ? u'A' : u'U';
    return line;
}

QString PracticeLinkPath(const Settings& s) {
    // An empty result, as from an empty MD Path, falls back to the data folder.
    QString folder = LocalFolder(s.MDPath.trimmed(), s.DataFolder);
    if (folder.isEmpty())
        folder = s.DataFolder;
    return QDir(folder).filePath(QStringLiteral("PATIENT.IN"));
}

bool WritePracticeLink(const ClientRecord& client, const Settings& s, bool added,
                       Prompter& prompter) {
    const QString path = PracticeLinkPath(s);
    // The line end is appended after encoding, so it is the two bytes CR LF whatever the encoder
    // does.
    const std::string bytes = toWindows1252(PracticeLinkLine(client, s, added)) + "\r\n";
    QFile file(path);
    // The line counts as written only when the file opens, every byte is written and the flush
    // succeeds; a short write counts as a failure.
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Append) &&
                         file.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
                             static_cast<qint64>(bytes.size()) &&
                         file.flush();
    if (written)
        return true;
    prompter.beep();
    prompter.inform(QStringLiteral("Error creating ") + QDir::toNativeSeparators(path) +
                    QStringLiteral("\nYou need to select a new path\nor cancel Active Link, in "
                                   "Setup > preference!\n\n"));
    return false;
}

} // namespace zentora
