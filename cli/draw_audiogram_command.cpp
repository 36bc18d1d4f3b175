/*
 * Reads one test record as a JSON object from standard input, draws its audiogram and saves the
 * chart as a PNG file. Each JSON key falls into one of three groups: keys that are ignored, stored
 * test fields copied as fixed-width text into a MemoryTestRow, and chart settings parsed into
 * AudiogramChartSettings. Any other key stops the command with an error. Once the options and
 * input are valid, a GUI application is created if none exists yet, the row is decoded into
 * thresholds, and the chart is rendered at the chosen layout, height and scale, then written
 * through a save file.
 */
#include "cli/command.h"
#include "cli/json_input.h"

#include "core/audiometry/audiogram_chart.h"
#include "core/audiometry/loss_settings.h"
#include "core/audiometry/test_encoding.h"
#include "core/audiometry/test_row.h"

#include <QGuiApplication>
#include <QJsonObject>
#include <QSaveFile>

#include <istream>
#include <memory>
#include <optional>
#include <ostream>

namespace zentoractl {

namespace {

using namespace zentora;

const char* const kUsage = "draw-audiogram --output FILE.png [--layout both|left|right] "
                           "[--height 280|283] [--scale N] < TEST.json";

// Holds what readInput fills in: the test row and the chart settings, which stay
// default-constructed for every key the JSON leaves out.
struct DrawInput {
    MemoryTestRow row;
    AudiogramChartSettings settings;
};

// Stored fields of the test JSON that the chart reads, with their widths in the test table.
struct StoredField {
    const char* name;
    int width;
};
// readStoredField passes each width to fieldText as the width of that key's text.
constexpr StoredField kStoredFields[] = {
    {"AIR", 66}, {"BONE", 66}, {"AMASK", 22}, {"BMASK", 22}, {"FREEF", 1},
};
// Keys of the same JSON that only the loss calculation reads.
constexpr const char* kIgnoredKeys[] = {"AGE",    "SEX",         "Calc Loss", "Loss Type",
                                        "Prebya", "Prebya Type", "conduction"};

int integerValue(const QString& key, const QJsonValue& value) {
    bool ok = value.isDouble() && value.toDouble() == double(value.toInt());
    int number = value.toInt();
    if (value.isString())
        number = value.toString().trimmed().toInt(&ok);
    if (!ok || number < -10 || number > 200)
        throw InputError(QStringLiteral("\"%1\" must be a whole number of dB").arg(key));
    return number;
}

// Accepts a JSON bool, or a string that matches Y, YES, 1, TRUE, N, NO, 0 or FALSE after trimming
// and upper-casing, so " yes " counts as true. A JSON number, even 1, matches none of them and
// throws.
bool yesNoValue(const QString& key, const QJsonValue& value) {
    if (value.isBool())
        return value.toBool();
    const QString text = value.isString() ? value.toString().trimmed().toUpper() : QString();
    if (text == u"Y" || text == u"YES" || text == u"1" || text == u"TRUE")
        return true;
    if (text == u"N" || text == u"NO" || text == u"0" || text == u"FALSE")
        return false;
    throw InputError(QStringLiteral("\"%1\" must be yes or no").arg(key));
}

// The text that textValue returns must be exactly one character long.
QString symbolValue(const QString& key, const QJsonValue& value) {
    const QString text = textValue(key, value);
    if (text.size() != 1)
        throw InputError(QStringLiteral("\"%1\" must be one character").arg(key));
    return text;
}

// The table is built again on each call so that its pointers point into this s. The result is null
// when key is none of the ten symbol keys.
QString* symbolSetting(AudiogramChartSettings& s, const QString& key) {
    const std::pair<const char*, QString*> symbols[] = {
        {"MemAL", &s.airLeft},   {"MemALM", &s.airLeftMasked},
        {"MemAR", &s.airRight},  {"MemARM", &s.airRightMasked},
        {"MemBL", &s.boneLeft},  {"MemBLM", &s.boneLeftMasked},
        {"MemBR", &s.boneRight}, {"MemBRM", &s.boneRightMasked},
        {"MemFF", &s.freeField}, {"MemBino", &s.binaural}};
    for (const auto& [name, field] : symbols) {
        if (key == QLatin1String(name))
            return field;
    }
    return nullptr;
}

// Returns true when key is a chart setting and stores its parsed value; a value that cannot be
// parsed throws InputError. Keys are tried in this order: the named settings, then the symbol
// keys, then normalLimitKey for each of the kEarFrequencyCount frequencies. False means the key
// matched none of them.
bool readSetting(AudiogramChartSettings& s, const QString& key, const QJsonValue& value) {
    if (key == u"Db Max") {
        s.dbMax = integerValue(key, value);
    } else if (key == u"Print Normal") {
        s.printNormal = yesNoValue(key, value);
    } else if (key == u"Color Normals") {
        // The invalid QColor fallback is what lets isValid detect a colour text that cannot be
        // read.
        const QColor color = ColorFromColorText(textValue(key, value), QColor());
        if (!color.isValid())
            throw InputError(QStringLiteral("\"Color Normals\" must be a colour number"));
        s.normalColor = color;
    } else if (QString* symbol = symbolSetting(s, key)) {
        *symbol = symbolValue(key, value);
    } else {
        for (int f = 0; f < kEarFrequencyCount; ++f) {
            if (key == normalLimitKey(f)) {
                s.normals[size_t(f)] = integerValue(key, value);
                return true;
            }
        }
        return false;
    }
    return true;
}

// Returns false for keys that are not in kStoredFields, so readInput can try the key as a setting
// next.
bool readStoredField(MemoryTestRow& row, const QString& key, const QJsonValue& value) {
    for (const StoredField& field : kStoredFields) {
        if (key != QLatin1String(field.name))
            continue;
        row.setText(key, fieldText(key, value, field.width));
        return true;
    }
    return false;
}

bool isIgnored(const QString& key) {
    for (const char* ignored : kIgnoredKeys) {
        if (key == QLatin1String(ignored))
            return true;
    }
    return false;
}

// Each key is checked in the order ignored, stored field, setting. The first key that none of them
// claims aborts the read, so a misspelt key is reported rather than dropped.
void readInput(std::istream& in, DrawInput& input) {
    const QJsonObject object = readJsonObject(in);
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = it.key();
        if (!isIgnored(key) && !readStoredField(input.row, key, it.value()) &&
            !readSetting(input.settings, key, it.value()))
            throw InputError(QStringLiteral("unknown key \"%1\"").arg(key));
    }
}

// An unknown name gives nullopt, and runDrawAudiogram treats that as a usage error.
std::optional<AudiogramLayout> layoutNamed(const std::string& name) {
    if (name == "both")
        return AudiogramLayout::BothEars;
    if (name == "left")
        return AudiogramLayout::LeftEar;
    if (name == "right")
        return AudiogramLayout::RightEar;
    return std::nullopt;
}

// Painting text needs a GUI application; without a display the offscreen platform serves.
std::unique_ptr<QGuiApplication> guiApplication() {
    // When an application already exists, nothing is created and the null result owns nothing.
    if (QGuiApplication::instance())
        return nullptr;
    // A platform already chosen through the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // These are static because QGuiApplication needs argc and argv to stay valid for its whole
    // lifetime.
    static int argc = 1;
    static char name[] = "zentoractl";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}

// QSaveFile writes to a temporary file, and commit moves it into place. A failed open, PNG
// encoding or commit therefore leaves any earlier file at path as it was, and error receives the
// file's error string.
bool writePng(const QImage& image, const QString& path, QString& error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

} // namespace

int runDrawAudiogram(const Invocation& inv) {
    std::vector<std::string> args = inv.args;
    std::string output, layoutName = "both", height = "280", scaleText = "1";
    // -o is read only when --output is absent.
    if (!takeOption(args, "--output", output))
        takeOption(args, "-o", output);
    takeOption(args, "--layout", layoutName);
    takeOption(args, "--height", height);
    takeOption(args, "--scale", scaleText);
    const auto layout = layoutNamed(layoutName);
    // scale stays 0 when the text does not parse, and the range check below then rejects it.
    int scale = 0;
    try {
        scale = std::stoi(scaleText);
    } catch (const std::exception&) {
    }
    // A leftover argument, no output, an unknown layout, a height other than 280 or 283, or a
    // scale outside 1 to 16 all lead to the usage message.
    if (!args.empty() || output.empty() || !layout || (height != "280" && height != "283") ||
        scale < 1 || scale > 16)
        return usageError(inv, kUsage);

    // Input is read and checked before any GUI application is created, so bad JSON fails without
    // one.
    DrawInput input;
    try {
        readInput(inv.in, input);
    } catch (const InputError& e) {
        inv.err << "zentoractl draw-audiogram: " << e.message.toStdString() << '\n';
        return 1;
    }

    // app stays alive until the function returns, which covers RenderAudiogram, because painting
    // text needs it.
    const auto app = guiApplication();
    ThresholdSet thresholds;
    DecodeTest(input.row, thresholds);
    // The height text is already known to be 280 or 283, so std::stoi cannot throw here.
    const AudiogramChartRequest request{&thresholds, input.row.text(testfield::FREEF), *layout,
                                        std::stoi(height)};
    const QImage image = RenderAudiogram(request, input.settings, scale);
    QString error;
    // The output path is converted with the local 8-bit encoding.
    if (!writePng(image, QString::fromLocal8Bit(output.c_str()), error)) {
        inv.err << "zentoractl draw-audiogram: cannot write " << output << ": "
                << error.toStdString() << '\n';
        return 1;
    }
    return 0;
}

} // namespace zentoractl
