/*
 * Runs the zentoractl binary as a child process and checks its import-audiogram and draw-audiogram
 * commands by exit code, stdout and stderr. For imports, the JSON output is compared with
 * fixed-width slot strings built by slotTexts and maskTexts. For drawings, the PNG written is
 * checked for its size and for pixels of set colours. Exit code 1 marks bad input or files and 2 a
 * usage error.
 */
#include "tests/support/test_support.h"

#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

struct CommandRun {
    int exitCode = -1;
    QByteArray output;
    QString errors;
};

CommandRun zentoractl(const QStringList& args, const QByteArray& input = {}) {
    QProcess process;
    process.start(QStringLiteral(ZENTORACTL_PATH), args);
    // The write channel is closed after the input, so the command reads end of input after these
    // bytes.
    process.write(input);
    process.closeWriteChannel();
    CommandRun run;
    // After the 30-second limit exitCode stays -1, so every test that asserts an exit code fails
    // instead of hanging.
    if (!process.waitForFinished(30000))
        return run;
    run.exitCode = process.exitCode();
    run.output = process.readAllStandardOutput();
    run.errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QString fixture(const char* name) {
    return QStringLiteral(ZENTORA_SOURCE_DIR "/tests/core/audiometry/import/") +
           QLatin1String(name);
}

QString path(const testsupport::TempDir& dir, const char* name) {
    return QString::fromStdString((dir / name).string());
}

QByteArray sampleTest() {
    QFile file(QStringLiteral(ZENTORA_SOURCE_DIR "/tests/cli/data/calc_sample.json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// 22 slots of three characters, "---" where not given.
QString slotTexts(const std::map<int, const char*>& given) {
    QString text;
    // Every slot is three characters, so the result is always 66 long: {{0, " 15"}} gives " 15"
    // followed by 21 "---".
    for (int i = 0; i < 22; ++i)
        text += given.count(i) ? QLatin1String(given.at(i)) : QLatin1String("---");
    return text;
}

QString maskTexts(const std::vector<int>& masked) {
    // One character per slot, a space unless masked: {7, 15} puts 'm' at indexes 7 and 15 of 22
    // spaces.
    QString text(22, QLatin1Char(' '));
    for (int i : masked)
        text[i] = QLatin1Char('m');
    return text;
}

int count(const QImage& image, QRgb color) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == color;
    return n;
}

} // namespace

TEST(ImportAudiogramCommand, PrintsTheStoredFields) {
    const CommandRun run = zentoractl({QStringLiteral("import-audiogram"), fixture("aurical.xml")});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    const QJsonObject json = QJsonDocument::fromJson(run.output).object();
    EXPECT_EQ(json.value(QStringLiteral("AIR")).toString(), slotTexts({{0, " 15"},
                                                                       {7, "120"},
                                                                       {13, " -5"},
                                                                       {15, " 20"},
                                                                       {17, " 35"},
                                                                       {19, "  0"},
                                                                       {20, " 45"},
                                                                       {21, "  0"}}));
    EXPECT_EQ(json.value(QStringLiteral("AMASK")).toString(), maskTexts({7, 15}));
    EXPECT_EQ(json.value(QStringLiteral("BONE")).toString(), slotTexts({{15, " 25"}, {17, " 30"}}));
    EXPECT_EQ(json.value(QStringLiteral("BMASK")).toString(), maskTexts({15}));
    EXPECT_EQ(json.value(QStringLiteral("LAYOUT")).toString(), QStringLiteral("Aurical"));
    EXPECT_EQ(json.value(QStringLiteral("POINTS")).toInt(), 11);
}

TEST(ImportAudiogramCommand, ReportsWhatCouldNotBeImported) {
    testsupport::TempDir dir;
    QFile broken(path(dir, "broken.xml"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("<Root><ToneAudiogram>");
    broken.close();

    const CommandRun malformed =
        zentoractl({QStringLiteral("import-audiogram"), broken.fileName()});
    // Malformed XML fails with exit 1 and an empty stdout, so no partial record is printed.
    EXPECT_EQ(malformed.exitCode, 1);
    EXPECT_TRUE(malformed.output.isEmpty());
    EXPECT_TRUE(malformed.errors.contains(QLatin1String("not well-formed XML")))
        << malformed.errors.toStdString();

    const CommandRun missing =
        zentoractl({QStringLiteral("import-audiogram"), path(dir, "none.txt")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.errors.contains(QLatin1String("cannot open")));

    // Not an export of a known layout: nothing imported, said so, the fields cleared.
    const CommandRun other =
        zentoractl({QStringLiteral("import-audiogram"),
                    QStringLiteral(ZENTORA_SOURCE_DIR "/tests/cli/data/calc_sample.json")});
    EXPECT_EQ(other.exitCode, 0);
    EXPECT_TRUE(other.errors.contains(QLatin1String("nothing imported")));
    const QJsonObject json = QJsonDocument::fromJson(other.output).object();
    // The fields are cleared: 66 dashes are 22 empty slots and 22 spaces an unmasked row, with
    // exit 0 because the file itself was read.
    EXPECT_EQ(json.value(QStringLiteral("AIR")).toString(), QString(66, QLatin1Char('-')));
    EXPECT_EQ(json.value(QStringLiteral("AMASK")).toString(), QString(22, QLatin1Char(' ')));

    // With no file argument the command gives a usage error, exit 2.
    EXPECT_EQ(zentoractl({QStringLiteral("import-audiogram")}).exitCode, 2);
}

TEST(DrawAudiogramCommand, WritesTheChartOfEachLayout) {
    testsupport::TempDir dir;
    const QRgb blue = qRgb(0, 0, 255);
    const QRgb red = qRgb(255, 0, 0);
    // Scale multiplies both sides: 304×280 at scale 2 gives 608×560, and height 283 is accepted as
    // well as 280. Blue pixels are expected exactly when the left ear is drawn, and red exactly
    // when the right ear is.
    const struct {
        const char* layout;
        const char* height;
        const char* scale;
        QSize size;
        bool left, right;
    } cases[] = {
        {"both", "280", "1", {304, 280}, true, true},
        {"left", "283", "1", {304, 283}, true, false},
        {"right", "280", "2", {608, 560}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        const QString out = path(dir, "chart.png");
        const CommandRun run = zentoractl(
            {QStringLiteral("draw-audiogram"), QStringLiteral("--layout"), QLatin1String(c.layout),
             QStringLiteral("--height"), QLatin1String(c.height), QStringLiteral("--scale"),
             QLatin1String(c.scale), QStringLiteral("--output"), out},
            sampleTest());
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        const QImage image = QImage(out).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(image.size(), c.size);
        EXPECT_EQ(count(image, blue) > 0, c.left);
        EXPECT_EQ(count(image, red) > 0, c.right);
    }
}

TEST(DrawAudiogramCommand, ReadsChartSettingsAndRejectsBadInput) {
    testsupport::TempDir dir;
    const QString out = path(dir, "chart.png");
    const QByteArray noHatch = R"({"AIR": " 20", "Print Normal": "N", "MemAL": "L"})";
    ASSERT_EQ(
        zentoractl({QStringLiteral("draw-audiogram"), QStringLiteral("-o"), out}, noHatch).exitCode,
        0);
    // With "Print Normal" set to N, no pixel of this green may appear.
    EXPECT_EQ(count(QImage(out).convertToFormat(QImage::Format_RGB32), qRgb(128, 255, 0)), 0);

    // The key keeps two spaces, as in "Normal  125". With "Color Normals" set, the test expects
    // pure red pixels even though no thresholds are given, and still none of the green.
    const QByteArray coloured = R"({"Color Normals": "255", "Normal  125": 40})";
    ASSERT_EQ(zentoractl({QStringLiteral("draw-audiogram"), QStringLiteral("-o"), out}, coloured)
                  .exitCode,
              0);
    const QImage image = QImage(out).convertToFormat(QImage::Format_RGB32);
    EXPECT_GT(count(image, qRgb(255, 0, 0)), 0);
    EXPECT_EQ(count(image, qRgb(128, 255, 0)), 0);

    // Content errors exit with 1, option errors with 2 and a usage message. A height of 300 is
    // refused where 280 and 283 pass, and a path in a missing folder fails only at writing.
    const struct {
        const char* name;
        QStringList args;
        QByteArray input;
        int exitCode;
        const char* message;
    } bad[] = {
        {"not json", {QStringLiteral("-o"), out}, "AIR", 1, "not valid JSON"},
        {"unknown key", {QStringLiteral("-o"), out}, R"({"AIRX": ""})", 1, "unknown key"},
        {"long field", {QStringLiteral("-o"), out}, R"({"FREEF": "EE"})", 1, "at most 1"},
        {"bad symbol", {QStringLiteral("-o"), out}, R"({"MemAL": "XX"})", 1, "one character"},
        {"no output", {}, "{}", 2, "usage"},
        {"bad layout",
         {QStringLiteral("-o"), out, QStringLiteral("--layout"), QStringLiteral("top")},
         "{}",
         2,
         "usage"},
        {"bad height",
         {QStringLiteral("-o"), out, QStringLiteral("--height"), QStringLiteral("300")},
         "{}",
         2,
         "usage"},
        {"unwritable",
         {QStringLiteral("-o"), path(dir, "no/such/folder/chart.png")},
         "{}",
         1,
         "cannot write"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.name);
        const CommandRun run =
            zentoractl(QStringList{QStringLiteral("draw-audiogram")} + c.args, c.input);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_TRUE(run.errors.contains(QLatin1String(c.message))) << run.errors.toStdString();
    }
}
