#pragma once

#include "core/app/prompter.h"
#include "core/app/settings.h"
#include "core/data/data_table.h"

#include <QObject>

#include <vector>

namespace zentora {

// The data module: owns every table object from start to exit. Windows never open tables of
// their own; they position, edit and filter these and bind grids to them.
class TDM : public QObject {
    Q_OBJECT
public:
    explicit TDM(Settings& settings = appSettings(), Prompter& prompter = appPrompter(),
                 QObject* parent = nullptr);
    ~TDM() override;

    DataTable TableClient{TableId::Client, QStringLiteral("TableClient")};
    DataTable TableFind{TableId::Client, QStringLiteral("TableFind")};
    DataTable TableTest{TableId::Test, QStringLiteral("TableTest")};
    DataTable TableGroup{TableId::Group, QStringLiteral("TableGroup")};
    DataTable TableSite{TableId::Site, QStringLiteral("TableSite")};
    DataTable TableTester{TableId::Tester, QStringLiteral("TableTester")};
    DataTable TableMake{TableId::Make, QStringLiteral("TableMake")};
    DataTable TableRecall{TableId::Recall, QStringLiteral("TableRecall")};
    DataTable TableComment{TableId::Comment, QStringLiteral("TableComment")};
    DataTable TableControl{TableId::Control, QStringLiteral("TableControl")};
    DataTable TableSystem{TableId::System, QStringLiteral("TableSystem")};
    DataTable xTable{TableId::Client, QStringLiteral("xTable")};

    // Switches for the calculated fields `clienttype` (client table) and `surname` (test table).
    bool ShowClientTypeName = false;
    bool ShowTestClientName = false;

    // Opens every table; false when one that the program cannot do without failed (its message
    // has been shown and the program must end). A control table that fails is reported only.
    bool mOpenDbf();
    void mCloseDbf();
    // Opens one table shared with the commit level of `Network NT`, logging before and after;
    // on failure shows "Could not open " + folder + display name + ".DBF" and asks for the end.
    bool DoOpenTable(DataTable& table, const QString& displayName);
    // Set when an open failed and the program has to end.
    bool endRequested() const { return endRequested_; }

    // Shared record operations.
    void DoDelete(DataTable& table, const QString& what);
    void DoSearch(const QString& key, DataTable& table);
    void DoSave(bool post, DataTable& table);
    // "OPEN" takes a control record for this workstation (locked, in edit mode); any other
    // command releases it.
    void InitControl(const QString& command);

    // Records in each file, deleted-marked ones included, as Data File Statistics lists them.
    QString DataFileStatistics();

    std::vector<DataTable*> allTables();

    // Rebuild codes ("CL", "TE", ...) of the tables whose index was found damaged since the
    // last call, in rebuild-list order. The main window rebuilds them as the start-up does.
    QStringList TakeDamagedIndexCodes();

signals:
    // A table's index was found damaged while in use (message from the engine).
    void indexDamaged(const QString& code, const QString& message);

public:
    const Settings& settings() const { return settings_; }
    Prompter& prompter() const { return prompter_; }

private:
    QString clientTypeName() const;
    QString testClientName() const;
    void prepare(DataTable& table);

    Settings& settings_;
    Prompter& prompter_;
    bool endRequested_ = false;
    QStringList damagedIndexCodes_;
};

// The search every grid shares: soft-seeks the trimmed, upper-cased key on the table's active
// tag. True when a key begins with it (past the end: the last row); otherwise the table goes
// back to the row it stood on and the caller says "Not Found".
bool SeekOrStay(DataTable& table, const QString& key);

// The data module of the running program (created at start-up).
extern TDM* DM;

} // namespace zentora
