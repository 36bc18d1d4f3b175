/*
 * Reads and writes audiogram exchange XML in two shapes: a lone HIMSAAudiometricStandard
 * measurement, or a patient export in which each Patient holds Actions, and each Action holds
 * measurements. ReadAudiogramXml parses the bytes into an XmlElementTree, picks the shape from the
 * root, and turns every measurement into one ExchangeTest through MeasurementReader. The reader
 * maps curves and tone points onto ThresholdSet slots and writes a note to the shared result.notes
 * list for each curve, point or field it drops, rounds or cuts, prefixed with the patient and
 * date. WriteAudiogramXml goes the other way and always writes a Patients export, one Action per
 * test.
 */
#include "core/exchange/audiogram_xml.h"

#include "core/audiometry/audiogram_import.h"
#include "core/audiometry/xml_element_tree.h"

#include <QFile>
#include <QXmlStreamWriter>

#include <cmath>
#include <optional>

namespace zentora {

namespace {

// The size limit handed to ReadAudiogramExportBytes; larger files are refused before parsing.
constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;

// The root element name of a measurement, used both to recognise one when reading and to open one
// when writing.
const QString kMeasurementRoot = QStringLiteral("HIMSAAudiometricStandard");
// The two namespace strings are compared with the measurement's attribute values to decide the
// version, and one of them is written as the default namespace on export.
const QString kNamespace500 = QStringLiteral("http://www.himsa.com/Measurement/Audiogram");
const QString kNamespace502 = QStringLiteral("http://www.himsa.com/Measurement/Audiogram/502");

// The record's widths of MAKE1, SN1 and CAL1.
constexpr int kMakeWidth = 25;
constexpr int kSerialWidth = 10;
constexpr int kCalibrationWidth = 10;

// A case-insensitive substring test, so "Phone" also matches "InsertPhone" and "Headphones".
bool containsWord(const QString& text, const char* word) {
    return text.contains(QLatin1String(word), Qt::CaseInsensitive);
}

// `known` is set only when both the ear and the kind of transducer were recognised; `insert` marks
// insert phones within air conduction.
struct Curve {
    bool freeField = false;
    bool known = false;
    Conduction conduction = Conduction::Air;
    Ear ear = Ear::Left;
    bool insert = false;
};

// "Free" anywhere wins first. Otherwise the output must end in Left or Right, and bone is checked
// before the air words. Examples: "InsertPhoneRight" gives right ear, air, insert, known;
// "BoneConductorLeft" gives left ear, bone, known; "MaskingLeft" gives left ear but stays unknown
// and is skipped.
Curve curveOfOutput(const QString& output) {
    Curve curve;
    if (containsWord(output, "Free")) {
        curve.freeField = true;
        return curve;
    }
    const bool left = output.endsWith(u"Left", Qt::CaseInsensitive);
    const bool right = output.endsWith(u"Right", Qt::CaseInsensitive);
    if (!left && !right)
        return curve;
    curve.ear = left ? Ear::Left : Ear::Right;
    curve.insert = containsWord(output, "Insert");
    if (containsWord(output, "Bone")) {
        curve.conduction = Conduction::Bone;
        curve.known = true;
    } else if (containsWord(output, "Air") || curve.insert || containsWord(output, "Phone")) {
        curve.known = true;
    }
    return curve;
}

// The FREEF code of a stimulus transducer: inserts, headphones, or other (an unknown
// transducer included); E when the file names none.
QString stimulusOfTransducer(const QString& transducer) {
    if (transducer.isEmpty())
        return QStringLiteral("E");
    // Insert names are checked before headphone names, so a transducer text containing both reads
    // as I.
    for (const char* insert : {"Insert", "ER-3", "ER3", "Eartone", "3A"})
        if (containsWord(transducer, insert))
            return QStringLiteral("I");
    for (const char* headphone : {"TDH", "HDA", "DD45", "DD65", "Head", "Phone"})
        if (containsWord(transducer, headphone))
            return QStringLiteral("E");
    return QStringLiteral("O");
}

// A comma is turned into a dot first, so "42,5" reads as 42.5. Text that does not parse, and
// infinite or NaN values, give no number.
std::optional<double> readNumber(const QString& text) {
    bool ok = false;
    const double value = QString(text).replace(u',', u'.').toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Only the first ten characters are read as an ISO date, so a date-time text reads as its date
// part.
QDate readDate(const QString& text) {
    return QDate::fromString(text.trimmed().left(10), Qt::ISODate);
}

// Any text starting with M or F counts, such as "Male" or "female"; anything else gives an empty
// sex.
QString sexOf(const QString& gender) {
    const QString g = gender.trimmed().toUpper();
    if (g.startsWith(u'M'))
        return QStringLiteral("M");
    if (g.startsWith(u'F'))
        return QStringLiteral("F");
    return {};
}

// The names are tried in the given order, and the first one with non-empty text wins.
QString childTextAny(const XmlElementTree& tree, int parent,
                     std::initializer_list<const char*> names) {
    for (const char* name : names) {
        const QString text = tree.childText(parent, QString::fromLatin1(name));
        if (!text.isEmpty())
            return text;
    }
    return {};
}

QString earName(Ear ear) {
    return ear == Ear::Left ? QStringLiteral("left") : QStringLiteral("right");
}

// Reads one measurement into an ExchangeTest. It holds references to the tree and the caller's
// note list, so both must outlive the reader; `where_` prefixes each note.
class MeasurementReader {
public:
    MeasurementReader(const XmlElementTree& tree, QStringList& notes, QString where)
        : tree_(tree), notes_(notes), where_(std::move(where)) {}

    // The stimulus code comes from the first known air curve only; later air curves and bone
    // curves leave it alone, and no air curve at all leaves "E".
    void read(int measurement, ExchangeTest& test) {
        QString stimulus;
        for (int audiogram : tree_.children(measurement, u"ToneThresholdAudiogram")) {
            const QString output = condition(audiogram, u"StimulusSignalOutput");
            const QString signal = condition(audiogram, u"StimulusSignalType");
            // A curve without a signal type is accepted as pure tones.
            if (!signal.isEmpty() && signal != u"PureTone") {
                note(QStringLiteral("%1 curve (%2) skipped: not pure tones").arg(output, signal));
                continue;
            }
            const Curve curve = curveOfOutput(output);
            if (curve.freeField) {
                note(QStringLiteral("free-field curve (%1) skipped").arg(output));
                continue;
            }
            if (!curve.known) {
                note(QStringLiteral("curve with stimulus output \"%1\" skipped").arg(output));
                continue;
            }
            if (curve.conduction == Conduction::Air && stimulus.isEmpty()) {
                stimulus =
                    curve.insert
                        ? QStringLiteral("I")
                        : stimulusOfTransducer(condition(audiogram, u"StimulusTransducerType"));
            }
            for (int point : tree_.children(audiogram, u"TonePoints"))
                readPoint(point, curve, test.thresholds);
        }
        test.stimulus = stimulus.isEmpty() || stimulus == u"F" ? QStringLiteral("E") : stimulus;
        readNotes(measurement, test);
    }

private:
    // Gives empty text when the audiogram has no AudMeasurementConditions child.
    QString condition(int audiogram, QStringView name) const {
        const int conditions = tree_.firstChild(audiogram, u"AudMeasurementConditions");
        return conditions < 0 ? QString() : tree_.childText(conditions, name);
    }

    // Each point passes its checks in order: a readable frequency, a tested status, a slot of the
    // test (with bone at 125 and 8000 Hz refused), then a level that fits three characters. Levels
    // are rounded half away from zero: 42.5 becomes " 43" with a note. Values -10 and 120 fit as
    // "-10" and "120", while -100 or 1000 are refused.
    void readPoint(int point, const Curve& curve, ThresholdSet& set) {
        const QString what = QStringLiteral("%1 %2").arg(
            earName(curve.ear),
            curve.conduction == Conduction::Air ? QStringLiteral("air") : QStringLiteral("bone"));
        const QString frequencyText = tree_.childText(point, u"StimulusFrequency");
        const auto frequency = readNumber(frequencyText);
        if (!frequency) {
            note(QStringLiteral("%1 point without a frequency skipped").arg(what));
            return;
        }
        // The frequency is rounded, so 999.6 and 1000.0 both land on 1000 Hz.
        const int hz = int(std::lround(*frequency));
        const QString status = tree_.childText(point, u"TonePointStatus");
        if (status == u"DidNotTest" || status == u"CouldNotTest")
            return; // not tested: the slot stays empty
        const int position = frequencyIndexOfHz(hz);
        const bool boneEdge =
            curve.conduction == Conduction::Bone && (position == F125 || position == F8000);
        if (position < 0 || boneEdge) {
            note(QStringLiteral("%1 %2 Hz not kept: the test holds %3")
                     .arg(what)
                     .arg(hz)
                     .arg(curve.conduction == Conduction::Air
                              ? QStringLiteral("air at 125 to 8000 Hz")
                              : QStringLiteral("bone at 250 to 6000 Hz")));
            return;
        }
        QString text;
        if (status == u"NoResponse") {
            text = kNoResponse;
        } else {
            if (!status.isEmpty() && status != u"Normal")
                note(QStringLiteral("%1 %2 Hz: status \"%3\" read as a threshold")
                         .arg(what)
                         .arg(hz)
                         .arg(status));
            const auto level = readNumber(tree_.childText(point, u"StimulusLevel"));
            if (!level) {
                note(QStringLiteral("%1 %2 Hz without a level skipped").arg(what).arg(hz));
                return;
            }
            const long rounded = std::lround(*level);
            if (double(rounded) != *level)
                note(QStringLiteral("%1 %2 Hz: %3 dB rounded to %4 dB")
                         .arg(what)
                         .arg(hz)
                         .arg(*level)
                         .arg(rounded));
            text = QString::number(rounded).rightJustified(3, u' ');
            if (text.size() != 3) {
                note(QStringLiteral("%1 %2 Hz: %3 dB does not fit the test")
                         .arg(what)
                         .arg(hz)
                         .arg(rounded));
                return;
            }
        }
        // Our own files give the masking frequency alone: the record keeps no masking level.
        const bool masked = !tree_.childText(point, u"MaskingFrequency").isEmpty() ||
                            !tree_.childText(point, u"MaskingLevel").isEmpty();
        // The threshold and the masking flag are written together, so a later point for the same
        // slot replaces an earlier one entirely.
        set.setThreshold(curve.conduction, curve.ear, position, text);
        set.setMasked(curve.conduction, curve.ear, position, masked);
    }

    // Only the first ToneNotes element found anywhere under the measurement is read. Child names
    // are matched by substring, with Serial checked before Calibrat and Calibrat before Make or
    // Manufacturer; other children are ignored.
    void readNotes(int measurement, ExchangeTest& test) {
        const int notes = tree_.firstDescendant(measurement, u"ToneNotes");
        if (notes < 0)
            return;
        for (int child : tree_.at(notes).children) {
            const XmlElement& item = tree_.at(child);
            const QString value = item.text.trimmed();
            if (item.name.contains(u"Serial", Qt::CaseInsensitive))
                test.serial = fitted(value, kSerialWidth, QStringLiteral("serial number"));
            else if (item.name.contains(u"Calibrat", Qt::CaseInsensitive))
                test.calibration = calibrationText(value);
            else if (item.name.contains(u"Make", Qt::CaseInsensitive) ||
                     item.name.contains(u"Manufacturer", Qt::CaseInsensitive))
                test.make = fitted(value, kMakeWidth, QStringLiteral("audiometer make"));
        }
    }

    // Text longer than `width` is cut to `width` characters, with a note giving the full text.
    QString fitted(const QString& value, int width, const QString& what) {
        if (value.size() > width)
            note(QStringLiteral("%1 \"%2\" cut to %3 characters").arg(what, value).arg(width));
        return value.left(width);
    }

    // A readable date is rewritten in ISO form, whose ten characters fit kCalibrationWidth; any
    // other text is kept as written and cut to fit.
    QString calibrationText(const QString& value) {
        const QDate date = readDate(value);
        if (date.isValid())
            return date.toString(Qt::ISODate);
        return fitted(value, kCalibrationWidth, QStringLiteral("calibration date"));
    }

    void note(const QString& text) { notes_ << where_ + QStringLiteral(": ") + text; }

    const XmlElementTree& tree_;
    QStringList& notes_;
    QString where_;
};

// Looks through every attribute value of the measurement for one of the two namespaces. When
// neither is found, `version` is left as it was and a note is returned. With several measurements,
// the last one read decides `result.version`.
QString versionOfMeasurement(const XmlElementTree& tree, int measurement,
                             AudiogramXmlVersion& version) {
    for (const auto& [name, value] : tree.at(measurement).attributes) {
        const QString v = value.trimmed();
        if (v == kNamespace502) {
            version = AudiogramXmlVersion::V502;
            return {};
        }
        if (v == kNamespace500) {
            version = AudiogramXmlVersion::V500;
            return {};
        }
    }
    return QStringLiteral("no audiogram namespace: read as version 500");
}

// Gives the display name, then ", " and the ISO date when there is one, or "measurement" when both
// are missing.
QString whereOf(const ExchangePatient& patient, const QDate& date) {
    QString where = patient.displayName();
    if (date.isValid())
        where += (where.isEmpty() ? QString() : QStringLiteral(", ")) + date.toString(Qt::ISODate);
    return where.isEmpty() ? QStringLiteral("measurement") : where;
}

// Every measurement adds one test, even when none of its curves or points were kept.
void readMeasurement(const XmlElementTree& tree, int measurement, const ExchangePatient& patient,
                     const QDate& date, AudiogramXmlRead& result, ExchangeRecord& record) {
    ExchangeTest test;
    test.date = date;
    const QString where = whereOf(patient, date);
    const QString versionNote = versionOfMeasurement(tree, measurement, result.version);
    if (!versionNote.isEmpty())
        result.notes << where + QStringLiteral(": ") + versionNote;
    MeasurementReader(tree, result.notes, where).read(measurement, test);
    record.tests.push_back(std::move(test));
}

// Tries ActionDate, then CreateDate, then the first child whose name ends in "Date". That last
// child's text is returned even when it reads as no date.
QDate actionDate(const XmlElementTree& tree, int action) {
    const QDate date = readDate(childTextAny(tree, action, {"ActionDate", "CreateDate"}));
    if (date.isValid())
        return date;
    for (int child : tree.at(action).children) {
        if (tree.at(child).name.endsWith(u"Date"))
            return readDate(tree.at(child).text);
    }
    return {};
}

// Each field accepts the alternative element names shown, and the first non-empty one is used.
ExchangePatient patientOf(const XmlElementTree& tree, int patient) {
    ExchangePatient p;
    p.surname = childTextAny(tree, patient, {"LastName", "Surname"});
    p.givenName = childTextAny(tree, patient, {"FirstName", "GivenName"});
    p.birth = readDate(childTextAny(tree, patient, {"DateOfBirth", "DateofBirth", "BirthDate"}));
    p.sex = sexOf(childTextAny(tree, patient, {"Gender", "Sex"}));
    return p;
}

// Patient elements are taken from anywhere in the tree, and measurements from anywhere below each
// Action. A patient with no measurement is still listed, with a note.
void readPatientExport(const XmlElementTree& tree, AudiogramXmlRead& result) {
    for (int patient : tree.descendants(tree.root(), u"Patient")) {
        ExchangeRecord record;
        record.patient = patientOf(tree, patient);
        for (int actions : tree.children(patient, u"Actions")) {
            for (int action : tree.children(actions, u"Action")) {
                const QDate date = actionDate(tree, action);
                for (int measurement : tree.descendants(action, kMeasurementRoot))
                    readMeasurement(tree, measurement, record.patient, date, result, record);
            }
        }
        if (record.tests.empty())
            result.notes << record.patient.displayName() +
                                QStringLiteral(
                                    ": no audiogram measurement in the patient's actions");
        result.patients.push_back(std::move(record));
    }
}

// Blank values produce no element, and values are written trimmed.
void writeText(QXmlStreamWriter& xml, const QString& name, const QString& value) {
    if (!value.trimmed().isEmpty())
        xml.writeTextElement(name, value.trimmed());
}

// A no-response slot is written as the configured level; any other slot as its integer value, so "
// 45" gives "45". Text that is not a number gives 0.
QString levelOf(const QString& slot, int noResponseLevel) {
    return isNoResponse(slot) ? QString::number(noResponseLevel)
                              : QString::number(slot.trimmed().toInt());
}

// Writes one curve, taking only the slots that hold a result, and writes nothing when none do.
// Only air conduction counts as free field, so the bone curves of a free-field test are still
// written per ear. The output names read back as they were written: InsertPhone gives I, and
// AirConductor gives E, or O when the transducer says "Unknown". The reader skips FreeField
// curves.
void writeCurve(QXmlStreamWriter& xml, const ExchangeTest& test, Conduction conduction, Ear ear,
                const AudiogramXmlWriteOptions& options) {
    const bool freeField = test.stimulus == u"F" && conduction == Conduction::Air;
    if (freeField && ear == Ear::Right)
        return; // a free-field test keeps its one curve in the left ear's slots
    std::vector<int> points;
    for (int f = 0; f < kEarFrequencyCount; ++f) {
        const QString& slot = test.thresholds.threshold(conduction, ear, f);
        if (!isNoResult(slot))
            points.push_back(f);
    }
    if (points.empty())
        return;
    QString output;
    if (freeField)
        output = QStringLiteral("FreeField");
    else if (conduction == Conduction::Bone)
        output = QStringLiteral("BoneConductor");
    else if (test.stimulus == u"I")
        output = QStringLiteral("InsertPhone");
    else
        output = QStringLiteral("AirConductor");
    if (!freeField)
        output += ear == Ear::Left ? QStringLiteral("Left") : QStringLiteral("Right");
    xml.writeStartElement(QStringLiteral("ToneThresholdAudiogram"));
    xml.writeStartElement(QStringLiteral("AudMeasurementConditions"));
    xml.writeTextElement(QStringLiteral("StimulusSignalType"), QStringLiteral("PureTone"));
    xml.writeTextElement(QStringLiteral("StimulusSignalOutput"), output);
    // Headphones are what a reader assumes without a transducer; "other" has no name of its own.
    if (conduction == Conduction::Air && test.stimulus == u"O")
        xml.writeTextElement(QStringLiteral("StimulusTransducerType"), QStringLiteral("Unknown"));
    xml.writeEndElement();
    const int noResponse =
        conduction == Conduction::Air ? options.airNoResponseLevel : options.boneNoResponseLevel;
    for (int f : points) {
        const QString& slot = test.thresholds.threshold(conduction, ear, f);
        // A slot index maps to its frequency through kFrequencyHz.
        const QString hz = QString::number(kFrequencyHz[std::size_t(f)]);
        xml.writeStartElement(QStringLiteral("TonePoints"));
        xml.writeTextElement(QStringLiteral("StimulusFrequency"), hz);
        xml.writeTextElement(QStringLiteral("StimulusLevel"), levelOf(slot, noResponse));
        // A masked point gets its own frequency as MaskingFrequency and no masking level.
        if (test.thresholds.isMasked(conduction, ear, f))
            xml.writeTextElement(QStringLiteral("MaskingFrequency"), hz);
        xml.writeTextElement(QStringLiteral("TonePointStatus"), isNoResponse(slot)
                                                                    ? QStringLiteral("NoResponse")
                                                                    : QStringLiteral("Normal"));
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

// Curves are written in the order left air, right air, left bone, right bone, under the default
// namespace of the chosen version. ToneNotes is written only when a device field is not blank.
void writeMeasurement(QXmlStreamWriter& xml, const ExchangeTest& test,
                      const AudiogramXmlWriteOptions& options) {
    xml.writeStartElement(kMeasurementRoot);
    xml.writeDefaultNamespace(AudiogramXmlNamespace(options.version));
    for (Conduction conduction : {Conduction::Air, Conduction::Bone})
        for (Ear ear : {Ear::Left, Ear::Right})
            writeCurve(xml, test, conduction, ear, options);
    if (!test.make.trimmed().isEmpty() || !test.serial.trimmed().isEmpty() ||
        !test.calibration.trimmed().isEmpty()) {
        xml.writeStartElement(QStringLiteral("ToneNotes"));
        writeText(xml, QStringLiteral("AudiometerMakeModel"), test.make);
        writeText(xml, QStringLiteral("AudiometerSerialNumber"), test.serial);
        writeText(xml, QStringLiteral("AudiometerLastCalibration"), test.calibration);
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

} // namespace

// Every version other than V500 gives the 502 namespace.
QString AudiogramXmlNamespace(AudiogramXmlVersion version) {
    return version == AudiogramXmlVersion::V500 ? kNamespace500 : kNamespace502;
}

// Builds "Surname Given (born ISO-date)", leaving out the missing parts; the result is empty when
// the record has no name and no date.
QString ExchangePatient::displayName() const {
    QString name = surname.trimmed();
    if (!givenName.trimmed().isEmpty())
        name += (name.isEmpty() ? QString() : QStringLiteral(" ")) + givenName.trimmed();
    if (birth.isValid())
        name += QStringLiteral(" (born %1)").arg(birth.toString(Qt::ISODate));
    return name;
}

// A parse failure returns with ok false and the parser's message. A measurement root gives one
// record with an empty patient and no test date. A Patient element anywhere, or a known export
// root name, is read as a patient export.
AudiogramXmlRead ReadAudiogramXml(const QByteArray& data) {
    AudiogramXmlRead result;
    XmlElementTree tree;
    if (!tree.parse(data, result.message))
        return result;
    const QString& rootName = tree.at(tree.root()).name;
    if (rootName == kMeasurementRoot) {
        ExchangeRecord record;
        readMeasurement(tree, tree.root(), record.patient, {}, result, record);
        result.patients.push_back(std::move(record));
    } else if (tree.firstDescendant(tree.root(), u"Patient") >= 0 || rootName == u"Patients" ||
               rootName == u"NOAH_Patients_Export") {
        result.patientExport = true;
        readPatientExport(tree, result);
    } else {
        result.message = QStringLiteral("the root element <%1> is neither an audiogram "
                                        "measurement (%2) nor a patient export (Patients)")
                             .arg(rootName, kMeasurementRoot);
        return result;
    }
    result.ok = true;
    return result;
}

// Errors from reading the file are returned as they are; parse and shape errors get the path in
// front.
AudiogramXmlRead ReadAudiogramXmlFile(const QString& path) {
    AudiogramXmlRead result;
    QByteArray data;
    if (!ReadAudiogramExportBytes(path, kMaxFileSize, data, result.message))
        return result;
    result = ReadAudiogramXml(data);
    if (!result.ok)
        result.message = path + QStringLiteral(": ") + result.message;
    return result;
}

// Always writes a Patients root, even for a single test. A patient without tests gets no Actions
// element, each test sits in Action and PublicData under its date, and Gender is written only for
// M or F.
QByteArray WriteAudiogramXml(const std::vector<ExchangeRecord>& records,
                             const AudiogramXmlWriteOptions& options) {
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("Patients"));
    for (const ExchangeRecord& record : records) {
        const ExchangePatient& p = record.patient;
        xml.writeStartElement(QStringLiteral("Patient"));
        writeText(xml, QStringLiteral("FirstName"), p.givenName);
        writeText(xml, QStringLiteral("LastName"), p.surname);
        if (p.sex == u"M" || p.sex == u"F")
            xml.writeTextElement(QStringLiteral("Gender"),
                                 p.sex == u"M" ? QStringLiteral("Male") : QStringLiteral("Female"));
        if (p.birth.isValid())
            xml.writeTextElement(QStringLiteral("DateOfBirth"), p.birth.toString(Qt::ISODate));
        if (!record.tests.empty()) {
            xml.writeStartElement(QStringLiteral("Actions"));
            for (const ExchangeTest& test : record.tests) {
                xml.writeStartElement(QStringLiteral("Action"));
                if (test.date.isValid())
                    xml.writeTextElement(QStringLiteral("ActionDate"),
                                         test.date.toString(Qt::ISODate));
                xml.writeTextElement(QStringLiteral("TypeOfData"), QStringLiteral("Audiogram"));
                xml.writeStartElement(QStringLiteral("PublicData"));
                writeMeasurement(xml, test, options);
                xml.writeEndElement();
                xml.writeEndElement();
            }
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

} // namespace zentora
