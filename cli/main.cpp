/*
 * Picks a command group by the first argument and hands it the remaining arguments along with the
 * standard streams. The group table serves both the dispatch and the usage listing, so a group
 * added there is listed and reachable at once; version and help are handled before it is searched.
 * The exit status is 2 for no argument or an unknown command, 0 for help and version, and
 * otherwise whatever the group's runner returns.
 */
#include "cli/command.h"
#include "core/version.h"

#include <iostream>

namespace zentoractl {

// Each group lives in its own file; add new groups here.
const std::vector<CommandGroup>& commandGroups() {
    // Built once on the first call and kept for the run; the order here is the order of the
    // listing.
    static const std::vector<CommandGroup> groups = {
        {"calc", "calc < TEST.json", runCalc},
        {"init", "init DIR", runInit},
        {"demo", "demo DIR [--clients N] [--tests-per-client X] [--seed S]", runDemo},
        {"reindex", "reindex DIR [--pack]", runReindex},
        {"backup", "backup DIR --to FOLDER [--split] [--piece-size BYTES] [--password-file F]",
         runBackup},
        {"restore", "restore DIR --from FOLDER [--password-file F]", runRestore},
        {"check", "check DIR [--repair]", runCheck},
        {"password", "password DIR master|user|maintenance  (new password on stdin)", runPassword},
        {"dbf",
         "dbf info|dump|create|append|set|delete|pack|eval|tags|index|reindex|seek|check FILE ...",
         runDbf},
        {"import-audiogram", "import-audiogram FILE", runImportAudiogram},
        {"audiogram-xml",
         "audiogram-xml import DIR FILE [--patient N] [--new-client | --client ID] | "
         "audiogram-xml export DIR --out FILE [--client ID | --test RECNO] [--from DATE] "
         "[--to DATE] [--version 500|502]",
         runAudiogramXml},
        {"fhir", "fhir DIR [--client ID | --test RECNO] [--from DATE] [--to DATE] [--out FILE]",
         runFhir},
        {"draw-audiogram",
         "draw-audiogram --output FILE.png [--layout both|left|right] [--height 280|283] "
         "[--scale N] < TEST.json",
         runDrawAudiogram},
        {"report",
         "report audiogram|loss|card DIR --client ID [--test RECNO] [--double] [--bone] --pdf "
         "OUT.pdf [--password P]",
         runReport},
        {"shifts",
         "shifts DIR [--from DATE] [--to DATE] [--rule NAME] [--group G] [--site S] "
         "[--format json|csv] [--pdf OUT.pdf] [--evaluate]",
         runShifts},
        {"export",
         "export clients|tests DIR --out FILE [--format csv|xlsx] [--mail-merge] "
         "[--encoding utf8|windows-1252] "
         "[criteria]  (zentoractl export for the criteria)",
         runExport},
        {"transfer", "transfer --model CODE --port PATH [--baud N] [--seconds S] [--trace FILE]",
         runTransfer},
    };
    return groups;
}

} // namespace zentoractl

namespace {

void printUsage(std::ostream& out) {
    out << "usage: zentoractl COMMAND [ARGS...]\n\ncommands:\n";
    out << "  version\n";
    for (const auto& group : zentoractl::commandGroups())
        out << "  " << group.usage << '\n';
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // No argument at all is a misuse, so the usage goes to stderr with status 2; an explicit help
    // request goes to stdout with status 0.
    if (args.empty() || args[0] == "--help" || args[0] == "help") {
        printUsage(args.empty() ? std::cerr : std::cout);
        return args.empty() ? 2 : 0;
    }
    if (args[0] == "version") {
        std::cout << zentora::applicationVersion().toStdString() << '\n';
        return 0;
    }
    for (const auto& group : zentoractl::commandGroups()) {
        if (args[0] == group.name) {
            // The command name is dropped so the runner sees only its own arguments: zentoractl
            // fhir D --out f hands it D, --out and f.
            args.erase(args.begin());
            zentoractl::Invocation inv{args, std::cin, std::cout, std::cerr};
            return group.run(inv);
        }
    }
    // An unknown name also gets the listing on stderr, with status 2.
    std::cerr << "zentoractl: unknown command '" << args[0] << "'\n";
    printUsage(std::cerr);
    return 2;
}
