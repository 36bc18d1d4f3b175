/*
 * Checks reading and writing the audiogram XML exchange format in two versions. A standalone
 * measurement and a patient export are mapped into threshold slots, with a note for whatever has
 * no slot. Broken input fails with a reason, and written records read back equal. Each read
 * returns the version, the patient records and a list of notes; the writer takes options for the
 * version and for the level at which a no-response is written. The last case reads real sample
 * files of both versions from the shared fixtures folder.
 */
#include "core/exchange/audiogram_xml.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace zentora;

namespace {

// Paths are rooted in the source directory given at build time.
QString fixture(const char* name) {
    return QStringLiteral(ZENTORA_SOURCE_DIR "/tests/core/exchange/fixtures/") +
           QLatin1String(name);
}

// Notes are matched by substring, so the checks do not depend on the full wording or order of the
// notes.
bool anyNoteContains(const QStringList& notes, const char* text) {
    for (const QString& note : notes)
        if (note.contains(QLatin1String(text)))
            return true;
    return false;
}

// A test using every kind of slot the record holds.
ExchangeTest richTest() {
    ExchangeTest test;
    test.date = QDate(2024, 3, 5);
    test.stimulus = QStringLiteral("I");
    // The ampersand and angle brackets must be escaped by the writer and restored by the reader
    // for the round trip to compare equal.
    test.make = QStringLiteral("Acme & Sons <AD>");
    test.serial = QStringLiteral("A1");
    test.calibration = QStringLiteral("2023-12-01");
    ThresholdSet& t = test.thresholds;
    // Slots hold three-character right-aligned text. Between them these values cover a negative
    // level, masking on both conduction kinds, and no-response on both.
    t.setThreshold(Conduction::Air, Ear::Left, F125, QStringLiteral("-10"));
    t.setThreshold(Conduction::Air, Ear::Left, F1000, QStringLiteral(" 25"));
    t.setMasked(Conduction::Air, Ear::Left, F1000, true);
    t.setThreshold(Conduction::Air, Ear::Right, F8000, kNoResponse);
    t.setThreshold(Conduction::Air, Ear::Right, F4000, QStringLiteral("120"));
    t.setThreshold(Conduction::Bone, Ear::Left, F500, QStringLiteral("  5"));
    t.setThreshold(Conduction::Bone, Ear::Right, F2000, kNoResponse);
    t.setMasked(Conduction::Bone, Ear::Right, F2000, true);
    return test;
}

} // namespace

TEST(AudiogramXml, StandaloneMeasurementMapsEveryStatus) {
    const AudiogramXmlRead read = ReadAudiogramXmlFile(fixture("standalone_500.xml"));
    ASSERT_TRUE(read.ok) << read.message.toStdString();
    EXPECT_EQ(read.version, AudiogramXmlVersion::V500);
    // The file is a single measurement without patients, yet it still yields one record holding
    // one test.
    EXPECT_FALSE(read.patientExport);
    ASSERT_EQ(read.patients.size(), 1u);
    ASSERT_EQ(read.patients[0].tests.size(), 1u);
    const ExchangeTest& test = read.patients[0].tests[0];
    const ThresholdSet& t = test.thresholds;
    // The measurement carries no test date, so the date stays invalid.
    EXPECT_FALSE(test.date.isValid());
    EXPECT_EQ(test.stimulus, QStringLiteral("I")); // insert phones count as air
    // Levels come back padded to three characters, so 15 reads as a space followed by 15.
    EXPECT_EQ(t.airAt(Ear::Right, F500), QStringLiteral(" 15"));
    EXPECT_EQ(t.airAt(Ear::Right, F1000), QStringLiteral(" 20"));
    EXPECT_TRUE(t.isMasked(Conduction::Air, Ear::Right, F1000));
    EXPECT_FALSE(t.isMasked(Conduction::Air, Ear::Right, F500));
    EXPECT_EQ(t.airAt(Ear::Right, F4000), kNoResponse);
    // Both the did-not-test and could-not-test statuses give the no-result value, which is kept
    // distinct from a no-response.
    EXPECT_EQ(t.airAt(Ear::Right, F6000), kNoResult); // did not test
    EXPECT_EQ(t.airAt(Ear::Right, F8000), kNoResult); // could not test
    EXPECT_EQ(t.boneAt(Ear::Left, F250), QStringLiteral(" -5"));
    EXPECT_EQ(t.boneAt(Ear::Left, F2000), QStringLiteral(" 35"));
    EXPECT_TRUE(t.isMasked(Conduction::Bone, Ear::Left, F2000));
    EXPECT_EQ(t.boneAt(Ear::Left, F8000), kNoResult);
    // The free-field curve reaches no slot.
    EXPECT_EQ(t.airAt(Ear::Left, F1000), kNoResult);
    EXPECT_EQ(test.make, QStringLiteral("Acme AD-200"));
    EXPECT_EQ(test.serial, QStringLiteral("SN4711"));
    EXPECT_EQ(test.calibration, QStringLiteral("2024-01-15"));
    // What could not be kept is said, not dropped.
    EXPECT_TRUE(anyNoteContains(read.notes, "right air 10000 Hz not kept"));
    EXPECT_TRUE(anyNoteContains(read.notes, "left bone 8000 Hz not kept"));
    EXPECT_TRUE(anyNoteContains(read.notes, "free-field curve (FreeFieldFront) skipped"));
    // Exactly three notes are expected: two frequencies without a slot and the skipped free-field
    // curve. Any extra note fails here.
    EXPECT_EQ(read.notes.size(), 3) << read.notes.join(u'\n').toStdString();
}

