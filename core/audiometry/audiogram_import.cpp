/*
 * Reads an audiogram export into a ThresholdSet. The file's bytes are size-checked and read, then
 * its extension chooses the XML or the Medrx text reader. XML is parsed into an element tree: the
 * root's name selects the measurement-standard reader (ReadAudiogramXml); otherwise an "Action"
 * child selects the Aurical layout and anything else the Affinity layout. The audiometer layouts
 * and Medrx write their points through a Writer into a scratch set. finish copies that set to the
 * caller's set only when the result is ok, so a failed import leaves the caller's thresholds
 * cleared.
 */
#include "core/audiometry/audiogram_import.h"
#include "core/audiometry/xml_element_tree.h"
#include "core/exchange/audiogram_xml.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include <array>
#include <limits>
#include <optional>
#include <vector>

namespace zentora {

namespace {

// Exports with embedded pictures reach a few hundred kilobytes; far larger is not an audiogram.
constexpr qint64 kMaxFileSize = 32 * 1024 * 1024;

// A slot index is the ear's first slot plus the frequency's position, so the right ear starts one
// ear's worth of slots after the left.
constexpr int kSlotsPerEar = kEarFrequencyCount;

// Where a curve's points go: the air or the bone threshold array, and the ear's first slot in it.
struct Target {
    bool air;
    int firstSlot; // 0 for the left ear, 11 for the right
};

// Codes are compared case-sensitively after trimming. Any code other than these four gives
// nullopt, and the caller then skips the whole curve.
std::optional<Target> targetForSignalOutput(const QString& code) {
    const QString c = code.trimmed();
    if (c == u"so_ACL")
        return Target{true, 0};
    if (c == u"so_ACR")
        return Target{true, kSlotsPerEar};
    if (c == u"so_BCL")
        return Target{false, 0};
    if (c == u"so_BCR")
        return Target{false, kSlotsPerEar};
    return std::nullopt;
}

// Whole numbers; a decimal fraction (point or comma) is cut off, as some exports write "15.0".
// Anything else counts 0.
int readInteger(const QString& text) {
    // Matches the whole trimmed text as an optional sign and digits, then an optional point or
    // comma with any digits. "15.0" gives 15, "-5," gives -5, and "1e3" or "" gives 0. A digit run
    // too long for qlonglong fails toLongLong and also gives 0; values outside int are clamped.
    static const QRegularExpression number(QStringLiteral(R"(^([+-]?\d+)(?:[.,]\d*)?$)"));
    const auto match = number.match(text.trimmed());
    if (!match.hasMatch())
        return 0;
    bool ok = false;
    const qlonglong value = match.captured(1).toLongLong(&ok);
    if (!ok)
        return 0;
    return int(std::clamp<qlonglong>(value, std::numeric_limits<int>::min(),
                                     std::numeric_limits<int>::max()));
}

// A slot holds exactly three characters: a level that does not fit would shift every
// following slot of the stored field, so it is taken as no result.
QString levelText(int level) {
    // 5 gives "  5", -10 gives "-10" and 120 gives "120". 1000 or -100 need four characters and
    // become "---".
    const QString text = QString::number(level).rightJustified(3, u' ');
    return text.size() == 3 ? text : QStringLiteral("---");
}

// Every point passes through here: it maps the frequency to a slot, writes the level and counts
// the write.
class Writer {
public:
    explicit Writer(ThresholdSet& set) : set_(set) {}

