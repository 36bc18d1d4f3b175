#pragma once

#include "cli/headless_app.h"

#include "core/app/settings.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace zentora {
class TDM;
struct ExchangeSelection;
} // namespace zentora

namespace zentoractl {

// A data folder opened for the exchange commands: its settings and the data module.
class ExchangeFolder {
public:
    ExchangeFolder();
    ~ExchangeFolder();
    // False with the reason when the folder or its tables cannot be used.
    bool open(const QString& folder, QString& error);
    zentora::TDM& dm() { return *dm_; }
    const zentora::Settings& settings() const { return settings_; }

private:
    HeadlessApp app_;
    zentora::Settings settings_;
    std::unique_ptr<zentora::TDM> dm_;
};

// --client ID, --test RECNO, --from DATE, --to DATE (YYYY-MM-DD); false with the reason.
bool TakeExchangeSelection(std::vector<std::string>& args, zentora::ExchangeSelection& selection,
                           QString& error);

// Writes through a temporary file renamed into place: a failure leaves any older file.
bool WriteWholeFile(const QString& path, const QByteArray& data, QString& error);

} // namespace zentoractl