TEST(AudiogramXml, PatientExportReadsEachPatientAndSkipsOtherActions) {
    const AudiogramXmlRead read = ReadAudiogramXmlFile(fixture("patients_502.xml"));
    ASSERT_TRUE(read.ok) << read.message.toStdString();
    EXPECT_TRUE(read.patientExport);
    EXPECT_EQ(read.version, AudiogramXmlVersion::V502);
    ASSERT_EQ(read.patients.size(), 3u);
    const ExchangeRecord& anna = read.patients[0];
    // The patient reads with names in their file case, plus birth and sex.
    EXPECT_EQ(anna.patient, (ExchangePatient{QStringLiteral("Newcombe"), QStringLiteral("Anna"),
                                             QDate(1980, 4, 2), QStringLiteral("F")}));
    ASSERT_EQ(anna.tests.size(), 1u); // the tympanogram action holds no audiogram
    EXPECT_EQ(anna.tests[0].date, QDate(2024, 5, 6));
    EXPECT_EQ(anna.tests[0].stimulus, QStringLiteral("E"));
    EXPECT_EQ(anna.tests[0].thresholds.airAt(Ear::Left, F1000), QStringLiteral(" 25"));
    EXPECT_EQ(read.patients[1].patient.sex, QStringLiteral("M"));
    EXPECT_EQ(read.patients[1].tests[0].thresholds.airAt(Ear::Right, F4000), QStringLiteral(" 55"));
    // A patient with no sex in the file reads as an empty string rather than a default.
    EXPECT_TRUE(read.patients[2].patient.sex.isEmpty());
    // The skipped tympanogram action leaves no note, unlike the skipped curve in a measurement.
    EXPECT_TRUE(read.notes.isEmpty()) << read.notes.join(u'\n').toStdString();
}

TEST(AudiogramXml, BadFilesSayWhy) {
    const struct {
        const char* name;
        QByteArray data;
        const char* message;
    } cases[] = {
        {"not closed", "<Patients><Patient>", "not well-formed XML (line 1"},
        {"empty", "", "not well-formed XML"},
        {"another kind of XML", "<Invoice><Line/></Invoice>",
         "the root element <Invoice> is neither"},
    };
    for (const auto& c : cases) {
        const AudiogramXmlRead read = ReadAudiogramXml(c.data);
        EXPECT_FALSE(read.ok) << c.name;
        // A failed read returns no patients at all, never a partial list.
        EXPECT_TRUE(read.patients.empty()) << c.name;
        EXPECT_TRUE(read.message.contains(QLatin1String(c.message)))
            << c.name << ": " << read.message.toStdString();
    }
    // A missing file is also a failed read.
    EXPECT_FALSE(ReadAudiogramXmlFile(fixture("missing.xml")).ok);
}