    void write(const Target& target, int hz, const QString& text, bool masked) {
        // A frequency that is not one of the ear's frequencies is dropped without being counted.
        const int position = frequencyIndexOfHz(hz);
        if (position < 0)
            return;
        const int slot = target.firstSlot + position;
        if (target.air) {
            set_.air[slot] = text;
            // The mask mark is only ever set, so a later unmasked point for the same slot keeps an
            // earlier mark.
            if (masked)
                set_.airMask[slot] = kMasked;
        } else {
            set_.bone[slot] = text;
            if (masked)
                set_.boneMask[slot] = kMasked;
        }
        ++points_;
    }
    int points() const { return points_; }

private:
    ThresholdSet& set_;
    int points_ = 0;
};

// The curve's first MeasCond descendant decides the target; a curve without one gives nullopt.
std::optional<Target> curveTarget(const XmlElementTree& tree, int curve) {
    const int measCond = tree.firstDescendant(curve, u"MeasCond");
    if (measCond < 0)
        return std::nullopt;
    return targetForSignalOutput(tree.attribute(measCond, u"SignalOutput1"));
}

// Older exports may carry several actions; the first that holds a tone audiogram counts.
int findToneThrAudiogram(const XmlElementTree& tree) {
    // The nested loops return the first ToneTHRAudiogram in document order along this exact path;
    // any other nesting gives -1.
    for (int action : tree.children(tree.root(), u"Action"))
        for (int pub : tree.children(action, u"Public"))
            for (int session : tree.children(pub, u"TAudioSession"))
                for (int audiogram : tree.children(session, u"ToneTHRAudiogram"))
                    return audiogram;
    return -1;
}

// Curves without a recognised SignalOutput1 or without a Curve descendant are skipped. Points
// without a positive Freq1 are skipped and not counted.
void importAurical(const XmlElementTree& tree, Writer& writer, AudiogramImportResult& result) {
    const int audiogram = findToneThrAudiogram(tree);
    if (audiogram < 0) {
        result.message = QStringLiteral(
            "no Action/Public/TAudioSession/ToneTHRAudiogram element: nothing imported");
        return;
    }
    for (int curve : tree.children(audiogram, u"TToneTHRAudiogram")) {
        const auto target = curveTarget(tree, curve);
        const int points = tree.firstDescendant(curve, u"Curve");
        if (!target || points < 0)
            continue;
        for (int point : tree.children(points, u"TTonePoint")) {
            const int hz = readInteger(tree.attribute(point, u"Freq1"));
            if (hz <= 0)
                continue;
            // The level is a tenth of Intensity1, truncated toward zero: 355 gives 35 and -100
            // gives -10.
            const int level = readInteger(tree.attribute(point, u"Intensity1")) / 10;
            const bool masked = readInteger(tree.attribute(point, u"Freq2")) > 0;
            writer.write(*target, hz, levelText(level), masked);
        }
    }
}

// Intensity and IntensityMask are read only once some point of the curve has given a positive
// frequency. An Intensity that comes before the first Frequency is therefore ignored. If point 1
// has Frequency 500 and Intensity 30, and point 2 has only Frequency 1000, then 1000 Hz is written
// at 30 dB.
void importAffinityCurve(const XmlElementTree& tree, int points, const Target& target,
                         Writer& writer) {
    // Values missing from a point carry over from the previous point of the curve.
    int hz = 0;
    int level = 0;
    int maskLevel = 0;
    for (int point : tree.children(points, u"Point")) {
        for (int child : tree.at(point).children) {
            const XmlElement& item = tree.at(child);
            if (item.name == u"Frequency")
                hz = readInteger(item.text);
            else if (item.name == u"Intensity" && hz > 0)
                level = readInteger(item.text);
            else if (item.name == u"IntensityMask" && hz > 0)
                maskLevel = readInteger(item.text);
        }
        if (hz > 0)
            writer.write(target, hz, levelText(level), maskLevel > 0);
    }
}

// Every child of ToneAudiogram is treated as a curve, whatever its name. When ToneAudiogram is
// missing, ok stays true and the message explains, so finish keeps this message.
void importAffinity(const XmlElementTree& tree, Writer& writer, AudiogramImportResult& result) {
    const int audiogram = tree.firstChild(tree.root(), u"ToneAudiogram");
    if (audiogram < 0) {
        result.message = QStringLiteral("the root element <%1> has neither an Action nor a "
                                        "ToneAudiogram child: nothing imported")
                             .arg(tree.at(tree.root()).name);
        return;
    }
    for (int curve : tree.at(audiogram).children) {
        const auto target = curveTarget(tree, curve);
        const int points = tree.firstDescendant(curve, u"Curve");
        if (target && points >= 0)
            importAffinityCurve(tree, points, *target, writer);
    }
}

// Some exports put blank lines before the XML declaration, which the XML reader refuses.
QByteArray withoutLeadingBlanks(const QByteArray& data) {
    // Keeps a leading UTF-8 byte-order mark, then drops the spaces, tabs, CRs and LFs right after
    // it. The data is returned unchanged when there is nothing to drop.
    const QByteArray bom("\xEF\xBB\xBF");
    const qsizetype start = data.startsWith(bom) ? bom.size() : 0;
    qsizetype i = start;
    while (i < data.size() &&
           (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n'))
        ++i;
    return i == start ? data : data.left(start) + data.mid(i);
}

// A UTF-16 byte-order mark selects little- or big-endian UTF-16 without its two bytes. Otherwise
// the text is read as UTF-8 with an optional mark; any invalid UTF-8 makes the whole body read as
// Latin-1.
QString decodeText(const QByteArray& data) {
    if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF")) {
        auto decoder = QStringDecoder(data.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE
                                                                  : QStringDecoder::Utf16BE);
        return decoder.decode(data.mid(2));
    }
    const QByteArray body = data.startsWith("\xEF\xBB\xBF") ? data.mid(3) : data;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(body);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(body);
}

QStringList textLines(const QString& text) {
    QString unified = text;
    // CRLF must be replaced before lone CRs. The other order would turn each CRLF into two breaks,
    // and the extra empty line would end the current Medrx section.
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    unified.replace(u'\r', u'\n');
    return unified.split(u'\n');
}

enum class MedrxSection { None, AirRight, AirLeft, BoneRight, BoneLeft };

// Matching is by case-sensitive substring, with "Air Conduction" and "Bone conduction" capitalised
// as written. A line naming both ears counts as the right ear.
MedrxSection sectionOfHeading(const QString& line) {
    const bool right = line.contains(u"Right Ear");
    const bool left = line.contains(u"Left Ear");
    if (line.contains(u"Air Conduction")) {
        if (right)
            return MedrxSection::AirRight;
        if (left)
            return MedrxSection::AirLeft;
    }
    if (line.contains(u"Bone conduction")) {
        if (right)
            return MedrxSection::BoneRight;
        if (left)
            return MedrxSection::BoneLeft;
    }
    return MedrxSection::None;
}

Target targetOfSection(MedrxSection section) {
    switch (section) {
    case MedrxSection::AirRight:
        return {true, kSlotsPerEar};
    case MedrxSection::AirLeft:
        return {true, 0};
    case MedrxSection::BoneRight:
        return {false, kSlotsPerEar};
    // Covers BoneLeft; None never reaches here because data lines are imported only inside a
    // section.
    default:
        return {false, 0};
    }
}

void importMedrxDataLine(const QString& line, MedrxSection section, Writer& writer) {
    // A position here indexes kFrequencyHz, so this list must keep that array's order. Each label
    // is exactly four characters and is compared with a line's first four, so " 125" matches but
    // "125 " does not.
    static const QStringList frequencies = {
        QStringLiteral(" 125"), QStringLiteral(" 250"), QStringLiteral(" 500"),
        QStringLiteral(" 750"), QStringLiteral("1000"), QStringLiteral("1500"),
        QStringLiteral("2000"), QStringLiteral("3000"), QStringLiteral("4000"),
        QStringLiteral("6000"), QStringLiteral("8000")};
    const int position = int(frequencies.indexOf(line.left(4)));
    if (position < 0)
        return;
    // Characters 7 to 9, untrimmed, padded on the left when the line ends earlier.
    const QString level = line.mid(6, 3).rightJustified(3, u' ');
    writer.write(targetOfSection(section), kFrequencyHz[position], level, false);
}

// Only these three root names are recognised, compared case-sensitively.
bool isMeasurementStandard(const XmlElementTree& tree) {
    const QString& root = tree.at(tree.root()).name;
    return root == u"HIMSAAudiometricStandard" || root == u"Patients" ||
           root == u"NOAH_Patients_Export";
}

// The first audiogram of the file; what else it holds is said in the message.
void importStandard(const QByteArray& data, ThresholdSet& imported, AudiogramImportResult& result) {
    const AudiogramXmlRead read = ReadAudiogramXml(data);
    result.ok = read.ok;
    result.message = read.message;
    if (!read.ok)
        return;
    QStringList notes = read.notes;
    int audiograms = 0;
    for (const ExchangeRecord& record : read.patients) {
        for (const ExchangeTest& test : record.tests) {
            if (audiograms++ == 0)
                imported = test.thresholds;
        }
    }
    if (audiograms > 1)
        notes.prepend(
            QStringLiteral("the file holds %1 audiograms: the first was imported").arg(audiograms));
    for (Conduction conduction : {Conduction::Air, Conduction::Bone})
        for (const QString& slot : imported.thresholds(conduction))
            result.points += isNoResult(slot) ? 0 : 1;
    result.message = notes.join(QStringLiteral("; "));
}

// A layout's own message is kept: the generic "nothing imported" is set only when ok, no point was
// written and no other message exists.
AudiogramImportResult finish(AudiogramImportResult result, const ThresholdSet& imported,
                             ThresholdSet& thresholds) {
    if (result.ok)
        thresholds = imported;
    if (result.ok && result.points == 0 && result.message.isEmpty())
        result.message = QStringLiteral("no thresholds at 125 to 8000 Hz found: nothing imported");
    return result;
}

} // namespace

QString AudiogramImportFilter() {
    return QStringLiteral("Audiogram files |*.xml;*.txt");
}

QString AudiogramFileLayoutName(AudiogramFileLayout layout) {
    switch (layout) {
    case AudiogramFileLayout::Aurical:
        return QStringLiteral("Aurical");
    case AudiogramFileLayout::Affinity:
        return QStringLiteral("Affinity");
    case AudiogramFileLayout::Medrx:
        return QStringLiteral("Medrx");
    case AudiogramFileLayout::MeasurementStandard:
        return QStringLiteral("audiogram standard");
    case AudiogramFileLayout::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

// A parse failure returns ok false with the parser's message, and thresholds stay cleared. For the
// measurement standard the stripped bytes are handed to ReadAudiogramXml, which reads them afresh.
AudiogramImportResult ImportAudiogramXml(const QByteArray& data, ThresholdSet& thresholds) {
    thresholds = ThresholdSet();
    ThresholdSet imported;
    Writer writer(imported);
    AudiogramImportResult result;
    XmlElementTree tree;
    if (!tree.parse(withoutLeadingBlanks(data), result.message))
        return result;
    if (isMeasurementStandard(tree)) {
        result.layout = AudiogramFileLayout::MeasurementStandard;
        importStandard(withoutLeadingBlanks(data), imported, result);
        return finish(result, imported, thresholds);
    }
    // The file is well formed, so the layout readers' messages explain an empty result but never
    // make it fail.
    result.ok = true;
    if (tree.firstChild(tree.root(), u"Action") >= 0) {
        result.layout = AudiogramFileLayout::Aurical;
        importAurical(tree, writer, result);
    } else {
        result.layout = AudiogramFileLayout::Affinity;
        importAffinity(tree, writer, result);
    }
    result.points = writer.points();
    return finish(result, imported, thresholds);
}

// ok is true even for a wrong first line, and then the message explains. After the first line, a
// heading opens a section and a blank line ends it. Other lines are imported only inside a
// section, and lines whose first four characters are not a frequency label are skipped.
AudiogramImportResult ImportMedrxText(const QByteArray& data, ThresholdSet& thresholds) {
    thresholds = ThresholdSet();
    ThresholdSet imported;
    Writer writer(imported);
    AudiogramImportResult result;
    result.ok = true;
    result.layout = AudiogramFileLayout::Medrx;
    const QStringList lines = textLines(decodeText(data));
    if (lines.isEmpty() || !lines.first().contains(u"Audiometry [Audiogram]")) {
        result.message = QStringLiteral(
            "the first line does not contain \"Audiometry [Audiogram]\": nothing imported");
        return finish(result, imported, thresholds);
    }
    MedrxSection section = MedrxSection::None;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (const MedrxSection heading = sectionOfHeading(line); heading != MedrxSection::None)
            section = heading;
        else if (line.trimmed().isEmpty())
            section = MedrxSection::None;
        else if (section != MedrxSection::None)
            importMedrxDataLine(line, section, writer);
    }
    result.points = writer.points();
    return finish(result, imported, thresholds);
}

bool ReadAudiogramExportBytes(const QString& path, qint64 maxSize, QByteArray& data,
                              QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot open %1: %2").arg(path, file.errorString());
        return false;
    }
    // The size is checked before reading; a file of exactly maxSize bytes is accepted. data is
    // left untouched on any failure before readAll.
    if (file.size() > maxSize) {
        error = QStringLiteral("%1 is too large to be an audiogram export").arg(path);
        return false;
    }
    data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

// A read failure returns ok false with the read error as the message.
AudiogramImportResult ImportAudiogramFile(const QString& path, ThresholdSet& thresholds) {
    thresholds = ThresholdSet();
    AudiogramImportResult result;
    QByteArray data;
    if (!ReadAudiogramExportBytes(path, kMaxFileSize, data, result.message))
        return result;
    // The extension decides, exactly as written: ".XML" is not XML.
    if (QFileInfo(path).fileName().endsWith(u".xml"))
        return ImportAudiogramXml(data, thresholds);
    return ImportMedrxText(data, thresholds);
}

} // namespace zentora
