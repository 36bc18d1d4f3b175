/*
 * Checks importing audiogram records from an exchange file into a data folder. Clients are matched
 * by name and birth, and each patient without exactly one match goes to a chooser. Chosen or
 * matched clients receive only the tests not already stored, and stored tests can be collected
 * back out through a selection. A fixture folder holds four clients, and each import runs with the
 * fixture's prompter, fixed clock and settings. The round-trip case imports into one folder,
 * writes and reads the XML, imports into a second folder and compares the result patient by
 * patient.
 */
#include "core/app/clock.h"
#include "core/audiometry/test_encoding.h"
#include "core/exchange/audiogram_exchange.h"

#include "tests/core/data/data_fixture.h"

#include <gtest/gtest.h>

using namespace zentora;

namespace {

namespace cf = fields::client;
namespace tf = fields::test;
using Status = PatientImport::Status;

// Fixture paths are rooted in the source directory given at build time, so they resolve whatever
// the working directory is.
QString fixture(const char* name) {
    return QStringLiteral(ZENTORA_SOURCE_DIR "/tests/core/exchange/fixtures/") +
           QLatin1String(name);
}

// A folder with Bert Matched (one match for the export's second patient) and two clients
// Carl Twice born the same day (the third patient is ambiguous); nobody for Anna Newcombe.
struct Folder : DataFolderFixture {
    Folder() {
        dm.mOpenDbf();
        addClient(QStringLiteral("MAT00001"), QStringLiteral("MATCHED"), QStringLiteral("Bert"),
                  QDate(1970, 1, 1));
        addClient(QStringLiteral("MAT00002"), QStringLiteral("MATCHED"), QStringLiteral("Bert"),
                  QDate(1971, 1, 1));
        addClient(QStringLiteral("TWI00003"), QStringLiteral("Twice"), QStringLiteral("CARL"),
                  QDate(1990, 9, 9));
        addClient(QStringLiteral("TWI00004"), QStringLiteral("TWICE"), QStringLiteral("Carl"),
                  QDate(1990, 9, 9));
    }
    // Appends one client row, sets the fields that matching reads, and posts the row so later
    // lookups see it.
    void addClient(const QString& id, const QString& surname, const QString& given,
                   const QDate& birth) {
        DataTable& c = dm.TableClient;
        c.append();
        c.setText(cf::ID, id);
        c.setText(cf::SURNAME, surname);
        c.setText(cf::NAME, given);
        c.setText(cf::SEX, QStringLiteral("M"));
        c.setDate(cf::DOB, birth);
        c.post();
    }
    std::vector<PatientImport> import(const std::vector<ExchangeRecord>& patients,
                                      const PatientChooser& choose) {
        // Every import shares this fixture's data module, prompter, clock and settings, so a
        // second import into the same Folder sees what the first one stored.
        return ImportAudiogramsToFolder(dm, prompter, clock, settings, patients, choose);
    }
    // An empty selection collects every stored test. A failed collect is reported as a test
    // failure, and the function returns whatever the call left in the list.
    std::vector<ExchangeRecord> collect(const ExchangeSelection& selection = {}) {
        std::vector<ExchangeRecord> records;
        QString error;
        EXPECT_TRUE(CollectExchangeRecords(dm, selection, records, error)) << error.toStdString();
        return records;
    }
    quint32 tests() { return dm.TableTest.recordCount(); }
    quint32 clients() { return dm.TableClient.recordCount(); }

    TDM dm{settings, prompter};
    // The import receives this fixed clock instead of the system clock.
    FixedClock clock{QDate(2024, 6, 1)};
};

// The patient order in the file is Anna (no match), Bert (one match), then Carl (ambiguous); the
// import tests index results by that order.
std::vector<ExchangeRecord> exportFile() {
    const AudiogramXmlRead read = ReadAudiogramXmlFile(fixture("patients_502.xml"));
    EXPECT_TRUE(read.ok) << read.message.toStdString();
    return read.patients;
}

// This chooser decides nothing, so patients with no single match are reported but not stored.
PatientChoice skip(int, const ExchangePatient&, const ClientMatching&) {
    return {};
}

} // namespace