TEST(AudiogramXml, PointsTheTestCannotHoldAreNoted) {
    // Wraps the given tone points in a minimal left-air measurement, so each case's result sits in
    // the left-ear air slot at 1000 Hz.
    const auto measurement = [](const char* points) {
        return QByteArray("<HIMSAAudiometricStandard><ToneThresholdAudiogram>"
                          "<AudMeasurementConditions><StimulusSignalOutput>AirConductorLeft"
                          "</StimulusSignalOutput></AudMeasurementConditions>") +
               points + "</ToneThresholdAudiogram></HIMSAAudiometricStandard>";
    };
    const struct {
        const char* points;
        const char* slot;
        const char* note;
    } cases[] = {
        {"<TonePoints><StimulusFrequency>1000</StimulusFrequency><StimulusLevel>12.5"
         "</StimulusLevel></TonePoints>",
         " 13", "12.5 dB rounded to 13 dB"},
        {"<TonePoints><StimulusFrequency>1000</StimulusFrequency><StimulusLevel>1000"
         "</StimulusLevel></TonePoints>",
         "---", "1000 dB does not fit"},
        {"<TonePoints><StimulusFrequency>1000</StimulusFrequency></TonePoints>", "---",
         "without a level"},
        {"<TonePoints><StimulusFrequency>1000</StimulusFrequency><StimulusLevel>40"
         "</StimulusLevel><TonePointStatus>Guessed</TonePointStatus></TonePoints>",
         " 40", "status \"Guessed\" read as a threshold"},
    };
    for (const auto& c : cases) {
        const AudiogramXmlRead read = ReadAudiogramXml(measurement(c.points));
        // The ASSERT stops at a failed read, so patients[0] is never indexed on an empty list.
        ASSERT_TRUE(read.ok) << c.points;
        EXPECT_EQ(read.patients[0].tests[0].thresholds.airAt(Ear::Left, F1000),
                  QLatin1String(c.slot))
            << c.points;
        EXPECT_TRUE(anyNoteContains(read.notes, c.note)) << read.notes.join(u'\n').toStdString();
    }
}

TEST(AudiogramXml, WrittenFilesReadBackEqual) {
    std::vector<ExchangeRecord> records(2);
    // The first record has non-ASCII names and two tests. The second sets only a surname, so empty
    // birth and sex must also round-trip.
    records[0].patient = {QStringLiteral("Müller"), QStringLiteral("Zoë"), QDate(1961, 12, 31),
                          QStringLiteral("F")};
    records[0].tests = {richTest(), ExchangeTest{}};
    // A mostly default test with a date and one threshold checks that sparse tests round-trip too.
    records[0].tests[1].date = QDate(2025, 1, 2);
    records[0].tests[1].thresholds.setThreshold(Conduction::Air, Ear::Right, F3000,
                                                QStringLiteral(" 45"));
    records[1].patient.surname = QStringLiteral("ONLYSURNAME");
    records[1].tests = {richTest()};
    records[1].tests[0].stimulus = QStringLiteral("O");
    // Each version must round-trip. The written namespace identifies the version, the reader
    // detects it back, and no self-closing elements are written.
    for (AudiogramXmlVersion version : {AudiogramXmlVersion::V500, AudiogramXmlVersion::V502}) {
        AudiogramXmlWriteOptions options;
        options.version = version;
        const QByteArray xml = WriteAudiogramXml(records, options);
        EXPECT_TRUE(xml.contains(AudiogramXmlNamespace(version).toUtf8()));
        EXPECT_FALSE(xml.contains("/>")) << "no empty elements";
        const AudiogramXmlRead read = ReadAudiogramXml(xml);
        ASSERT_TRUE(read.ok) << read.message.toStdString();
        EXPECT_EQ(read.version, version);
        EXPECT_TRUE(read.notes.isEmpty()) << read.notes.join(u'\n').toStdString();
        // Equality compares whole records, so every slot, masking flag, date and text field must
        // survive.
        EXPECT_EQ(read.patients, records);
    }
}

