#pragma once

#include <QString>

namespace zentora {

class ClientRecord;
class Prompter;
struct Settings;

// The practice link: one fixed-layout line per saved client, appended to "PATIENT.IN" in the
// `MD Path` folder for a medical practice program. The telephone column holds the home
// telephone (14 wide) and the file number column the reference number (20 wide).

// The line without its line end; `added` gives "A", otherwise "U".
QString PracticeLinkLine(const ClientRecord& client, const Settings& s, bool added);
// `MD Path` (a folder written for Windows, see LocalFolder) + "PATIENT.IN"; the data folder when
// the setting is empty.
QString PracticeLinkPath(const Settings& s);
// Appends the line with CR LF (Windows-1252), creating the file. When it cannot be written:
// beep, the "Error creating" message, false.
bool WritePracticeLink(const ClientRecord& client, const Settings& s, bool added,
                       Prompter& prompter);

} // namespace zentora
