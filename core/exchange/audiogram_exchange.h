#pragma once

#include "core/exchange/audiogram_xml.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace zentora {

class Clock;
class DataTable;
class Prompter;
class TDM;
class TestRow;
struct Settings;

// A client of the folder as the matching shows it.
struct ClientCandidate {
    QString id;
    QString surname;
    QString givenName;
    QDate birth;
};

// Clients of the same surname and given name (without regard to case or blanks); `matches`
// those of them born on the patient's date of birth (none when the file gives no date).
struct ClientMatching {
    std::vector<ClientCandidate> sameName;
    std::vector<ClientCandidate> matches;
};
ClientMatching MatchClients(TDM& dm, const ExchangePatient& patient);

// What to do with a patient that matches no client or several.
struct PatientChoice {
    enum class Kind { Skip, NewClient, ExistingClient };
    Kind kind = Kind::Skip;
    QString clientId; // ExistingClient
};
// Asked only for a patient without exactly one match; `index` counts the file's patients from 0.
using PatientChooser = std::function<PatientChoice(int index, const ExchangePatient& patient,
                                                   const ClientMatching& matching)>;

struct PatientImport {
    enum class Status { Imported, NoMatch, Ambiguous, Failed };
    int index = 0;
    ExchangePatient patient;
    Status status = Status::Imported;
    ClientMatching matching;
    QString clientId;
    bool newClient = false;
    int testsAdded = 0;
    int testsAlreadyThere = 0; // same date and thresholds as a stored test of the client
    QString message;           // why a patient was not (or only partly) imported
};

QString PatientImportStatusName(PatientImport::Status status);

// Stores each patient's tests under the matched client: each test is saved as the test window
// saves it (calculations, then the client's threshold shifts). A patient without exactly one
// match goes to `choose`; Skip leaves it out and stores nothing for it. A test already stored
// for the client (same date and thresholds) is not added again.
std::vector<PatientImport> ImportAudiogramsToFolder(TDM& dm, Prompter& prompter, const Clock& clock,
                                                    const Settings& settings,
                                                    const std::vector<ExchangeRecord>& patients,
                                                    const PatientChooser& choose);

// Which tests an export takes: one test by record number, a client's tests, or every test,
// each optionally limited to test dates from..to (null: open).
struct ExchangeSelection {
    quint32 testRecNo = 0;
    QString clientId;
    QDate from;
    QDate to;
};

// Walks the selected tests on cursors of its own, clients in identifier order and each
// client's tests by date; `visit` sees the client row and the test row. Tests without a client
// are passed over. False with the reason when a named client or test does not exist or the
// tables cannot be read.
using SelectedTestVisitor = std::function<void(const DataTable& client, const DataTable& test)>;
bool ForEachSelectedTest(TDM& dm, const ExchangeSelection& selection,
                         const SelectedTestVisitor& visit, QString& error);

// The selected tests grouped by client, for the audiogram file.
bool CollectExchangeRecords(TDM& dm, const ExchangeSelection& selection,
                            std::vector<ExchangeRecord>& records, QString& error);

ExchangePatient ExchangePatientOfRow(const DataTable& client);
ExchangeTest ExchangeTestOfRow(const TestRow& test);

} // namespace zentora
