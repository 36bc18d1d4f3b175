#pragma once

#include "core/audiometry/threshold_set.h"

#include <QByteArray>
#include <QString>

namespace zentora {

// MeasurementStandard: the hearing-care offices' audiogram XML (see core/exchange).
enum class AudiogramFileLayout { Unknown, Aurical, Affinity, Medrx, MeasurementStandard };

struct AudiogramImportResult {
    // False when the file could not be read or is not well-formed; message says why.
    bool ok = false;
    AudiogramFileLayout layout = AudiogramFileLayout::Unknown;
    // Thresholds written (a later point for the same slot counts again).
    int points = 0;
    // Why nothing or only part could be imported; empty after a plain success.
    QString message;
};

// The file dialog's filter of the import button.
QString AudiogramImportFilter();

// Clears thresholds, then reads the file: a name ending exactly in ".xml" is read as XML,
// anything else as the Medrx text export. On failure thresholds stay cleared.
AudiogramImportResult ImportAudiogramFile(const QString& path, ThresholdSet& thresholds);

// The XML layouts: the measurement standard by its root (the first audiogram of the file),
// the two audiometer layouts by the root's "Action" child. Clears thresholds first.
AudiogramImportResult ImportAudiogramXml(const QByteArray& data, ThresholdSet& thresholds);
// The Medrx "Audiometry [Audiogram]" text export. Clears thresholds first.
AudiogramImportResult ImportMedrxText(const QByteArray& data, ThresholdSet& thresholds);

QString AudiogramFileLayoutName(AudiogramFileLayout layout);

// The whole of an export file, or false with why not: a file past maxSize is refused unread.
bool ReadAudiogramExportBytes(const QString& path, qint64 maxSize, QByteArray& data,
                              QString& error);

} // namespace zentora