TEST(AudiogramFolder, MatchesByNameAndBirth) {
    Folder f;
    // Names match regardless of case and surrounding spaces. sameName counts the clients with the
    // same surname and given name, and matches keeps those that also share the birth. With no
    // birth nothing matches, and a partial name such as Bertram or Match matches nothing.
    const struct {
        ExchangePatient patient;
        std::size_t sameName;
        std::vector<QString> matches;
    } cases[] = {
        {{QStringLiteral("matched"), QStringLiteral(" bert "), QDate(1970, 1, 1), {}},
         2,
         {QStringLiteral("MAT00001")}},
        {{QStringLiteral("Twice"), QStringLiteral("Carl"), QDate(1990, 9, 9), {}},
         2,
         {QStringLiteral("TWI00003"), QStringLiteral("TWI00004")}},
        {{QStringLiteral("Matched"), QStringLiteral("Bert"), QDate(), {}}, 2, {}}, // no birth
        {{QStringLiteral("Matched"), QStringLiteral("Bertram"), QDate(1970, 1, 1), {}}, 0, {}},
        {{QStringLiteral("Match"), QStringLiteral("Bert"), QDate(1970, 1, 1), {}}, 0, {}},
        {{QString(), QString(), QDate(1970, 1, 1), {}}, 0, {}},
    };
    for (const auto& c : cases) {
        const ClientMatching m = MatchClients(f.dm, c.patient);
        const std::string what = c.patient.displayName().toStdString();
        EXPECT_EQ(m.sameName.size(), c.sameName) << what;
        // The ASSERT on the match count keeps the index loop below from reading past the shorter
        // list.
        ASSERT_EQ(m.matches.size(), c.matches.size()) << what;
        for (std::size_t i = 0; i < c.matches.size(); ++i)
            EXPECT_EQ(m.matches[i].id, c.matches[i]) << what;
    }
}

TEST(AudiogramFolder, ThreePatientsOneNewOneMatchedOneAmbiguous) {
    Folder f;
    const std::vector<ExchangeRecord> patients = exportFile();

    // Without decisions only the matched patient is stored.
    std::vector<PatientImport> r = f.import(patients, skip);
    // Anna has no match and Carl has two, so the skip chooser stores nothing for them. Only Bert's
    // single test lands under MAT00001, and no client is created.
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].status, Status::NoMatch);
    EXPECT_EQ(r[1].status, Status::Imported);
    EXPECT_EQ(r[1].clientId, QStringLiteral("MAT00001"));
    EXPECT_EQ(r[1].testsAdded, 1);
    EXPECT_EQ(r[2].status, Status::Ambiguous);
    EXPECT_EQ(r[2].matching.matches.size(), 2u);
    EXPECT_EQ(f.tests(), 1u);
    EXPECT_EQ(f.clients(), 4u);
    // A selection lists test number, client identifier, then first and last date. A zero test
    // number here means no particular test.
    const std::vector<ExchangeRecord> stored = f.collect({0, QStringLiteral("MAT00001"), {}, {}});
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].tests, patients[1].tests);

    // Decided: a new client for Anna, the second Carl for the ambiguous one; Bert's test is
    // there already and is not added twice.
    std::vector<int> asked;
    // The chooser is asked only about patients without a single match, so index 1 (Bert) is never
    // passed to it. Bert's test is found already stored and is counted rather than added again.
    r = f.import(patients, [&](int index, const ExchangePatient&, const ClientMatching&) {
        asked.push_back(index);
        return index == 0
                   ? PatientChoice{PatientChoice::Kind::NewClient, {}}
                   : PatientChoice{PatientChoice::Kind::ExistingClient, QStringLiteral("TWI00004")};
    });
    EXPECT_EQ(asked, (std::vector<int>{0, 2}));
    EXPECT_EQ(r[0].status, Status::Imported);
    EXPECT_TRUE(r[0].newClient);
    EXPECT_EQ(r[1].testsAlreadyThere, 1);
    EXPECT_EQ(r[1].testsAdded, 0);
    EXPECT_EQ(r[2].clientId, QStringLiteral("TWI00004"));
    // Three tests in all: Bert's from the first import plus Anna's and Carl's. The new client made
    // for Anna brings the count to five clients.
    EXPECT_EQ(f.tests(), 3u);
    EXPECT_EQ(f.clients(), 5u);

    const std::vector<ExchangeRecord> anna = f.collect({0, r[0].clientId, {}, {}});
    ASSERT_EQ(anna.size(), 1u);
    // The new client takes the export's patient fields, with the surname stored upper-case.
    EXPECT_EQ(anna[0].patient.surname, QStringLiteral("NEWCOMBE"));
    EXPECT_EQ(anna[0].patient.birth, QDate(1980, 4, 2));
    EXPECT_EQ(anna[0].patient.sex, QStringLiteral("F"));
    EXPECT_EQ(anna[0].tests, patients[0].tests);
    // Saved as the test window saves: calculated fields are filled.
    f.dm.TableTest.first();
    // The field is trimmed before the check, so padding spaces alone do not count as filled.
    EXPECT_FALSE(f.dm.TableTest.text(tf::AIRNORM_L).trimmed().isEmpty());
}

