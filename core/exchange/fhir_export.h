#pragma once

#include "core/exchange/audiogram_exchange.h"

#include <QDateTime>
#include <QString>

class QIODevice;

namespace zentora {

class TDM;

// LOINC codes of the pure-tone threshold observations.
inline const QString kLoincSystem = QStringLiteral("http://loinc.org");
inline const QString kAudiogramPanelLoinc = QStringLiteral("89015-2");
// The system's own code system, for what LOINC has no code of its own: 125 Hz, sound-field
// thresholds, the conduction method and the masked mark.
inline const QString kZentoraAudiometrySystem = QStringLiteral("urn:zentora:audiometry");
// The system of the Patient identifier: the client ID.
inline const QString kZentoraClientIdSystem = QStringLiteral("urn:zentora:client-id");

// The LOINC "Hearing threshold Ear - left|right --N Hz" code; empty for a frequency LOINC has
// none for (125 Hz).
QString HearingThresholdLoinc(Ear ear, int hz);

struct FhirExportOptions {
    QDateTime timestamp;          // the Bundle's timestamp
    int airNoResponseLevel = 120; // "Db Max": no response is "> this level"
    int boneNoResponseLevel = 70;
};

struct FhirExportCounts {
    int patients = 0;
    int tests = 0;
    int observations = 0; // panels and thresholds
};

// Writes one FHIR R4 Bundle (type collection) in JSON: a Patient per client, a Practitioner per
// tester, and per test a panel Observation (LOINC 89015-2) whose hasMember are the threshold
// Observations, one per ear, conduction and frequency with a result. Written entry by entry, so
// the size of the selection costs no memory. False with the reason when the selection or the
// tables fail or the device cannot be written.
bool WriteFhirBundle(TDM& dm, const ExchangeSelection& selection, const FhirExportOptions& options,
                     QIODevice& out, FhirExportCounts& counts, QString& error);

} // namespace zentora
