/*
 * Streams the selected clients' tests to a QIODevice as a FHIR collection Bundle in JSON, one
 * entry at a time rather than building the whole document first. WriteFhirBundle resets the counts
 * and creates a BundleWriter, whose constructor writes the bundle head at once;
 * ForEachSelectedTest then calls visit for each client and test pair. Each visit may add a Patient
 * and a Practitioner, then one Observation per threshold result and a panel Observation linking
 * them through hasMember. finish closes the JSON. The first failed write stops all later output,
 * and finish reports it.
 */
#include "core/exchange/fhir_export.h"

#include "core/audiometry/test_encoding.h"
#include "core/data/data_table.h"

#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUuid>

#include <array>

namespace zentora {

namespace {

namespace cf = fields::client;
namespace tf = fields::test;

// Threshold codes by frequency position (125 Hz has none), left and right.
struct ThresholdCodes {
    int hz;
    const char* left;
    const char* right;
};
// The last row, with hz 0 and null codes, is skipped by HearingThresholdLoinc because its left
// code is null. A frequency missing from the table, such as 125 Hz, therefore has no code.
constexpr std::array<ThresholdCodes, 12> kThresholdCodes{{
    {250, "91375-6", "91374-9"},
    {500, "89024-4", "89025-1"},
    {750, "91379-8", "91378-0"},
    {1000, "89016-0", "89017-8"},
    {1500, "91373-1", "91372-3"},
    {2000, "89018-6", "89019-4"},
    {3000, "89020-2", "89021-0"},
    {4000, "89022-8", "89023-6"},
    {5000, "91377-2", "91376-4"},
    {6000, "89026-9", "89027-7"},
    {8000, "89028-5", "89029-3"},
    {0, nullptr, nullptr},
}};

// Resource identities are name-based, so the same test exports under the same identity.
const QUuid kNamespace(QStringLiteral("{6a0f3c2e-58d1-4b7a-9a43-1f2d6c0e8b15}"));

// A version 5 UUID depends only on the fixed namespace and the name, so "client:42" gives the same
// urn in every export.
QString urnOf(const QString& name) {
    return QStringLiteral("urn:uuid:") +
           QUuid::createUuidV5(kNamespace, name).toString(QUuid::WithoutBraces);
}

QJsonObject reference(const QString& urn) {
    return {{QStringLiteral("reference"), urn}};
}

// The panel passes an empty display, so its coding carries only system and code.
QJsonObject coding(const QString& system, const QString& code, const QString& display) {
    QJsonObject c{{QStringLiteral("system"), system}, {QStringLiteral("code"), code}};
    if (!display.isEmpty())
        c.insert(QStringLiteral("display"), display);
    return c;
}

QJsonObject codeable(const QJsonObject& coding, const QString& text) {
    return {{QStringLiteral("coding"), QJsonArray{coding}}, {QStringLiteral("text"), text}};
}

// Built once on first use and returned to every Observation.
QJsonArray audiologyCategory() {
    static const QJsonArray category{codeable(
        coding(QStringLiteral("http://terminology.hl7.org/CodeSystem/observation-category"),
               QStringLiteral("exam"), QStringLiteral("Exam")),
        QStringLiteral("Audiology"))};
    return category;
}

QString earWord(Ear ear) {
    return ear == Ear::Left ? QStringLiteral("left") : QStringLiteral("right");
}

// Any FREEF value other than I, F or O, including E or empty, reads as headphones.
QString stimulusText(const QString& freef) {
    if (freef == u"I")
        return QStringLiteral("inserts");
    if (freef == u"F")
        return QStringLiteral("sound field");
    if (freef == u"O")
        return QStringLiteral("other transducer");
    return QStringLiteral("headphones");
}

// Sound field ignores ear and conduction and uses its own code per frequency. Otherwise the LOINC
// code is chosen by ear and frequency only, and the text names the conduction. A frequency without
// LOINC falls back to a local code such as "threshold-left-125".
QJsonObject thresholdCode(Conduction conduction, Ear ear, int hz, bool soundField) {
    if (soundField) {
        const QString display = QStringLiteral("Hearing threshold sound field --%1 Hz").arg(hz);
        return codeable(coding(kZentoraAudiometrySystem,
                               QStringLiteral("threshold-sound-field-%1").arg(hz), display),
                        display);
    }
    const QString display =
        QStringLiteral("Hearing threshold Ear - %1 --%2 Hz").arg(earWord(ear)).arg(hz);
    const QString text =
        QStringLiteral("%1 conduction threshold, %2 ear, %3 Hz")
            .arg(conduction == Conduction::Air ? QStringLiteral("Air") : QStringLiteral("Bone"),
                 earWord(ear))
            .arg(hz);
    const QString loinc = HearingThresholdLoinc(ear, hz);
    if (loinc.isEmpty())
        return codeable(coding(kZentoraAudiometrySystem,
                               QStringLiteral("threshold-%1-%2").arg(earWord(ear)).arg(hz),
                               display),
                        text);
    return codeable(coding(kLoincSystem, loinc, display), text);
}

class BundleWriter {
public:
    // The head is written here, so the output opens even when no test is visited. The timestamp is
    // included only when valid, converted to UTC.
    BundleWriter(QIODevice& out, const FhirExportOptions& options, FhirExportCounts& counts)
        : out_(out), options_(options), counts_(counts) {
        QByteArray head = R"({"resourceType":"Bundle","type":"collection")";
        if (options.timestamp.isValid())
            head += R"(,"timestamp":")" + options.timestamp.toUTC().toString(Qt::ISODate).toUtf8() +
                    '"';
        write(head);
    }

