#pragma once

#include <QString>

#include <memory>
#include <vector>

namespace zentora {

// Holds every table of a data folder for this process alone, as an exclusive open does: while
// it is held no other workstation has a table open or can open one. Whole-folder work (backup,
// restore) runs under it. Tables of this process must be closed first: they count as users too.
class ExclusiveUse {
public:
    ExclusiveUse();
    ~ExclusiveUse();
    ExclusiveUse(const ExclusiveUse&) = delete;
    ExclusiveUse& operator=(const ExclusiveUse&) = delete;

    // False, holding nothing, when a table is open elsewhere (`busyFile` names it).
    bool acquire(const QString& folder, QString* busyFile = nullptr);
    void release();
    bool held() const;

private:
    struct Files;
    std::unique_ptr<Files> files_;
};

// The message shown when another workstation has the tables open, on four lines.
QString FilesInUseMessage();

} // namespace zentora