// An unknown client identifier fails that patient, with the identifier in the message, and no test
// is written.
TEST(AudiogramFolder, ChoosingAClientThatDoesNotExistStoresNothing) {
    Folder f;
    const std::vector<PatientImport> r =
        f.import({exportFile()[0]}, [](int, const ExchangePatient&, const ClientMatching&) {
            return PatientChoice{PatientChoice::Kind::ExistingClient, QStringLiteral("NOBODY")};
        });
    EXPECT_EQ(r[0].status, Status::Failed);
    EXPECT_TRUE(r[0].message.contains(QLatin1String("NOBODY")));
    EXPECT_EQ(f.tests(), 0u);
}

TEST(AudiogramFolder, ExportThenImportIntoAnotherFolderIsEqual) {
    Folder source;
    std::vector<ExchangeRecord> patients = exportFile();
    // Make, serial, calibration, masking, bone and a no-response travel too.
    ExchangeTest& t = patients[1].tests[0];
    t.make = QStringLiteral("Acme");
    t.serial = QStringLiteral("S1");
    t.calibration = QStringLiteral("2024-01-31");
    t.stimulus = QStringLiteral("I");
    t.thresholds.setMasked(Conduction::Air, Ear::Right, F4000, true);
    t.thresholds.setThreshold(Conduction::Bone, Ear::Left, F3000, kNoResponse);
    // Anna and Carl become new clients, while Bert still goes to his single match, so all three
    // patients end up with stored tests.
    source.import(patients, [](int, const ExchangePatient&, const ClientMatching&) {
        return PatientChoice{PatientChoice::Kind::NewClient, {}};
    });
    const std::vector<ExchangeRecord> exported = source.collect();
    ASSERT_EQ(exported.size(), 3u);

    // The collected records are written to XML and read straight back, and must come out equal
    // field for field.
    const AudiogramXmlRead read = ReadAudiogramXml(WriteAudiogramXml(exported));
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.patients, exported);

    // The target is a fresh fixture folder with the same four clients. Its chooser again makes new
    // clients wherever there is no single match.
    Folder target;
    for (const PatientImport& p :
         target.import(read.patients, [](int, const ExchangePatient&, const ClientMatching&) {
             return PatientChoice{PatientChoice::Kind::NewClient, {}};
         }))
        EXPECT_EQ(p.status, Status::Imported) << p.message.toStdString();
    // Clients in identifier order may differ between the folders; compare by patient.
    std::vector<ExchangeRecord> imported = target.collect();
    ASSERT_EQ(imported.size(), exported.size());
    for (const ExchangeRecord& record : exported) {
        const auto it = std::find_if(imported.begin(), imported.end(), [&](const auto& other) {
            // The whole patient value is compared, so surname case, birth and sex all have to
            // survive both imports.
            return other.patient == record.patient;
        });
        ASSERT_NE(it, imported.end()) << record.patient.displayName().toStdString();
        EXPECT_EQ(it->tests, record.tests);
    }
}

TEST(AudiogramFolder, SelectionsOfTheExport) {
    Folder f;
    // Every asked patient, Anna and the ambiguous Carl, is sent to TWI00003, which ends with two
    // tests. Bert's test goes to his own match.
    f.import(exportFile(), [](int, const ExchangePatient&, const ClientMatching&) {
        return PatientChoice{PatientChoice::Kind::ExistingClient, QStringLiteral("TWI00003")};
    });
    std::vector<ExchangeRecord> records;
    QString error;
    // Test number 1 alone picks one record. A range whose first and last day are equal also picks
    // one.
    EXPECT_EQ(f.collect({1, {}, {}, {}}).size(), 1u);
    EXPECT_EQ(f.collect({0, {}, QDate(2024, 5, 7), QDate(2024, 5, 7)}).size(), 1u);
    EXPECT_EQ(f.collect({0, QStringLiteral("TWI00003"), {}, {}})[0].tests.size(), 2u);
    // An unknown test number or client makes collection fail, with a short message naming it.
    EXPECT_FALSE(CollectExchangeRecords(f.dm, {99, {}, {}, {}}, records, error));
    EXPECT_EQ(error, QStringLiteral("no test 99"));
    EXPECT_FALSE(
        CollectExchangeRecords(f.dm, {0, QStringLiteral("NOBODY"), {}, {}}, records, error));
    EXPECT_EQ(error, QStringLiteral("no client NOBODY"));
}
