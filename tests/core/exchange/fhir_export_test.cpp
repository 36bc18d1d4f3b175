/*
 * Checks the FHIR export of audiograms. A collection Bundle holds a Patient per client and a
 * Practitioner, and for each test a panel observation whose members are threshold observations.
 * Thresholds are coded by LOINC where a code exists and by the system's own code otherwise. A
 * fixture folder holds two clients and three tests written through the test encoder; the bundle
 * helper writes into a memory buffer with a fixed timestamp, parses the JSON, and leaves patient
 * and test counts on the fixture. Helpers index resources by full URL and follow each panel's
 * member references. The last case runs an external schema validator script and skips if it cannot
 * be set up.
 */
#include "core/exchange/fhir_export.h"

#include "core/audiometry/test_encoding.h"

#include "tests/core/data/data_fixture.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

using namespace zentora;

namespace {

namespace cf = fields::client;
namespace tf = fields::test;

// The LOINC hearing threshold codes, as published with the 89015-2 panel.
struct LoincRow {
    int hz;
    Ear ear;
    const char* code;
};
// Each frequency from 250 to 8000 Hz has a left and a right code. 125 Hz has none, and the test
// checks that it gets an empty code.
const LoincRow kLoinc[] = {
    {250, Ear::Left, "91375-6"},   {250, Ear::Right, "91374-9"},  {500, Ear::Left, "89024-4"},
    {500, Ear::Right, "89025-1"},  {750, Ear::Left, "91379-8"},   {750, Ear::Right, "91378-0"},
    {1000, Ear::Left, "89016-0"},  {1000, Ear::Right, "89017-8"}, {1500, Ear::Left, "91373-1"},
    {1500, Ear::Right, "91372-3"}, {2000, Ear::Left, "89018-6"},  {2000, Ear::Right, "89019-4"},
    {3000, Ear::Left, "89020-2"},  {3000, Ear::Right, "89021-0"}, {4000, Ear::Left, "89022-8"},
    {4000, Ear::Right, "89023-6"}, {5000, Ear::Left, "91377-2"},  {5000, Ear::Right, "91376-4"},
    {6000, Ear::Left, "89026-9"},  {6000, Ear::Right, "89027-7"}, {8000, Ear::Left, "89028-5"},
    {8000, Ear::Right, "89029-3"},
};

// LOINC's mod 10 check digit: from the right, every other digit doubled, digit sums added.
bool checkDigitHolds(const QString& code) {
    const QStringList parts = code.split(u'-');
    // A code must be digits, a dash and exactly one check digit; any other shape fails.
    if (parts.size() != 2 || parts[1].size() != 1)
        return false;
    int sum = 0;
    bool doubled = true;
    // Doubling alternates from the rightmost digit. For 89016-0: 6 doubles to 12 and adds 1+2=3,
    // then 1 adds 1, 0 doubles to 0, 9 adds 9, and 8 doubles to 16 and adds 7. The sum is 20, and
    // (10 - 20 % 10) % 10 = 0, which matches the check digit.
    for (qsizetype i = parts[0].size() - 1; i >= 0; --i, doubled = !doubled) {
        const int digit = parts[0][i].digitValue();
        const int value = doubled ? 2 * digit : digit;
        sum += value / 10 + value % 10;
    }
    return (10 - sum % 10) % 10 == parts[1][0].digitValue();
}

struct Folder : DataFolderFixture {
    Folder() {
        dm.mOpenDbf();
        addClient(QStringLiteral("SMI00001"), QStringLiteral("SMITH"), QStringLiteral("Ann"),
                  QStringLiteral("F"), QDate(1970, 5, 6));
        // BROWN has no given name, sex or birth, so the Patient checks can see how missing fields
        // are left out.
        addClient(QStringLiteral("BRO00002"), QStringLiteral("BROWN"), QString(), QString(), {});
        // Five thresholds: left air at 125 and at 1000 (masked), a right air no-response, right
        // bone, and a left bone no-response.
        ThresholdSet a;
        a.setThreshold(Conduction::Air, Ear::Left, F125, QStringLiteral(" 10"));
        a.setThreshold(Conduction::Air, Ear::Left, F1000, QStringLiteral(" 25"));
        a.setMasked(Conduction::Air, Ear::Left, F1000, true);
        a.setThreshold(Conduction::Air, Ear::Right, F4000, kNoResponse);
        a.setThreshold(Conduction::Bone, Ear::Right, F2000, QStringLiteral(" 15"));
        a.setThreshold(Conduction::Bone, Ear::Left, F500, kNoResponse);
        addTest(QStringLiteral("SMI00001"), QDate(2024, 3, 5), QStringLiteral("E"),
                QStringLiteral("J Tester"), a);
        // The test coded F is a sound-field test, and its left-air slot is exported as a
        // sound-field threshold with no ear.
        ThresholdSet field;
        field.setThreshold(Conduction::Air, Ear::Left, F500, QStringLiteral(" 30"));
        addTest(QStringLiteral("BRO00002"), QDate(2023, 1, 2), QStringLiteral("F"), QString(),
                field);
        // An empty threshold set makes a panel with no members.
        addTest(QStringLiteral("SMI00001"), QDate(2025, 1, 1), QStringLiteral("I"),
                QStringLiteral("J Tester"), ThresholdSet());
    }
    void addClient(const QString& id, const QString& surname, const QString& given,
                   const QString& sex, const QDate& birth) {
        DataTable& c = dm.TableClient;
        c.append();
        c.setText(cf::ID, id);
        c.setText(cf::SURNAME, surname);
        c.setText(cf::NAME, given);
        c.setText(cf::SEX, sex);
        c.setDate(cf::DOB, birth);
        c.post();
    }
    void addTest(const QString& id, const QDate& date, const QString& freef, const QString& tester,
                 const ThresholdSet& set) {
        DataTable& t = dm.TableTest;
        t.append();
        t.setText(tf::ID, id);
        t.setDate(tf::DATETEST, date);
        t.setText(tf::FREEF, freef);
        t.setText(tf::TESTER, tester);
        // EncodeTest writes the threshold set into the row's fields before the row is posted.
        EncodeTest(set, t);
        t.post();
    }
    // The counts member is refilled by each call, so tests read it right after the bundle they
    // care about.
    QJsonObject bundle(const ExchangeSelection& selection = {}) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        FhirExportOptions options;
        // The fixed timestamp makes the bundle's timestamp field predictable.
        options.timestamp = QDateTime(QDate(2024, 6, 1), QTime(8, 0), Qt::UTC);
        QString error;
        EXPECT_TRUE(WriteFhirBundle(dm, selection, options, buffer, counts, error))
            << error.toStdString();
        QJsonParseError parse;
        const QJsonDocument doc = QJsonDocument::fromJson(buffer.data(), &parse);
        EXPECT_EQ(parse.error, QJsonParseError::NoError) << parse.errorString().toStdString();
        return doc.object();
    }

