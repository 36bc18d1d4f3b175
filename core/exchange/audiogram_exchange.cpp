/*
 * Imports audiogram exchange records into the client and test tables, and gathers stored tests
 * back into records for export. ImportAudiogramsToFolder takes the patients in order: MatchClients
 * looks each one up by surname, given name and date of birth, the chooser is asked unless exactly
 * one client matches, a new client may be stored, the client is made current in dm.TableClient,
 * and each test goes through the test draft path unless an identical test is already stored.
 * ForEachSelectedTest walks an export selection on cursors of its own, and CollectExchangeRecords
 * groups the tests it visits into one record per run of the same client. A DataError is caught for
 * each patient and turned into a Failed result, so the other patients still go through.
 */
#include "core/exchange/audiogram_exchange.h"

#include "core/app/clock.h"
#include "core/app/settings.h"
#include "core/audiometry/hearing_loss.h"
#include "core/audiometry/loss_settings.h"
#include "core/audiometry/test_encoding.h"
#include "core/audiometry/test_store.h"
#include "core/clients/client_record.h"
#include "core/clients/client_save.h"
#include "core/data/data_module.h"

namespace zentora {

namespace {

namespace cf = fields::client;
namespace tf = fields::test;

// The surname's width in the key sought on the client NAME tag: the upper-cased surname is padded
// or cut to this many characters before the blank and the given name.
constexpr int kSurnameWidth = 25;

// Both sides are trimmed and compared without case, so "Smith " equals "SMITH".
bool sameText(const QString& a, const QString& b) {
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// A cursor of its own on a table of the folder, so the windows' tables keep their places.
class OwnCursor {
public:
    // Opens a separate "exchange" table on the settings' data folder in shared access and
    // activates `tag` at once, so every seek made through the cursor runs on that index.
    OwnCursor(TDM& dm, TableId id, const QString& tag) : table_(id, QStringLiteral("exchange")) {
        table_.setFolder(dm.settings().DataFolder);
        table_.setAccess(DataTable::Access::Shared);
        table_.open();
        table_.setActiveTag(tag);
    }
    DataTable& operator*() { return table_; }
    DataTable* operator->() { return &table_; }

private:
    DataTable table_;
};

// The text fields are trimmed; the date of birth is taken as stored.
ClientCandidate candidateOf(const DataTable& client) {
    return {client.text(cf::ID).trimmed(), client.text(cf::SURNAME).trimmed(),
            client.text(cf::NAME).trimmed(), client.date(cf::DOB)};
}

// The stored tests of a client that hold the same date and thresholds as `test`.
bool alreadyStored(TDM& dm, const QString& clientId, const ExchangeTest& test) {
    OwnCursor tests(dm, TableId::Test, tags::test::ID);
    // The key is the client id padded with blanks to 8 characters, followed by the test date as
    // yyyyMMdd; id "123" gives "123", five blanks, then the eight date digits.
    const QString key = clientId.leftJustified(8, u' ') + test.date.toString(u"yyyyMMdd");
    if (!tests->seek(key))
        return false;
    // Every row is checked again for the same client and the same day, so the walk stops at the
    // first row that belongs to another client or another date.
    for (; !tests->eof() && tests->text(tf::ID).trimmed() == clientId &&
           tests->date(tf::DATETEST) == test.date;
         tests->next()) {
        // Each candidate row is decoded in full, and the first one whose ThresholdSet equals the
        // incoming thresholds counts as already stored.
        ThresholdSet stored;
        DecodeTest(*tests, stored);
        if (stored == test.thresholds)
            return true;
    }
    return false;
}

// Starts from NewClientRecord's defaults for today, upper-cases the surname, keeps the given name
// as it is, and sets the birth date and sex only when the file has them. The id comes from
// StoreClient in Add mode.
QString newClientId(TDM& dm, const Clock& clock, const Settings& settings,
                    const ExchangePatient& patient) {
    ClientRecord record = NewClientRecord(settings, clock.today());
    record.setText(cf::SURNAME, patient.surname.toUpper());
    record.setText(cf::NAME, patient.givenName);
    if (patient.birth.isValid())
        record.setDate(cf::DOB, patient.birth);
    if (!patient.sex.isEmpty())
        record.setText(cf::SEX, patient.sex);
    return StoreClient(dm, ClientEntryMode::Add, record).id;
}

// An empty or blank id returns false without seeking. On success dm.TableClient is moved to the
// record number the private cursor found, and `found` (when given) receives that client's fields.
bool standOnClient(TDM& dm, const QString& id, ClientCandidate* found) {
    OwnCursor clients(dm, TableId::Client, tags::client::ID);
    if (id.trimmed().isEmpty() || !clients->seek(id.trimmed().leftJustified(8, u' ')))
        return false;
    dm.TableClient.goTo(clients->recNo());
    if (found)
        *found = candidateOf(*clients);
    return true;
}

// Opens an Add draft for the client under the display name "surname given". An outcome that is not
// done (refused or cancelled) is returned without saving, and the LossDetail filled by
// SaveTestDraft is discarded.
ActionOutcome saveTest(TDM& dm, Prompter& prompter, const Clock& clock, const Settings& settings,
                       const ClientCandidate& client, const ExchangeTest& test) {
    TestDraft draft;
    const EntryRequest request{
        EntryMode::Add, client.id, (client.surname + u' ' + client.givenName).trimmed(), {}};
    ActionOutcome outcome = OpenTestDraft(dm, prompter, clock, settings, request, draft);
    if (!outcome.isDone())
        return outcome;
    // An undated test keeps the date the draft was opened with; the stimulus code is always
    // overwritten.
    if (test.date.isValid())
        draft.row.setDate(tf::DATETEST, test.date);
    draft.row.setText(tf::FREEF, test.stimulus);
    // The three device fields are written together when any of them is given, so a file without
    // device data leaves the draft's values in place.
    if (!test.make.isEmpty() || !test.serial.isEmpty() || !test.calibration.isEmpty()) {
        draft.row.setText(tf::MAKE1, test.make);
        draft.row.setText(tf::SN1, test.serial);
        draft.row.setText(tf::CAL1, test.calibration);
    }
    LossDetail detail;
    return SaveTestDraft(dm, prompter, clock, draft, test.thresholds, lossSettingsFrom(settings),
                         detail);
}

// The result's status starts as Imported. It ends as NoMatch or Ambiguous only when the patient is
// skipped, because any chosen client later sets Imported or Failed.
void importPatient(TDM& dm, Prompter& prompter, const Clock& clock, const Settings& settings,
                   const ExchangeRecord& record, const PatientChooser& choose,
                   PatientImport& result) {
    result.matching = MatchClients(dm, record.patient);
    PatientChoice choice{PatientChoice::Kind::ExistingClient, {}};
    // Exactly one match is taken without asking the chooser.
    if (result.matching.matches.size() == 1) {
        choice.clientId = result.matching.matches.front().id;
    } else {
        result.status = result.matching.matches.empty() ? PatientImport::Status::NoMatch
                                                        : PatientImport::Status::Ambiguous;
        // Without a chooser the choice defaults to Skip, so an unmatched or ambiguous patient is
        // left out.
        choice = choose ? choose(result.index, record.patient, result.matching) : PatientChoice{};
        if (choice.kind == PatientChoice::Kind::Skip)
            return;
    }
    ClientCandidate client;
    try {
        if (choice.kind == PatientChoice::Kind::NewClient) {
            choice.clientId = newClientId(dm, clock, settings, record.patient);
            result.newClient = true;
        }
        // An ExistingClient choice with an empty or unknown id ends here as Failed with "no client
        // ...".
        if (!standOnClient(dm, choice.clientId, &client)) {
            result.status = PatientImport::Status::Failed;
            result.message = QStringLiteral("no client %1").arg(choice.clientId);
            return;
        }
    } catch (const DataError& error) {
        result.status = PatientImport::Status::Failed;
        result.message = error.message();
        return;
    }
    result.clientId = client.id;
    result.status = PatientImport::Status::Imported;
    // Tests are handled in file order. The first test that fails to save stops the rest, and the
    // tests already added stay counted.
    for (const ExchangeTest& test : record.tests) {
        try {
            // A test without a valid date is never treated as a duplicate and is always saved.
            if (test.date.isValid() && alreadyStored(dm, client.id, test)) {
                ++result.testsAlreadyThere;
                continue;
            }
        } catch (const DataError&) {
            // Unreadable for the check: store it, as a window would.
        }
        const ActionOutcome outcome = saveTest(dm, prompter, clock, settings, client, test);
        if (outcome.isDone()) {
            ++result.testsAdded;
            // Of the successful saves, the last non-empty message is the one kept.
            if (!outcome.message.isEmpty())
                result.message = outcome.message;
            continue;
        }
        result.status = PatientImport::Status::Failed;
        result.message =
            outcome.message.isEmpty() ? QStringLiteral("the test was not saved") : outcome.message;
        return;
    }
}

} // namespace

// An empty surname yields no candidates. The walk starts at the seek key and goes on while the
// stored surname equals the patient's. Rows with another given name are skipped, and a row enters
// `matches` only when the file has a valid birth date equal to the stored one. Example: "Smith",
// "Ann" seeks "SMITH" with 20 blanks, then " ANN".
ClientMatching MatchClients(TDM& dm, const ExchangePatient& patient) {
    ClientMatching matching;
    const QString surname = patient.surname.trimmed();
    if (surname.isEmpty())
        return matching;
    OwnCursor clients(dm, TableId::Client, tags::client::NAME);
    const QString key = surname.toUpper().leftJustified(kSurnameWidth, u' ', true) + u' ' +
                        patient.givenName.trimmed().toUpper();
    if (!clients->seek(key))
        return matching;
    for (; !clients->eof() && sameText(clients->text(cf::SURNAME), surname); clients->next()) {
        if (!sameText(clients->text(cf::NAME), patient.givenName))
            continue;
        const ClientCandidate candidate = candidateOf(*clients);
        matching.sameName.push_back(candidate);
        if (patient.birth.isValid() && candidate.birth == patient.birth)
            matching.matches.push_back(candidate);
    }
    return matching;
}

QString PatientImportStatusName(PatientImport::Status status) {
    switch (status) {
    case PatientImport::Status::Imported:
        return QStringLiteral("imported");
    case PatientImport::Status::NoMatch:
        return QStringLiteral("no matching client");
    case PatientImport::Status::Ambiguous:
        return QStringLiteral("several matching clients");
    case PatientImport::Status::Failed:
        // Failed falls through to the shared "failed" text, which also covers any value outside
        // the enum.
        break;
    }
    return QStringLiteral("failed");
}

// Produces one result per input patient, in input order, each carrying its index. A DataError
// escaping importPatient, for example from saving a test, marks only that patient Failed.
std::vector<PatientImport> ImportAudiogramsToFolder(TDM& dm, Prompter& prompter, const Clock& clock,
                                                    const Settings& settings,
                                                    const std::vector<ExchangeRecord>& patients,
                                                    const PatientChooser& choose) {
    std::vector<PatientImport> results;
    for (std::size_t i = 0; i < patients.size(); ++i) {
        PatientImport result;
        result.index = int(i);
        result.patient = patients[i].patient;
        try {
            importPatient(dm, prompter, clock, settings, patients[i], choose, result);
        } catch (const DataError& error) {
            result.status = PatientImport::Status::Failed;
            result.message = error.message();
        }
        results.push_back(std::move(result));
    }
    return results;
}

// The selection is checked in a fixed order: testRecNo above 0 wins over clientId, and clientId
// wins over a scan of every test. The from..to range is applied inside visitCurrent in all three
// modes, so a single test outside the range returns true without a visit.
bool ForEachSelectedTest(TDM& dm, const ExchangeSelection& selection,
                         const SelectedTestVisitor& visit, QString& error) {
    try {
        OwnCursor clients(dm, TableId::Client, tags::client::ID);
        OwnCursor tests(dm, TableId::Test, tags::test::ID);
        const auto inRange = [&](const QDate& date) {
            return (!selection.from.isValid() || date >= selection.from) &&
                   (!selection.to.isValid() || date <= selection.to);
        };
        const auto visitCurrent = [&]() {
            // A test whose client id is empty or not found in the client table is passed over
            // silently.
            const QString id = tests->text(tf::ID).trimmed();
            if (!inRange(tests->date(tf::DATETEST)) || id.isEmpty() ||
                !clients->seek(id.leftJustified(8, u' ')))
                return;
            visit(*clients, *tests);
        };
        if (selection.testRecNo > 0) {
            // Record numbers start at 1, so any number above recordCount has no test.
            if (selection.testRecNo > tests->recordCount()) {
                error = QStringLiteral("no test %1").arg(selection.testRecNo);
                return false;
            }
            tests->goTo(selection.testRecNo);
            if (tests->isDeleted()) {
                error = QStringLiteral("test %1 is deleted").arg(selection.testRecNo);
                return false;
            }
            visitCurrent();
            return true;
        }
        if (!selection.clientId.isEmpty()) {
            const QString id = selection.clientId.trimmed();
            if (!clients->seek(id.leftJustified(8, u' '))) {
                error = QStringLiteral("no client %1").arg(id);
                return false;
            }
            // A client with no tests is not an error: the call returns true with no visits.
            if (!tests->seek(id.leftJustified(8, u' ')))
                return true;
            for (; !tests->eof() && tests->text(tf::ID).trimmed() == id; tests->next())
                visitCurrent();
            return true;
        }
        // The hold stays alive until the function returns, so it covers the whole walk from first
        // to eof.
        const auto hold = tests->holdIndexRead();
        for (tests->first(); !tests->eof(); tests->next())
            visitCurrent();
        return true;
    } catch (const DataError& e) {
        error = e.message();
        return false;
    }
}

// Sex is kept only as "M" or "F" after upper-casing; any other stored value becomes empty.
ExchangePatient ExchangePatientOfRow(const DataTable& client) {
    ExchangePatient patient;
    patient.surname = client.text(cf::SURNAME).trimmed();
    patient.givenName = client.text(cf::NAME).trimmed();
    patient.birth = client.date(cf::DOB);
    const QString sex = client.text(cf::SEX).trimmed().toUpper();
    patient.sex = sex == u"M" || sex == u"F" ? sex : QString();
    return patient;
}

// An empty FREEF reads as stimulus "E"; the thresholds are decoded from the row itself.
ExchangeTest ExchangeTestOfRow(const TestRow& row) {
    ExchangeTest test;
    test.date = row.date(tf::DATETEST);
    const QString stimulus = row.text(tf::FREEF).trimmed().toUpper();
    test.stimulus = stimulus.isEmpty() ? QStringLiteral("E") : stimulus;
    test.make = row.text(tf::MAKE1).trimmed();
    test.serial = row.text(tf::SN1).trimmed();
    test.calibration = row.text(tf::CAL1).trimmed();
    DecodeTest(row, test.thresholds);
    return test;
}

// A new record is started whenever the visited client id differs from the previous one, so each
// consecutive run of one client's tests becomes one record. `lastClient` lives outside the visitor
// and is captured by reference for that comparison.
bool CollectExchangeRecords(TDM& dm, const ExchangeSelection& selection,
                            std::vector<ExchangeRecord>& records, QString& error) {
    QString lastClient;
    return ForEachSelectedTest(
        dm, selection,
        [&](const DataTable& client, const DataTable& test) {
            const QString id = client.text(cf::ID).trimmed();
            if (records.empty() || id != lastClient) {
                records.push_back({ExchangePatientOfRow(client), {}});
                lastClient = id;
            }
            records.back().tests.push_back(ExchangeTestOfRow(test));
        },
        error);
}

} // namespace zentora
