/*
 * Locks the open-marker byte of every table file present in a data folder and keeps each opened
 * file in a private list until release. Acquire is all-or-nothing: when any table is busy or
 * cannot be opened, the files already locked are dropped.
 */
#include "core/data/exclusive_use.h"

#include "core/data/data_table.h"
#include "core/data/schema.h"

#include "xbase/error.h"
#include "xbase/lock.h"
#include "xbase/os_file.h"

#include <QFileInfo>

namespace zentora {

struct ExclusiveUse::Files {
    std::vector<xbase::os::File> held;
};

ExclusiveUse::ExclusiveUse() : files_(std::make_unique<Files>()) {}

ExclusiveUse::~ExclusiveUse() {
    release();
}

bool ExclusiveUse::acquire(const QString& folder, QString* busyFile) {
    // A second acquire starts from nothing, so files locked for an earlier folder are not kept.
    release();
    for (const auto& table : TableSpecs()) {
        const QString path = ResolveDataFile(folder, table.fileName);
        // A table file absent from the folder is skipped rather than treated as busy.
        if (!QFileInfo(path).isFile())
            continue;
        try {
            xbase::os::File file(path.toStdString(), xbase::os::File::Access::ReadWrite);
            // The byte every open holds: shared opens for reading, exclusive ones for writing.
            if (!file.tryLock(xbase::kOpenMarkerOffset, 1, true)) {
                if (busyFile)
                    *busyFile = QFileInfo(path).fileName();
                // Files locked earlier in the loop are closed, so a failed acquire holds none.
                release();
                return false;
            }
            // The open file is kept in the list so its lock lasts until release closes it.
            files_->held.push_back(std::move(file));
        } catch (const xbase::Error&) {
            // An open that throws is reported as busy too, naming that file.
            if (busyFile)
                *busyFile = QFileInfo(path).fileName();
            release();
            return false;
        }
    }
    return true;
}

void ExclusiveUse::release() {
    for (auto& file : files_->held)
        file.close();
    files_->held.clear();
}

bool ExclusiveUse::held() const {
    return !files_->held.empty();
}

QString FilesInUseMessage() {
    return QStringLiteral("Files are in use on another workstation\nClose the program\non that "
                          "workstation\nthen try again");
}

} // namespace zentora