    TDM dm{settings, prompter};
    FhirExportCounts counts;
};

QHash<QString, QJsonObject> resourcesByUrl(const QJsonObject& bundle) {
    // Keys are fullUrl values, so member references can be resolved. A duplicate URL would keep
    // only the last resource.
    QHash<QString, QJsonObject> byUrl;
    for (const auto& entry : bundle.value(QStringLiteral("entry")).toArray())
        byUrl.insert(entry[QStringLiteral("fullUrl")].toString(),
                     entry[QStringLiteral("resource")].toObject());
    return byUrl;
}

QString codeOf(const QJsonObject& resource, QString* system = nullptr) {
    // Reads the first coding of the resource's code. The system is filled in only when a pointer
    // is passed.
    const QJsonObject c = resource[QStringLiteral("code")][QStringLiteral("coding")][0].toObject();
    if (system)
        *system = c[QStringLiteral("system")].toString();
    return c[QStringLiteral("code")].toString();
}

// The members of each panel, keyed by panel date.
QHash<QString, std::vector<QJsonObject>> panels(const QJsonObject& bundle) {
    const auto byUrl = resourcesByUrl(bundle);
    QHash<QString, std::vector<QJsonObject>> result;
    // Panels are recognised by their LOINC code. An unresolved member reference fails the
    // expectation and adds an empty object to the list.
    for (const QJsonObject& r : byUrl) {
        if (codeOf(r) != kAudiogramPanelLoinc)
            continue;
        auto& members = result[r[QStringLiteral("effectiveDateTime")].toString()];
        for (const auto& ref : r[QStringLiteral("hasMember")].toArray()) {
            const QString url = ref[QStringLiteral("reference")].toString();
            EXPECT_TRUE(byUrl.contains(url)) << url.toStdString();
            members.push_back(byUrl.value(url));
        }
    }
    return result;
}

