#pragma once

#include "core/app/prompter.h"
#include "core/app/settings.h"
#include "core/data/data_folder.h"
#include "core/data/data_module.h"

#include "tests/support/test_support.h"

#include <QStringList>

// A fresh data folder with the system's empty tables and a data module over it.
struct DataFolderFixture {
    DataFolderFixture() {
        settings.ComputerName = QStringLiteral("DESK1");
        zentora::InitSettingsDefaults(settings, folder());
        zentora::CreateDataTables(folder());
    }
    QString folder() const { return QString::fromStdString(dir.path().string()); }

    // Appends clients (surname, given name, type) to the client table through its own cursor.
    void addClients(const QStringList& surnames) {
        zentora::DataTable t(zentora::TableId::Client, QStringLiteral("setup"));
        t.setFolder(folder());
        t.setFullCommit(false); // no sync per row: setting up is not what is tested
        t.open();
        int n = 0;
        for (const auto& surname : surnames) {
            ++n;
            t.append();
            t.setText(QStringLiteral("ID"),
                      surname.left(3).toUpper() + QStringLiteral("%1").arg(n, 5, 10, QChar(u'0')));
            t.setText(QStringLiteral("SURNAME"), surname);
            t.setText(QStringLiteral("NAME"), QStringLiteral("Given%1").arg(n));
            t.setText(QStringLiteral("TYPE"), QString::number(n % 10));
            t.post();
        }
        t.close();
    }

    testsupport::TempDir dir;
    zentora::Settings settings;
    zentora::ScriptedPrompter prompter;
};
