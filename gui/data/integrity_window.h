/*
 * Declares the Data Integrity Check dialog. It is also the progress sink for archiving and for the
 * integrity check through two private observer bases, so those engines call back into it while a
 * button's handler runs. The four Btn…Click handlers are public. form() and counts() give read
 * access to the built widgets and the latest tallies.
 */
#pragma once

#include "core/app/prompter.h"
#include "core/app/settings.h"
#include "core/data/data_module.h"
#include "core/data/integrity_check.h"
#include "core/data/zip_archive.h"
#include "gui/data/integrity_form.h"

#include <QDialog>

namespace zentora::gui {

// "Data Integrity Check": guides the user through re-index, backup, check and purge; the check
// marks clients without identifier and orphan tests deleted.
class TFrmIntegrity : public QDialog, private ArchiveObserver, private IntegrityObserver {
    Q_OBJECT
public:
    TFrmIntegrity(Settings& settings, TDM& dm, Prompter& prompter, QWidget* parent = nullptr);
    ~TFrmIntegrity() override;

    const IntegrityForm& form() const { return form_; }
    const IntegrityCounts& counts() const { return counts_; }

    void BtnReindexClick();
    void BtnBackupClick();
    void BtnStartClick();
    void BtnPurgeClick();

protected:
    // Overridden so that every way of closing passes through here, since accept and reject in
    // QDialog both end in done.
    void done(int result) override;

private:
    void closeTables();
    bool makeBackup();
    bool confirmMassRepair(const QString& damage);
    void showCounts(const IntegrityCounts& counts);

    // ArchiveObserver
    void fileStarted(const QString& name) override;
    void fileProgress(qint64 done, qint64 total) override;
    void totalProgress(qint64 done, qint64 total) override;
    // IntegrityObserver
    void clientsProgress(qint64 done, qint64 total, const IntegrityCounts& counts) override;
    void testsProgress(qint64 done, qint64 total, const IntegrityCounts& counts) override;

    Settings& settings_;
    TDM& dm_;
    Prompter& prompter_;
    IntegrityForm form_;
    IntegrityCounts counts_;
    bool tablesClosed_ = false;
    bool checked_ = false;
};

} // namespace zentora::gui