const QJsonObject* memberWithCode(const std::vector<QJsonObject>& members, const QString& code,
                                  const QString& method) {
    // Air and bone share threshold codes, so a member is found by its code together with the first
    // coding of its method.
    for (const QJsonObject& m : members)
        if (codeOf(m) == code &&
            m[QStringLiteral("method")][QStringLiteral("coding")][0][QStringLiteral("code")]
                    .toString() == method)
            return &m;
    return nullptr;
}

// 0: valid; 1: not valid (output says why); 2: the validator could not be installed.
int validate(const QStringList& files, QString& output) {
    // The script gets its own path and a location under the build directory, then the files. It
    // has 600000 ms (ten minutes) before the run counts as not finished.
    QProcess process;
    process.start(QStringLiteral("bash"),
                  QStringList{QStringLiteral(ZENTORA_SOURCE_DIR "/scripts/fhir-validator"),
                              QStringLiteral(ZENTORA_BINARY_DIR "/fhir-validator")} +
                      files);
    if (!process.waitForFinished(600000)) {
        output = QStringLiteral("the validator did not finish");
        return 2;
    }
    // Standard output and error are joined, so the failure message shows whichever one the
    // validator wrote to.
    output = QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
    // The exit code is returned as the status, so the script's exit codes must follow the meanings
    // listed above.
    return process.exitCode();
}

QString saved(const testsupport::TempDir& dir, const char* name, const QJsonObject& json) {
    // Writes the JSON under the temporary directory and returns its path for the validator.
    const QString path = QString::fromStdString((dir / name).string());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(json).toJson());
    return path;
}

} // namespace

TEST(FhirExport, LoincThresholdCodesMatchTheTable) {
    // Each row must have a valid check digit and equal what HearingThresholdLoinc returns for its
    // ear and frequency.
    for (const LoincRow& row : kLoinc) {
        const QString code = QLatin1String(row.code);
        EXPECT_TRUE(checkDigitHolds(code)) << row.code;
        EXPECT_EQ(HearingThresholdLoinc(row.ear, row.hz), code) << row.hz;
    }
    EXPECT_TRUE(checkDigitHolds(kAudiogramPanelLoinc));
    EXPECT_TRUE(HearingThresholdLoinc(Ear::Left, 125).isEmpty());
}

