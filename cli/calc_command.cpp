/*
 * Reads one test as a JSON object from stdin, runs the test calculation on a row held in memory
 * and prints the outcome as indented JSON. readInput sorts each key into one of three places: the
 * conduction choice, a stored field of the row (SEX goes into CalcInput::sex instead), or a loss
 * setting. Any other key stops the run with an InputError. calculate then decodes the row into
 * thresholds and recalculates. It reports the row's stored fields, the conduction, the method
 * caption and the per-frequency detail. runCalc is the entry point and maps input errors to exit
 * status 1.
 */
#include "cli/command.h"
#include "cli/json_input.h"

#include "core/audiometry/hearing_loss.h"
#include "core/audiometry/test_encoding.h"
#include "core/audiometry/test_row.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <istream>
#include <optional>
#include <ostream>

namespace zentoractl {

namespace {

using namespace zentora;

// The command takes no arguments; the test arrives on stdin.
const char* const kUsage = "calc < TEST.json";

// Stored fields a test JSON may carry, with their widths in the test table.
struct StoredField {
    const char* name;
    int width;
};
constexpr StoredField kStoredFields[] = {
    {"AIR", 66}, {"BONE", 66}, {"AMASK", 22}, {"BMASK", 22}, {"FREEF", 1}, {"AGE", 3}, {"SEX", 1},
};

// Everything readInput gathers before calculate runs; conduction stays Air unless the JSON names
// bone.
struct CalcInput {
    MemoryTestRow row;
    QString sex;
    LossSettings settings;
    Conduction conduction = Conduction::Air;
};

// Accepts a JSON number or a string of digits with surrounding blanks ignored, and rejects
// fractions and magnitudes above 1000. For example, 40, "-10" and " 25 " pass, while 12.5 and 1500
// throw an InputError naming the key.
int integerValue(const QString& key, const QJsonValue& value) {
    bool ok = false;
    double number = 0;
    if (value.isDouble()) {
        number = value.toDouble();
        ok = true;
    } else if (value.isString()) {
        number = value.toString().trimmed().toInt(&ok);
    }
    if (!ok || number != std::floor(number) || std::abs(number) > 1000)
        throw InputError(QStringLiteral("\"%1\" must be a whole number of dB").arg(key));
    return int(number);
}

// Returns false when key is none of kStoredFields, so the caller can try the settings next; the
// width handed to fieldText comes from the matching entry.
bool readStoredField(CalcInput& input, const QString& key, const QJsonValue& value) {
    for (const StoredField& field : kStoredFields) {
        if (key != QLatin1String(field.name))
            continue;
        // The age may come as a number; it is stored as its decimal text.
        const QString text = key == testfield::AGE && value.isDouble()
                                 ? QString::number(integerValue(key, value))
                                 : fieldText(key, value, field.width);
        // SEX is kept apart from the row and handed to RecalculateTest on its own.
        if (key == QStringLiteral("SEX"))
            input.sex = text;
        else
            input.row.setText(key, text);
        return true;
    }
    return false;
}

// Maps the fixed setting keys to LossSettings members, then tries the normal-limit key of each
// frequency position from 0 to kEarFrequencyCount-1. A false result means the key is not a setting
// at all.
bool readSetting(CalcInput& input, const QString& key, const QJsonValue& value) {
    LossSettings& s = input.settings;
    if (key == QStringLiteral("Calc Loss"))
        s.calcLoss = textValue(key, value);
    else if (key == QStringLiteral("Loss Type"))
        s.lossType = textValue(key, value);
    else if (key == QStringLiteral("Prebya"))
        s.prebya = textValue(key, value);
    else if (key == QStringLiteral("Prebya Type"))
        s.prebyaType = textValue(key, value);
    else if (key == QStringLiteral("Db Max"))
        s.dbMax = integerValue(key, value);
    else {
        for (int f = 0; f < kEarFrequencyCount; ++f) {
            if (key == normalLimitKey(f)) {
                s.normal[size_t(f)] = integerValue(key, value);
                return true;
            }
        }
        return false;
    }
    return true;
}

// Case and surrounding blanks are ignored, so " Bone " selects bone conduction; any other text
// throws.
void readConduction(CalcInput& input, const QJsonValue& value) {
    const QString text = textValue(QStringLiteral("conduction"), value).trimmed().toLower();
    if (text == QStringLiteral("air"))
        input.conduction = Conduction::Air;
    else if (text == QStringLiteral("bone"))
        input.conduction = Conduction::Bone;
    else
        throw InputError(QStringLiteral("\"conduction\" must be \"air\" or \"bone\""));
}

// Each key is handled as it is met, and the first unknown or malformed one throws and leaves input
// partly filled. runCalc then prints the error and never calculates.
void readInput(std::istream& in, CalcInput& input) {
    const QJsonObject object = readJsonObject(in);
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = it.key();
        if (key == QStringLiteral("conduction"))
            readConduction(input, it.value());
        else if (!readStoredField(input, key, it.value()) && !readSetting(input, key, it.value()))
            throw InputError(QStringLiteral("unknown key \"%1\"").arg(key));
    }
}

QJsonArray texts(const LossDetail::Texts& values) {
    QJsonArray array;
    for (const QString& value : values)
        array.append(value);
    return array;
}

QJsonObject byEar(const std::array<LossDetail::Texts, 2>& values) {
    return QJsonObject{{QStringLiteral("left"), texts(values[0])},
                       {QStringLiteral("right"), texts(values[1])}};
}

// frequencies lists, in Hz, the positions named by kLossFrequencies, so the text arrays can be
// read against it. Per-ear values come out as left and right, taken from indices 0 and 1.
QJsonObject detailJson(const LossDetail& detail) {
    QJsonArray frequencies;
    for (int position : kLossFrequencies)
        frequencies.append(kFrequencyHz[size_t(position)]);
    return QJsonObject{
        {QStringLiteral("frequencies"), frequencies},
        {QStringLiteral("threshold"), byEar(detail.threshold)},
        {QStringLiteral("boneThreshold"), byEar(detail.boneThreshold)},
        {QStringLiteral("earLoss"), byEar(detail.earLoss)},
        {QStringLiteral("binLoss"), texts(detail.binLoss)},
        {QStringLiteral("leftTotal"), detail.leftTotal},
        {QStringLiteral("rightTotal"), detail.rightTotal},
        {QStringLiteral("binTotal"), detail.binTotal},
        {QStringLiteral("leftRaw"), detail.leftRaw},
        {QStringLiteral("rightRaw"), detail.rightRaw},
        {QStringLiteral("binRaw"), detail.binRaw},
        {QStringLiteral("ageDeduction"), detail.ageDeduction},
    };
}

// A field the row never received is written as JSON null rather than as an empty string.
QJsonValue fieldJson(const MemoryTestRow& row, const QString& field) {
    return row.has(field) ? QJsonValue(row.text(field)) : QJsonValue(QJsonValue::Null);
}

// What the test entry window does on saving, on a row in memory.
QJsonObject calculate(CalcInput& input) {
    // The row is decoded into set before RecalculateTest. RecalculateTest gets no test date (a
    // null QDate) and is also handed input.row, whose fields are read afterwards for the result.
    ThresholdSet set;
    DecodeTest(input.row, set);
    LossDetail detail;
    RecalculateTest(set, input.sex, QDate(), input.settings, detail, input.row, input.conduction);

    QJsonObject result;
    // The output repeats the input curves and masks next to the computed fields, each read from
    // the row after recalculation.
    for (const QString& field :
         {testfield::AIR, testfield::BONE, testfield::AMASK, testfield::BMASK, testfield::PER_LEFT,
          testfield::PER_RIGHT, testfield::BINAURAL, testfield::FAHLL, testfield::FAHLR,
          testfield::AIRNORM_L, testfield::AIRNORM_R, testfield::ABNORMAL})
        result.insert(field, fieldJson(input.row, field));
    result.insert(QStringLiteral("conduction"), input.conduction == Conduction::Air
                                                    ? QStringLiteral("air")
                                                    : QStringLiteral("bone"));
    result.insert(QStringLiteral("LossMethodCaption"), LossMethodCaption(input.settings));
    result.insert(QStringLiteral("LossDetail"), detailJson(detail));
    return result;
}

} // namespace

// Exit status is 2 for stray arguments, 1 for bad input JSON and 0 after printing; only an
// InputError raised while reading is caught here.
int runCalc(const Invocation& inv) {
    if (!inv.args.empty())
        return usageError(inv, kUsage);
    CalcInput input;
    try {
        readInput(inv.in, input);
    } catch (const InputError& error) {
        inv.err << "zentoractl calc: " << error.message.toStdString() << '\n';
        return 1;
    }
    inv.out << QJsonDocument(calculate(input)).toJson(QJsonDocument::Indented).toStdString();
    return 0;
}

} // namespace zentoractl
