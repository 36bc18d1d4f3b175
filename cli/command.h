#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace xbase {
class Table;
}

namespace zentoractl {

// Arguments after the group name, e.g. for "zentoractl dbf info X" the group "dbf" gets
// {"info", "X"}. Commands print results on out, errors on err, and return the exit status.
struct Invocation {
    std::vector<std::string> args;
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
};

using CommandFn = int (*)(const Invocation&);

struct CommandGroup {
    const char* name;
    const char* usage;
    CommandFn run;
};

// Every command group of the program; main() dispatches on the first argument.
const std::vector<CommandGroup>& commandGroups();

// The command groups, one file each.
int runCalc(const Invocation& inv);
int runDbf(const Invocation& inv);
int runImportAudiogram(const Invocation& inv);
int runDrawAudiogram(const Invocation& inv);
int runReport(const Invocation& inv);
int runExport(const Invocation& inv);
int runTransfer(const Invocation& inv);
int runShifts(const Invocation& inv);

// Exchange with hearing-care software and health records.
int runAudiogramXml(const Invocation& inv);
int runFhir(const Invocation& inv);

// Data folder administration (data_folder_command.cpp).
int runInit(const Invocation& inv);
int runDemo(const Invocation& inv);
int runReindex(const Invocation& inv);
int runPassword(const Invocation& inv);

// Backup, restore and the integrity check (backup_command.cpp).
int runBackup(const Invocation& inv);
int runRestore(const Invocation& inv);
int runCheck(const Invocation& inv);

// The index commands of the dbf group (tags, index, reindex, seek, check); -1 when args[0]
// is none of them. orderByTag puts a table in a tag's order within an optional FROM[:TO] scope.
int runDbfIndexCommand(const Invocation& inv);
void orderByTag(xbase::Table& table, const std::string& tag, const std::string* scope);

// Text typed on the command line (UTF-8) as bytes in the table's code page; throws naming
// `what` when the code page cannot hold a character.
std::string toTableBytes(const xbase::Table& t, std::string_view utf8, const std::string& what);

// Small helpers shared by the groups.
int usageError(const Invocation& inv, const std::string& usage);
bool takeFlag(std::vector<std::string>& args, const std::string& flag);
bool takeOption(std::vector<std::string>& args, const std::string& option, std::string& value);

} // namespace zentoractl