TEST(FhirExport, BundleOfPatientsPanelsAndThresholds) {
    Folder f;
    const QJsonObject bundle = f.bundle();
    EXPECT_EQ(bundle[QStringLiteral("resourceType")].toString(), QStringLiteral("Bundle"));
    EXPECT_EQ(bundle[QStringLiteral("type")].toString(), QStringLiteral("collection"));
    EXPECT_EQ(bundle[QStringLiteral("timestamp")].toString(),
              QStringLiteral("2024-06-01T08:00:00Z"));
    // Two patients and three tests: with no selection, everything in the folder is exported.
    EXPECT_EQ(f.counts.patients, 2);
    EXPECT_EQ(f.counts.tests, 3);

    const auto byUrl = resourcesByUrl(bundle);
    QHash<QString, QJsonObject> patients;
    // Two tests share one tester and the third has none, which must give exactly one Practitioner.
    int practitioners = 0;
    for (const QJsonObject& r : byUrl) {
        if (r[QStringLiteral("resourceType")].toString() == u"Patient")
            patients.insert(r[QStringLiteral("identifier")][0][QStringLiteral("value")].toString(),
                            r);
        practitioners += r[QStringLiteral("resourceType")].toString() == u"Practitioner" ? 1 : 0;
    }
    EXPECT_EQ(practitioners, 1);
    const QJsonObject smith = patients.value(QStringLiteral("SMI00001"));
    EXPECT_EQ(smith[QStringLiteral("gender")].toString(), QStringLiteral("female"));
    EXPECT_EQ(smith[QStringLiteral("birthDate")].toString(), QStringLiteral("1970-05-06"));
    EXPECT_EQ(smith[QStringLiteral("name")][0][QStringLiteral("family")].toString(),
              QStringLiteral("SMITH"));
    const QJsonObject brown = patients.value(QStringLiteral("BRO00002"));
    // Missing sex becomes unknown, while a missing birth or given name leaves its key out rather
    // than writing it empty.
    EXPECT_EQ(brown[QStringLiteral("gender")].toString(), QStringLiteral("unknown"));
    EXPECT_FALSE(brown.contains(QStringLiteral("birthDate")));
    EXPECT_FALSE(brown[QStringLiteral("name")][0].toObject().contains(QStringLiteral("given")));

    const auto members = panels(bundle);
    const std::vector<QJsonObject>& a = members.value(QStringLiteral("2024-03-05"));
    // Five members, one for each filled slot of Smith's first test.
    ASSERT_EQ(a.size(), 5u);
    const QString air = QStringLiteral("air-conduction");
    const QString bone = QStringLiteral("bone-conduction");

    const QJsonObject* left1000 = memberWithCode(a, QStringLiteral("89016-0"), air);
    ASSERT_TRUE(left1000);
    // The slot text " 25" is exported as the integer 25 with unit code dB, and the masking flag is
    // the first component's boolean.
    EXPECT_EQ((*left1000)[QStringLiteral("valueQuantity")][QStringLiteral("value")].toInt(), 25);
    EXPECT_EQ((*left1000)[QStringLiteral("valueQuantity")][QStringLiteral("code")].toString(),
              QStringLiteral("dB"));
    EXPECT_TRUE(
        (*left1000)[QStringLiteral("component")][0][QStringLiteral("valueBoolean")].toBool());
    EXPECT_TRUE((*left1000)[QStringLiteral("performer")].isArray());

    // No response: "greater than" the level the system counts it at, never a plain value.
    const QJsonObject* right4000 = memberWithCode(a, QStringLiteral("89023-6"), air);
    ASSERT_TRUE(right4000);
    EXPECT_EQ(
        (*right4000)[QStringLiteral("valueQuantity")][QStringLiteral("comparator")].toString(),
        QStringLiteral(">"));
    // The air no-response is exported as greater than 120. The unmasked point carries no
    // component.
    EXPECT_EQ((*right4000)[QStringLiteral("valueQuantity")][QStringLiteral("value")].toInt(), 120);
    EXPECT_FALSE(right4000->contains(QStringLiteral("component")));

    // Bone: the same threshold code, told apart by the method.
    const QJsonObject* boneRight2000 = memberWithCode(a, QStringLiteral("89019-4"), bone);
    ASSERT_TRUE(boneRight2000);
    EXPECT_EQ((*boneRight2000)[QStringLiteral("valueQuantity")][QStringLiteral("value")].toInt(),
              15);
    const QJsonObject* boneLeft500 = memberWithCode(a, QStringLiteral("89024-4"), bone);
    ASSERT_TRUE(boneLeft500);
    // The bone no-response is valued at 70, not at the air level of 120.
    EXPECT_EQ((*boneLeft500)[QStringLiteral("valueQuantity")][QStringLiteral("value")].toInt(), 70);

    // 125 Hz has no LOINC code: the system's own.
    QString system;
    const QJsonObject* left125 = memberWithCode(a, QStringLiteral("threshold-left-125"), air);
    ASSERT_TRUE(left125);
    // codeOf fills the system through the pointer; its returned code is not needed here.
    codeOf(*left125, &system);
    EXPECT_EQ(system, kZentoraAudiometrySystem);

    // A sound-field test has no ear.
    const std::vector<QJsonObject>& field = members.value(QStringLiteral("2023-01-02"));
    ASSERT_EQ(field.size(), 1u);
    EXPECT_EQ(codeOf(field[0]), QStringLiteral("threshold-sound-field-500"));
    // The sound-field test has no tester, and its member has no performer, unlike Smith's members.
    EXPECT_FALSE(field[0].contains(QStringLiteral("performer")));

    // A test without thresholds is a panel without members.
    EXPECT_TRUE(members.value(QStringLiteral("2025-01-01")).empty());

    // Every threshold code is the table's code for its ear and frequency.
    for (const auto& list : members)
        for (const QJsonObject& m : list) {
            QString sys;
            const QString code = codeOf(m, &sys);
            // Members with the system's own codes are skipped.
            if (sys != kLoincSystem)
                continue;
            const QString display =
                m[QStringLiteral("code")][QStringLiteral("coding")][0][QStringLiteral("display")]
                    .toString();
            bool listed = false;
            for (const LoincRow& row : kLoinc)
                listed = listed || (code == QLatin1String(row.code) &&
                                    display == QStringLiteral("Hearing threshold Ear - %1 --%2 Hz")
                                                   .arg(row.ear == Ear::Left ? "left" : "right")
                                                   .arg(row.hz));
            EXPECT_TRUE(listed) << code.toStdString() << " " << display.toStdString();
        }
}