TEST(AudiogramXml, NoResponseIsWrittenAtTheSystemsLimit) {
    ExchangeRecord record;
    record.tests = {richTest()};
    AudiogramXmlWriteOptions options;
    // A no-response has no level of its own, so the writer puts this option's air limit of 110 at
    // 8000 Hz. The bone no-response at 2000 Hz, for which no level is set here, comes out at 70,
    // with its masking frequency written before the status.
    options.airNoResponseLevel = 110;
    // Whitespace is collapsed and removed between tags, so the substring checks do not depend on
    // indentation.
    const QString xml = QString::fromUtf8(WriteAudiogramXml({record}, options))
                            .simplified()
                            .replace(QStringLiteral("> <"), QStringLiteral("><"));
    EXPECT_TRUE(xml.contains(QLatin1String(
        "<StimulusFrequency>8000</StimulusFrequency><StimulusLevel>110</StimulusLevel>"
        "<TonePointStatus>NoResponse</TonePointStatus>")))
        << xml.toStdString();
    EXPECT_TRUE(xml.contains(
        QLatin1String("<StimulusFrequency>2000</StimulusFrequency><StimulusLevel>70</StimulusLevel>"
                      "<MaskingFrequency>2000</MaskingFrequency><TonePointStatus>NoResponse")));
}

TEST(AudiogramXml, RealFilesOfBothVersions) {
    ZENTORA_REQUIRE_FIXTURES();
    const auto folder = testsupport::fixturesDir() / "audiogram-import";
    // Builds a path inside the audiogram-import fixtures folder and reads it with the file reader.
    const auto read = [&](const char* name) {
        return ReadAudiogramXmlFile(QString::fromStdString((folder / name).string()));
    };
    const AudiogramXmlRead v500 = read("noah-audiogram-format500-otosuite-excerpt.xml");
    ASSERT_TRUE(v500.ok) << v500.message.toStdString();
    EXPECT_EQ(v500.version, AudiogramXmlVersion::V500);
    const ExchangeTest& a = v500.patients.at(0).tests.at(0);
    EXPECT_EQ(a.stimulus, QStringLiteral("E")); // TDH39
    EXPECT_EQ(a.thresholds.airAt(Ear::Left, F125), QStringLiteral(" 15"));
    EXPECT_EQ(a.thresholds.airAt(Ear::Right, F125), QStringLiteral(" 55"));
    EXPECT_TRUE(a.thresholds.isMasked(Conduction::Air, Ear::Right, F125));
    EXPECT_FALSE(a.thresholds.isMasked(Conduction::Air, Ear::Left, F125));
    // Counts no-response slots across both conduction kinds; the sample must contain at least one.
    int noResponse = 0;
    for (Conduction c : {Conduction::Air, Conduction::Bone})
        for (const QString& slot : a.thresholds.thresholds(c))
            noResponse += slot == kNoResponse ? 1 : 0;
    EXPECT_GT(noResponse, 0);
    // 12500 Hz has no slot, so the reader must note it.
    EXPECT_TRUE(anyNoteContains(v500.notes, "left air 12500 Hz not kept"));

    const AudiogramXmlRead v502 = read("himsa-audiogram-format502-sample0.xml");
    ASSERT_TRUE(v502.ok) << v502.message.toStdString();
    EXPECT_EQ(v502.version, AudiogramXmlVersion::V502);
    const ExchangeTest& b = v502.patients.at(0).tests.at(0);
    EXPECT_EQ(b.stimulus, QStringLiteral("I")); // insert phones
    EXPECT_EQ(b.thresholds.airAt(Ear::Right, F125), QStringLiteral(" 10"));
    EXPECT_EQ(b.make, QStringLiteral("Audiometer"));
    EXPECT_EQ(b.serial, QStringLiteral("123"));
    EXPECT_EQ(b.calibration, QStringLiteral("2015-12-17"));
    EXPECT_TRUE(anyNoteContains(v502.notes, "right bone 8000 Hz not kept"))
        << v502.notes.join(u'\n').toStdString();
}