    void visit(const DataTable& client, const DataTable& test) {
        const QString clientId = client.text(cf::ID).trimmed();
        const QString patient = urnOf(QStringLiteral("client:") + clientId);
        // A Patient is written only when the client ID differs from the previous visit's.
        // lastClient_ starts empty, so a first client whose trimmed ID is empty gets no Patient
        // entry.
        if (clientId != lastClient_) {
            writePatient(client, patient);
            lastClient_ = clientId;
        }
        const QString tester = test.text(tf::TESTER).trimmed();
        const QString practitioner = urnOf(QStringLiteral("tester:") + tester);
        // testers_ spans the whole export, so each distinct tester name gets one Practitioner. A
        // blank tester gets none, and its tests carry no performer.
        if (!tester.isEmpty() && !testers_.contains(tester)) {
            testers_.insert(tester);
            entry(practitioner,
                  QJsonObject{{QStringLiteral("resourceType"), QStringLiteral("Practitioner")},
                              {QStringLiteral("name"),
                               QJsonArray{QJsonObject{{QStringLiteral("text"), tester}}}}});
        }
        writeTest(test, patient, tester.isEmpty() ? QString() : practitioner);
    }

    // The entry array is closed only if one was opened. With no entries the output is the head
    // followed by "}". error is set only when a write failed.
    bool finish(QString& error) {
        write(entries_ ? "]}\n" : "}\n");
        if (failed_)
            error = QStringLiteral("cannot write the bundle: %1").arg(out_.errorString());
        return !failed_;
    }
    bool failed() const { return failed_; }

private:
    // A short write counts as a failure, and once failed_ is set every later write is skipped.
    void write(const QByteArray& bytes) {
        if (!failed_ && out_.write(bytes) != bytes.size())
            failed_ = true;
    }

    void entry(const QString& fullUrl, const QJsonObject& resource) {
        // The first entry opens the "entry" array after the head's fields; the post-increment
        // makes every later entry start with a comma instead.
        write(entries_++ ? "," : R"(,"entry":[)");
        write(QJsonDocument(QJsonObject{{QStringLiteral("fullUrl"), fullUrl},
                                        {QStringLiteral("resource"), resource}})
                  .toJson(QJsonDocument::Compact));
    }

