// Another workstation: locks records of a table of the data folder, prints "locked" and holds
// them until stdin closes. Arguments: folder, "client" or "system", record numbers.
#include "core/data/data_table.h"

#include <QCoreApplication>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 4)
        return 2;
    const QString which = QString::fromLocal8Bit(argv[2]);
    const auto id =
        which == QLatin1String("system") ? zentora::TableId::System : zentora::TableId::Client;
    zentora::DataTable table(id, QStringLiteral("holder"));
    table.setFolder(QString::fromLocal8Bit(argv[1]));
    try {
        table.open();
        for (int i = 3; i < argc; ++i) {
            table.goTo(static_cast<quint32>(std::stoul(argv[i])));
            if (!table.lockRecord()) {
                std::printf("refused\n");
                std::fflush(stdout);
                return 1;
            }
        }
    } catch (const zentora::DataError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    std::printf("locked\n");
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    table.unlockAll();
    return 0;
}
