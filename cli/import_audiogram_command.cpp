/*
 * Reads one audiogram file, encodes its thresholds as a new test row would store them, and prints
 * the four threshold fields with the detected layout and point count as indented JSON. A failed
 * import exits 1 with its message. A message that comes with a successful import is printed on
 * stderr as a warning, and the command still exits 0.
 */
#include "cli/command.h"

#include "core/audiometry/audiogram_import.h"
#include "core/audiometry/test_encoding.h"
#include "core/audiometry/test_row.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <ostream>

namespace zentoractl {

namespace {

const char* const kUsage = "import-audiogram FILE";

} // namespace

int runImportAudiogram(const Invocation& inv) {
    if (inv.args.size() != 1 || inv.args[0].empty() || inv.args[0].front() == '-')
        return usageError(inv, kUsage);
    const QString path = QString::fromLocal8Bit(inv.args[0].c_str());

    zentora::ThresholdSet thresholds;
    const zentora::AudiogramImportResult result = zentora::ImportAudiogramFile(path, thresholds);
    if (!result.ok) {
        inv.err << "zentoractl import-audiogram: " << result.message.toStdString() << '\n';
        return 1;
    }
    // A non-empty message with ok set is only a warning: it is shown, and the JSON below still
    // follows.
    if (!result.message.isEmpty())
        inv.err << "zentoractl import-audiogram: " << result.message.toStdString() << '\n';

    // The fields as a new test row would store them.
    zentora::MemoryTestRow row;
    zentora::EncodeTest(thresholds, row);
    QJsonObject object;
    for (const QString& field : {zentora::testfield::AIR, zentora::testfield::BONE,
                                 zentora::testfield::AMASK, zentora::testfield::BMASK})
        object.insert(field, row.text(field));
    object.insert(QStringLiteral("LAYOUT"), zentora::AudiogramFileLayoutName(result.layout));
    object.insert(QStringLiteral("POINTS"), result.points);
    inv.out << QJsonDocument(object).toJson(QJsonDocument::Indented).toStdString();
    return 0;
}

} // namespace zentoractl