    // family and given are added only when non-empty, and name is left out when both are blank.
    // Sex is compared upper-cased, so "m" gives male; any other value gives "unknown". birthDate
    // is added only for a valid date.
    void writePatient(const DataTable& client, const QString& urn) {
        QJsonObject name;
        const QString surname = client.text(cf::SURNAME).trimmed();
        const QString given = client.text(cf::NAME).trimmed();
        if (!surname.isEmpty())
            name.insert(QStringLiteral("family"), surname);
        if (!given.isEmpty())
            name.insert(QStringLiteral("given"), QJsonArray{given});
        QJsonObject patient{
            {QStringLiteral("resourceType"), QStringLiteral("Patient")},
            {QStringLiteral("identifier"),
             QJsonArray{QJsonObject{{QStringLiteral("system"), kZentoraClientIdSystem},
                                    {QStringLiteral("value"), client.text(cf::ID).trimmed()}}}}};
        if (!name.isEmpty())
            patient.insert(QStringLiteral("name"), QJsonArray{name});
        const QString sex = client.text(cf::SEX).trimmed().toUpper();
        patient.insert(QStringLiteral("gender"), sex == u"M"   ? QStringLiteral("male")
                                                 : sex == u"F" ? QStringLiteral("female")
                                                               : QStringLiteral("unknown"));
        const QDate birth = client.date(cf::DOB);
        if (birth.isValid())
            patient.insert(QStringLiteral("birthDate"), birth.toString(Qt::ISODate));
        entry(urn, patient);
        ++counts_.patients;
    }

    // effectiveDateTime and performer are left out when their strings are empty.
    QJsonObject observation(const QJsonObject& code, const QString& patient,
                            const QString& effective, const QString& performer) const {
        QJsonObject o{{QStringLiteral("resourceType"), QStringLiteral("Observation")},
                      {QStringLiteral("status"), QStringLiteral("final")},
                      {QStringLiteral("category"), audiologyCategory()},
                      {QStringLiteral("code"), code},
                      {QStringLiteral("subject"), reference(patient)}};
        if (!effective.isEmpty())
            o.insert(QStringLiteral("effectiveDateTime"), effective);
        if (!performer.isEmpty())
            o.insert(QStringLiteral("performer"), QJsonArray{reference(performer)});
        return o;
    }

    // Slots are visited air then bone, left then right, then by frequency position. Each result
    // becomes its own Observation before the panel that references them is written.
    void writeTest(const DataTable& test, const QString& patient, const QString& performer) {
        ThresholdSet set;
        DecodeTest(test, set);
        const QString freef = test.text(tf::FREEF).trimmed().toUpper();
        const QDate date = test.date(tf::DATETEST);
        const QString effective = date.isValid() ? date.toString(Qt::ISODate) : QString();
        const QString testName = QStringLiteral("test:%1").arg(test.recNo());
        QJsonArray members;
        for (Conduction conduction : {Conduction::Air, Conduction::Bone}) {
            for (Ear ear : {Ear::Left, Ear::Right}) {
                // A sound-field test has no separate ears for air, so air results are taken from
                // the left slots only and the right ones are skipped. Bone is still written for
                // each ear.
                const bool soundField = freef == u"F" && conduction == Conduction::Air;
                if (soundField && ear == Ear::Right)
                    continue;
                for (int f = 0; f < kEarFrequencyCount; ++f) {
                    const QString& slot = set.threshold(conduction, ear, f);
                    // Empty or no-result slots produce no Observation and no hasMember reference.
                    if (isNoResult(slot))
                        continue;
                    const int hz = kFrequencyHz[std::size_t(f)];
                    // For test record 17, air, left, 1000 Hz, the name is "test:17:air:left:1000",
                    // so a re-export gives the same urn.
                    const QString urn =
                        urnOf(QStringLiteral("%1:%2:%3:%4")
                                  .arg(testName,
                                       conduction == Conduction::Air ? QStringLiteral("air")
                                                                     : QStringLiteral("bone"),
                                       earWord(ear))
                                  .arg(hz));
                    QJsonObject o = observation(thresholdCode(conduction, ear, hz, soundField),
                                                patient, effective, performer);
                    o.insert(QStringLiteral("valueQuantity"), quantity(slot, conduction));
                    if (isNoResponse(slot))
                        o.insert(QStringLiteral("note"),
                                 QJsonArray{QJsonObject{
                                     {QStringLiteral("text"),
                                      QStringLiteral("No response at the audiometer's limit")}}});
                    o.insert(QStringLiteral("method"), method(conduction, freef));
                    // Masking is written as a boolean component, and only when the slot is masked.
                    if (set.isMasked(conduction, ear, f))
                        o.insert(QStringLiteral("component"), QJsonArray{maskedComponent()});
                    entry(urn, o);
                    members.append(reference(urn));
                    ++counts_.observations;
                }
            }
        }
        // The panel is written even when no threshold was kept; hasMember is added only when there
        // are members. Its urn comes from "test:N", and it counts as an observation as well as a
        // test.
        QJsonObject panel = observation(codeable(coding(kLoincSystem, kAudiogramPanelLoinc, {}),
                                                 QStringLiteral("Pure tone threshold audiometry")),
                                        patient, effective, performer);
        if (!members.isEmpty())
            panel.insert(QStringLiteral("hasMember"), members);
        entry(urnOf(testName), panel);
        ++counts_.observations;
        ++counts_.tests;
    }

