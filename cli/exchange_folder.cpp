/*
 * Provides the pieces shared by the exchange commands: opening a data folder into settings plus a
 * data module, reading the selection options, and writing an output file in a single step. dm_ is
 * created only inside open, so open must be called before dm() is used. The destructor closes the
 * tables only when a data module exists.
 */
#include "cli/exchange_folder.h"
#include "cli/command.h"

#include "core/app/prompter.h"
#include "core/data/data_module.h"
#include "core/exchange/audiogram_exchange.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QSysInfo>

namespace zentoractl {

using namespace zentora;

ExchangeFolder::ExchangeFolder() = default;

ExchangeFolder::~ExchangeFolder() {
    if (dm_)
        dm_->mCloseDbf();
}

// Settings are built in a fixed order: defaults for the absolute path, this machine's host name,
// the derived paths, the workstation file named after the host, the system file, and last the date
// format.
bool ExchangeFolder::open(const QString& folder, QString& error) {
    if (!QFileInfo(folder).isDir()) {
        error = QStringLiteral("no data folder %1").arg(folder);
        return false;
    }
    const QString path = QFileInfo(folder).absoluteFilePath();
    InitSettingsDefaults(settings_, path);
    settings_.ComputerName = QSysInfo::machineHostName();
    BuildSettingsPaths(settings_);
    LoadWorkstationSettings(settings_,
                            ResolveDataFile(path, WorkstationFileName(settings_.ComputerName)));
    LoadSystemSettings(settings_, ResolveDataFile(path, SystemFileName()));
    ApplyDateFormat(settings_);
    dm_ = std::make_unique<TDM>(settings_, appPrompter());
    // dm_ stays set even when the tables fail to open, so the destructor still calls mCloseDbf.
    if (!dm_->mOpenDbf()) {
        error = QStringLiteral("the tables of %1 could not be opened").arg(folder);
        return false;
    }
    return true;
}

// Each option is optional and checked as it is read. A test number must parse and be at least 1,
// dates must be ISO, and --test together with a non-empty client is refused. A client of only
// spaces is trimmed to empty, so it does not conflict with --test.
bool TakeExchangeSelection(std::vector<std::string>& args, ExchangeSelection& selection,
                           QString& error) {
    std::string value;
    if (takeOption(args, "--client", value))
        selection.clientId = QString::fromStdString(value).trimmed();
    if (takeOption(args, "--test", value)) {
        bool ok = false;
        selection.testRecNo = QString::fromStdString(value).toUInt(&ok);
        if (!ok || selection.testRecNo == 0) {
            error = QStringLiteral("--test needs a test record number from 1");
            return false;
        }
    }
    for (const auto& [option, date] :
         {std::pair{"--from", &selection.from}, std::pair{"--to", &selection.to}}) {
        if (!takeOption(args, option, value))
            continue;
        *date = QDate::fromString(QString::fromStdString(value), Qt::ISODate);
        if (!date->isValid()) {
            error = QStringLiteral("%1 needs a date YYYY-MM-DD").arg(QLatin1String(option));
            return false;
        }
    }
    if (selection.testRecNo > 0 && !selection.clientId.isEmpty()) {
        error = QStringLiteral("--test and --client exclude each other");
        return false;
    }
    return true;
}

// Also fails when write reports fewer bytes than data.size(); in that case nothing is committed.
bool WriteWholeFile(const QString& path, const QByteArray& data, QString& error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace zentoractl