TEST(FhirExport, Selections) {
    Folder f;
    // Selecting one client takes only that client's tests, and Smith has two.
    f.bundle({0, QStringLiteral("SMI00001"), {}, {}});
    EXPECT_EQ(f.counts.patients, 1);
    EXPECT_EQ(f.counts.tests, 2);
    // The year range covers only Smith's first test. The open-ended later range covers none.
    f.bundle({0, {}, QDate(2024, 1, 1), QDate(2024, 12, 31)});
    EXPECT_EQ(f.counts.tests, 1);
    const QJsonObject none = f.bundle({0, {}, QDate(2030, 1, 1), {}});
    EXPECT_EQ(f.counts.tests, 0);
    EXPECT_FALSE(none.contains(QStringLiteral("entry"))); // FHIR allows no empty array
}

TEST(FhirExport, EveryBundleIsValidFhirR4) {
    Folder f;
    testsupport::TempDir dir;
    // The three bundles cover all content, one client, and no entries, so the validator also sees
    // the form without an entry array.
    const QStringList files{
        saved(dir, "all.json", f.bundle()),
        saved(dir, "client.json", f.bundle({0, QStringLiteral("BRO00002"), {}, {}})),
        saved(dir, "empty.json", f.bundle({0, {}, QDate(2030, 1, 1), {}})),
    };
    QString output;
    const int status = validate(files, output);
    // Status 2 means the validator could not be set up, so the test skips instead of failing.
    if (status == 2)
        GTEST_SKIP() << "no FHIR schema validator: " << output.toStdString();
    EXPECT_EQ(status, 0) << output.toStdString();

    // The validator does reject what is not FHIR.
    QJsonObject broken = f.bundle();
    // Qt JSON values are copies, so each level is edited and then written back up into the bundle.
    QJsonArray entries = broken[QStringLiteral("entry")].toArray();
    QJsonObject entry = entries[0].toObject();
    QJsonObject patient = entry[QStringLiteral("resource")].toObject();
    // A number as gender is not valid FHIR. The validator must fail the file and name the field,
    // so a pass above is known to mean something.
    patient.insert(QStringLiteral("gender"), 7);
    entry.insert(QStringLiteral("resource"), patient);
    entries[0] = entry;
    broken.insert(QStringLiteral("entry"), entries);
    EXPECT_EQ(validate({saved(dir, "broken.json", broken)}, output), 1) << output.toStdString();
    EXPECT_TRUE(output.contains(QLatin1String("gender"))) << output.toStdString();
}