    // A no-response is given as a lower bound at the configured level. For example, with
    // airNoResponseLevel 120 an air no-response becomes value 120 with comparator ">". Other slots
    // are read with toInt after trimming, which yields 0 for text that is not a number.
    QJsonObject quantity(const QString& slot, Conduction conduction) const {
        QJsonObject q;
        if (isNoResponse(slot)) {
            q.insert(QStringLiteral("value"), conduction == Conduction::Air
                                                  ? options_.airNoResponseLevel
                                                  : options_.boneNoResponseLevel);
            q.insert(QStringLiteral("comparator"), QStringLiteral(">"));
        } else {
            q.insert(QStringLiteral("value"), slot.trimmed().toInt());
        }
        q.insert(QStringLiteral("unit"), QStringLiteral("dB"));
        q.insert(QStringLiteral("system"), QStringLiteral("http://unitsofmeasure.org"));
        q.insert(QStringLiteral("code"), QStringLiteral("dB"));
        return q;
    }

    // The bone text ignores FREEF; the air text appends the stimulus, for example "Air conduction,
    // inserts".
    static QJsonObject method(Conduction conduction, const QString& freef) {
        if (conduction == Conduction::Bone)
            return codeable(coding(kZentoraAudiometrySystem, QStringLiteral("bone-conduction"),
                                   QStringLiteral("Bone conduction")),
                            QStringLiteral("Bone conduction"));
        return codeable(coding(kZentoraAudiometrySystem, QStringLiteral("air-conduction"),
                               QStringLiteral("Air conduction")),
                        QStringLiteral("Air conduction, ") + stimulusText(freef));
    }

    static QJsonObject maskedComponent() {
        return {{QStringLiteral("code"),
                 codeable(coding(kZentoraAudiometrySystem, QStringLiteral("masked"),
                                 QStringLiteral("Masked")),
                          QStringLiteral("Masking noise in the other ear"))},
                {QStringLiteral("valueBoolean"), true}};
    }

    // The writer keeps references to the device, options and counts, so all three must outlive it,
    // as they do in WriteFhirBundle.
    QIODevice& out_;
    const FhirExportOptions& options_;
    FhirExportCounts& counts_;
    QString lastClient_;
    QSet<QString> testers_;
    int entries_ = 0;
    bool failed_ = false;
};

} // namespace

// Linear scan of the table; a frequency without a row, such as 125 Hz, returns an empty string,
// which callers treat as "use a local code".
QString HearingThresholdLoinc(Ear ear, int hz) {
    for (const ThresholdCodes& c : kThresholdCodes) {
        if (c.hz == hz && c.left)
            return QString::fromLatin1(ear == Ear::Left ? c.left : c.right);
    }
    return {};
}

bool WriteFhirBundle(TDM& dm, const ExchangeSelection& selection, const FhirExportOptions& options,
                     QIODevice& out, FhirExportCounts& counts, QString& error) {
    // Counts are reset so they describe only this bundle.
    counts = {};
    BundleWriter writer(out, options, counts);
    const bool walked = ForEachSelectedTest(
        dm, selection,
        [&](const DataTable& client, const DataTable& test) {
            // After a write failure the walk goes on, but no more entries are produced.
            if (!writer.failed())
                writer.visit(client, test);
        },
        error);
    // finish always runs, so the JSON is closed whenever the device still accepts writes. The
    // result is true only if both the walk and every write succeeded.
    const bool written = writer.finish(error);
    return walked && written;
}

} // namespace zentora
