#pragma once

#include "core/audiometry/threshold_set.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

namespace zentora {

// The hearing-care offices' audiogram measurement XML. Both versions name their elements
// alike; they differ in the measurement's namespace.
enum class AudiogramXmlVersion { V500, V502 };

QString AudiogramXmlNamespace(AudiogramXmlVersion version);

// Who a measurement belongs to, as the file names the patient.
struct ExchangePatient {
    QString surname;
    QString givenName;
    QDate birth;
    QString sex; // "M", "F" or empty

    QString displayName() const;
    bool operator==(const ExchangePatient&) const = default;
};

// One audiogram in the terms of the test record.
struct ExchangeTest {
    QDate date;                             // null in a standalone measurement
    QString stimulus = QStringLiteral("E"); // FREEF: E headphones, I inserts, O other, F free field
    QString make;
    QString serial;
    QString calibration; // CAL1 is text; the file's dates are kept as YYYY-MM-DD
    ThresholdSet thresholds;

    bool operator==(const ExchangeTest&) const = default;
};

struct ExchangeRecord {
    ExchangePatient patient;
    std::vector<ExchangeTest> tests;

    bool operator==(const ExchangeRecord&) const = default;
};

struct AudiogramXmlRead {
    bool ok = false;
    QString message; // why nothing was read
    AudiogramXmlVersion version = AudiogramXmlVersion::V502;
    bool patientExport = false; // false: one standalone measurement without patient
    std::vector<ExchangeRecord> patients;
    // What was read but could not be kept (frequencies the test cannot hold, free-field
    // curves, unknown statuses), one line each, naming the patient and the test.
    QStringList notes;
};

// Reads a standalone measurement (root HIMSAAudiometricStandard) or a patient export
// (Patients/Patient/Actions/Action, also under a NOAH_Patients_Export root). Actions without a
// measurement are passed over.
AudiogramXmlRead ReadAudiogramXml(const QByteArray& data);
AudiogramXmlRead ReadAudiogramXmlFile(const QString& path);

// Levels written for a no-response point: the record keeps only "no response", not the level
// tried, so the writer gives the level at which the system counts it.
struct AudiogramXmlWriteOptions {
    AudiogramXmlVersion version = AudiogramXmlVersion::V502;
    int airNoResponseLevel = 120; // the "Db Max" setting
    int boneNoResponseLevel = 70; // where the chart draws a bone no-response
};

// A patient export in UTF-8 holding every record and test given; elements without a value are
// left out.
QByteArray WriteAudiogramXml(const std::vector<ExchangeRecord>& records,
                             const AudiogramXmlWriteOptions& options = {});

} // namespace zentora
