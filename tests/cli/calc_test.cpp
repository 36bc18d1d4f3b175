/*
 * Feeds test records as JSON on stdin to zentoractl calc and checks the JSON it prints. It checks
 * per-ear and binaural percentage loss, fixed-width average thresholds, normal-range flags and the
 * LossDetail breakdown. Cases start from the calc_sample.json record and change only a few keys
 * through withOverrides, so each expectation differs from the sample by those settings. Bad input
 * must give exit 1, an empty stdout and a named message on stderr.
 */
#include "tests/support/test_support.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

struct CalcRun {
    int exitCode = -1;
    QJsonObject output;
    QString errors;
};

CalcRun runCalc(const QByteArray& input, const QStringList& extraArgs = {}) {
    QProcess process;
    process.start(QStringLiteral(ZENTORACTL_PATH), QStringList{QStringLiteral("calc")} + extraArgs);
    process.write(input);
    process.closeWriteChannel();
    CalcRun run;
    // After the 30-second limit exitCode stays -1.
    if (!process.waitForFinished(30000))
        return run;
    run.exitCode = process.exitCode();
    // Output that is not a JSON object parses to an empty object, which the bad-input test relies
    // on.
    run.output = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    run.errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QString text(const QJsonObject& object, const char* key) {
    // A missing key or a value that is not text gives an empty string, so a field check fails
    // instead of crashing.
    return object.value(QLatin1String(key)).toString();
}

QByteArray sample() {
    QFile file(QStringLiteral(ZENTORA_SOURCE_DIR "/tests/cli/data/calc_sample.json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

QByteArray withOverrides(const QJsonObject& overrides) {
    QJsonObject object = QJsonDocument::fromJson(sample()).object();
    // insert replaces a key that is in the sample or adds a new one; all other keys keep their
    // sample values.
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        object.insert(it.key(), it.value());
    return QJsonDocument(object).toJson();
}

} // namespace

// The sample: left 30 dB and right 70 dB over 500..4000 Hz, method 2, no age correction.
TEST(ZentoractlCalc, SampleTest) {
    const CalcRun run = runCalc(sample());
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    const QJsonObject& out = run.output;
    // The fields are fixed-width text: five characters with one decimal for percentages, three
    // characters for thresholds.
    EXPECT_EQ(text(out, "PER_LEFT"), QStringLiteral(" 13.4"));
    EXPECT_EQ(text(out, "PER_RIGHT"), QStringLiteral(" 77.2"));
    EXPECT_EQ(text(out, "BINAURAL"), QStringLiteral(" 27.0"));
    EXPECT_EQ(text(out, "FAHLL"), QStringLiteral(" 30"));
    EXPECT_EQ(text(out, "FAHLR"), QStringLiteral(" 70"));
    EXPECT_EQ(text(out, "AIRNORM_L"), QStringLiteral("A")); // no response at 6000 Hz
    EXPECT_EQ(text(out, "AIRNORM_R"), QStringLiteral("A"));
    EXPECT_EQ(text(out, "ABNORMAL"), QStringLiteral("Y"));
    const QJsonObject detail = out.value(QStringLiteral("LossDetail")).toObject();
    EXPECT_EQ(text(detail, "binTotal"), QStringLiteral(" 27.0"));
    EXPECT_EQ(text(detail, "ageDeduction"), QStringLiteral("  0.0"));
    const QJsonObject earLoss = detail.value(QStringLiteral("earLoss")).toObject();
    EXPECT_EQ(earLoss.value(QStringLiteral("right")).toArray().at(1).toString(),
              QStringLiteral("19.40"));
    const QJsonObject bone = detail.value(QStringLiteral("boneThreshold")).toObject();
    EXPECT_EQ(bone.value(QStringLiteral("left")).toArray().at(6).toString(), QStringLiteral(" 30"));
    EXPECT_EQ(text(out, "LossMethodCaption"),
              QStringLiteral("% Loss not age corrected, NAL Tables 1988"));
}

TEST(ZentoractlCalc, SettingsOverridesAndBone) {
    // There are 22 values, eleven per ear. The left values are 30 dB from the third one on, and
    // the right ones are 70 dB or more from the third on.
    const char* const kLeftAt30 =
        " 10 15 30 30 30 30 30 30 30 30 30 20 25 70 70 70 70 70 70 70 80 85";
    struct Case {
        const char* name;
        QJsonObject overrides;
        const char* perLeft;
        const char* perRight;
        const char* binaural;
        const char* normLeft;
    };
    // The age cases subtract 2.4: 13.4→11.0, 77.2→74.8, 27.0→24.6. With Prebya Type X only the
    // binaural value drops. A leading '>' marks a value that counts a no response. "Normal 1000"
    // is given as text, while the other limits are numbers.
    const Case cases[] = {
        // A 65-year-old man loses 2.4 % off each total.
        {"age corrected",
         {{QStringLiteral("Prebya"), QStringLiteral("Y")}},
         " 11.0",
         " 74.8",
         " 24.6",
         "A"},
        {"binaural deduction only",
         {{QStringLiteral("Prebya"), QStringLiteral("Y")},
          {QStringLiteral("Prebya Type"), QStringLiteral("X")}},
         " 13.4",
         " 77.2",
         " 24.6",
         "A"},
        // Method 3 counts the no response at 6000 Hz (120 -> 95 dB) and marks the left ear.
        {"extended method",
         {{QStringLiteral("Loss Type"), QStringLiteral("3")}},
         ">16.3",
         " 77.8",
         ">29.2",
         "A"},
        // With "Db Max" 50 the no response counts 50 dB: 6000 Hz 13 tenths instead of 30.
        {"no response at Db Max",
         {{QStringLiteral("Db Max"), 50}, {QStringLiteral("Loss Type"), QStringLiteral("3")}},
         ">14.6",
         " 77.8",
         ">28.0",
         "A"},
        // Bone: left 25 dB (4000 Hz 3 tenths), right 65 dB with 70 dB at 4000 Hz.
        {"bone",
         {{QStringLiteral("conduction"), QStringLiteral("bone")}},
         "  6.7",
         " 70.5",
         " 21.5",
         "A"},
        {"left ear over the default limits",
         {{QStringLiteral("AIR"), QString::fromLatin1(kLeftAt30)}},
         " 13.4",
         " 77.2",
         " 27.0",
         "A"},
        {"left ear within raised limits",
         {{QStringLiteral("AIR"), QString::fromLatin1(kLeftAt30)},
          {QStringLiteral("Normal  500"), 30},
          {QStringLiteral("Normal  750"), 30},
          {QStringLiteral("Normal 1000"), QStringLiteral("30")},
          {QStringLiteral("Normal 1500"), 30},
          {QStringLiteral("Normal 2000"), 30},
          {QStringLiteral("Normal 3000"), 30},
          {QStringLiteral("Normal 4000"), 30},
          {QStringLiteral("Normal 6000"), 30}},
         " 13.4",
         " 77.2",
         " 27.0",
         "N"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CalcRun run = runCalc(withOverrides(c.overrides));
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        EXPECT_EQ(text(run.output, "PER_LEFT"), QLatin1String(c.perLeft));
        EXPECT_EQ(text(run.output, "PER_RIGHT"), QLatin1String(c.perRight));
        EXPECT_EQ(text(run.output, "BINAURAL"), QLatin1String(c.binaural));
        EXPECT_EQ(text(run.output, "AIRNORM_L"), QLatin1String(c.normLeft));
    }
}

TEST(ZentoractlCalc, CalcLossOffWritesNoPercentages) {
    const CalcRun run =
        runCalc(withOverrides({{QStringLiteral("Calc Loss"), QStringLiteral("N")}}));
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    // The keys must be present as JSON null: value() of a missing key is undefined, and isNull()
    // is false for that.
    EXPECT_TRUE(run.output.value(QStringLiteral("PER_LEFT")).isNull());
    EXPECT_TRUE(run.output.value(QStringLiteral("BINAURAL")).isNull());
    EXPECT_EQ(text(run.output, "FAHLL"), QStringLiteral(" 30"));
    const QJsonObject detail = run.output.value(QStringLiteral("LossDetail")).toObject();
    // Five spaces: the field keeps its width but holds no number.
    EXPECT_EQ(text(detail, "leftTotal"), QStringLiteral("     "));
}

TEST(ZentoractlCalc, BadInputIsReportedAndNothingPrinted) {
    struct Case {
        QByteArray input;
        const char* message;
    };
    // "Normal 125" with one space is unknown because keys must match exactly; the valid key has
    // two spaces. The AMASK text has 23 spaces, one over the limit.
    const Case cases[] = {
        {"{\"AIR\": ", "not valid JSON"},
        {"[1, 2]", "one JSON object"},
        {"{\"Normal 125\": 20}", "unknown key \"Normal 125\""},
        {"{\"AIR\": 30}", "\"AIR\" must be a text"},
        {"{\"Db Max\": 12.5}", "\"Db Max\" must be a whole number"},
        {"{\"AMASK\": \"                       \"}", "\"AMASK\" holds at most 22 characters"},
        {"{\"conduction\": \"sideways\"}", "\"conduction\" must be \"air\" or \"bone\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        const CalcRun run = runCalc(c.input);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.output.isEmpty());
        EXPECT_TRUE(run.errors.contains(QLatin1String(c.message))) << run.errors.toStdString();
    }
    // "{}" is valid input, so only the extra argument causes the usage exit 2.
    EXPECT_EQ(runCalc("{}", {QStringLiteral("extra")}).exitCode, 2);
}
