// Another workstation for the control-record test: takes a control record in the data folder
// given as the argument, prints its record number, and holds it until stdin closes.
#include "core/app/prompter.h"
#include "core/app/settings.h"
#include "core/data/data_module.h"

#include <QCoreApplication>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    zentora::Settings settings;
    zentora::InitSettingsDefaults(settings, QString::fromLocal8Bit(argv[1]));
    zentora::ScriptedPrompter prompter;
    zentora::TDM dm(settings, prompter);
    dm.TableControl.setFolder(settings.DataFolder);
    dm.TableControl.open();
    dm.InitControl(QStringLiteral("OPEN"));
    std::printf("%u\n", dm.TableControl.recNo());
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    dm.InitControl(QStringLiteral("CLOSE"));
    return 0;
}
