/*
 * Reads RTF into a QTextDocument, and loads anything that does not start with "{\rtf" as plain
 * text instead. Reader walks the bytes once. Braces push and pop a stack of GroupState copies, so
 * formatting set inside a group ends with that group. Control words change that state, switch the
 * group's destination, or add text. Destinations route text to the font table, the colour table,
 * list definitions and numbering text instead of the document. Document text is gathered into runs
 * of equal character properties, and finishParagraph writes them as one block at each paragraph
 * end, joining list paragraphs to a QTextList.
 */
#include "core/richtext/rtf_reader.h"

#include "core/richtext/code_page.h"

#include <QColor>
#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zentora {

namespace {

// Limits that keep hostile input cheap: deeper groups are read as skipped, larger numbers
// are cut to what a real document could hold.
constexpr std::size_t kMaxDepth = 256;
// Parameter digits accumulate capped at this value, so a long digit string cannot overflow. For
// example, "\fs99999999999" reads as 1e9, and the font size then cuts it further to
// kMaxHalfPoints.
constexpr int kMaxParameter = 1'000'000'000;
// 22 inches at 1440 twips per inch is 31680.
constexpr int kMaxTwips = 31680; // 22 inches
// 3276 half-points is a 1638-point font.
constexpr int kMaxHalfPoints = 3276;
constexpr int kMaxTabs = 64;
constexpr int kMaxTableEntries = 4096;
constexpr int kMaxListLevels = 9;
constexpr int kMaxUnicodeSkip = 16;
// A longer name is read as no name, so it looks up as Unknown.
constexpr int kMaxWordLength = 32;
// At 1440 twips per inch this is 96 pixels per inch, so 720 twips become 48 pixels.
constexpr qreal kTwipsPerPixel = 15.0;

// Where the text and words of the current group go. Each group inherits its parent's destination
// and can switch it with a destination word.
enum class Destination {
    Text,
    Skip,
    FontTable,
    ColorTable,
    Numbering,
    NumberingBefore,
    NumberingAfter,
    ListTable,
    List,
    ListLevel,
    LevelText,
    ListOverrideTable,
    ListOverride,
};

enum class ListKind {
    None,
    Disc,
    Circle,
    Square,
    Decimal,
    LowerAlpha,
    UpperAlpha,
    LowerRoman,
    UpperRoman
};

// A list marker: its shape or numbering style, and the text around the number. hasSuffix tells "no
// suffix given" apart from a given empty one. Equality decides whether a paragraph continues the
// previous QTextList.
struct ListProps {
    ListKind kind = ListKind::None;
    QString prefix;
    QString suffix;
    bool hasSuffix = false;
    bool operator==(const ListProps&) const = default;
};

// Indents, spacing and tab positions are kept in twips until blockFormat converts them.
// listOverride and listLevel hold the \ls and \ilvl values that effectiveList resolves through the
// list tables.
struct ParagraphProps {
    Qt::Alignment alignment = Qt::AlignLeft;
    int leftIndent = 0;
    int rightIndent = 0;
    int firstIndent = 0;
    int spaceBefore = 0;
    int spaceAfter = 0;
    int lineSpacing = 0;
    bool lineMultiple = false;
    QList<QTextOption::Tab> tabs;
    QTextOption::TabType nextTabType = QTextOption::LeftTab;
    ListProps list;
    int listOverride = 0;
    int listLevel = 0;
};

enum class Vertical { Normal, Super, Sub };

// halfPoints 24 is the default 12 points. color and background index the colour table, where 0
// leaves the default colour. Equal properties let appendDocumentText extend the current run.
struct CharProps {
    int font = -1; // -1: the document's default font
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool hidden = false;
    int color = 0;
    int background = 0;
    Vertical vertical = Vertical::Normal;
    bool operator==(const CharProps&) const = default;
};

struct GroupState {
    Destination destination = Destination::Text;
    CharProps chars;
    ParagraphProps paragraph;
    int unicodeSkip = 1;
};

// A codePage of 0 means the document's code page applies.
struct FontEntry {
    QString name;
    int codePage = 0;
};

// Text of one character format, held until the paragraph ends.
struct Run {
    QString text;
    CharProps chars;
};

// The control words the reader acts on. Several RTF names can share one value, such as every
// underline style.
enum class Word {
    Unknown,
    // destinations
    FontTable,
    ColorTable,
    SkippedDestination,
    FieldResult,
    Numbering,
    NumberingBefore,
    NumberingAfter,
    ListTable,
    List,
    ListLevel,
    LevelText,
    ListOverrideTable,
    ListOverride,
    // document
    DefaultFont,
    AnsiCodePage,
    Ansi,
    Mac,
    Pc,
    Pca,
    Binary,
    UnicodeSkip,
    Unicode,
    // characters
    Par,
    Cell,
    Line,
    Tab,
    EmDash,
    EnDash,
    Bullet,
    LeftQuote,
    RightQuote,
    LeftDoubleQuote,
    RightDoubleQuote,
    EmSpace,
    EnSpace,
    QuarterEmSpace,
    ZeroWidthJoiner,
    ZeroWidthNonJoiner,
    // paragraph
    Pard,
    AlignLeft,
    AlignCenter,
    AlignRight,
    AlignJustify,
    LeftIndent,
    RightIndent,
    FirstIndent,
    SpaceBefore,
    SpaceAfter,
    LineSpacing,
    LineMultiple,
    TabStop,
    BarTab,
    TabRight,
    TabCenter,
    TabDecimal,
    ListOverrideIndex,
    ListLevelIndex,
    // character
    Plain,
    Font,
    FontSize,
    Bold,
    Italic,
    Underline,
    UnderlineNone,
    Strike,
    Color,
    Background,
    Super,
    Sub,
    NoSuperSub,
    Hidden,
    // font table
    Charset,
    CodePage,
    // numbering
    NumberingBullet,
    NumberingBody,
    NumberingContinue,
    NumberingDecimal,
    NumberingUpperLetter,
    NumberingLowerLetter,
    NumberingUpperRoman,
    NumberingLowerRoman,
    // list table
    ListId,
    LevelFormat,
    // colour table
    Red,
    Green,
    Blue,
};

// Maps a control word name to its Word. Unknown names give Word::Unknown, which every switch below
// ignores unless the word is starred. The static map's keys point at string literals, so they
// outlive every lookup.
Word lookupWord(std::string_view name) {
    static const std::unordered_map<std::string_view, Word> words = {
        {"fonttbl", Word::FontTable},
        {"colortbl", Word::ColorTable},
        {"stylesheet", Word::SkippedDestination},
        {"info", Word::SkippedDestination},
        {"pict", Word::SkippedDestination},
        {"object", Word::SkippedDestination},
        {"objdata", Word::SkippedDestination},
        {"header", Word::SkippedDestination},
        {"headerl", Word::SkippedDestination},
        {"headerr", Word::SkippedDestination},
        {"headerf", Word::SkippedDestination},
        {"footer", Word::SkippedDestination},
        {"footerl", Word::SkippedDestination},
        {"footerr", Word::SkippedDestination},
        {"footerf", Word::SkippedDestination},
        {"footnote", Word::SkippedDestination},
        {"ftnsep", Word::SkippedDestination},
        {"ftnsepc", Word::SkippedDestination},
        {"ftncn", Word::SkippedDestination},
        {"aftnsep", Word::SkippedDestination},
        {"aftnsepc", Word::SkippedDestination},
        {"aftncn", Word::SkippedDestination},
        {"fldinst", Word::SkippedDestination},
        {"xe", Word::SkippedDestination},
        {"tc", Word::SkippedDestination},
        {"txe", Word::SkippedDestination},
        {"rxe", Word::SkippedDestination},
        {"pntext", Word::SkippedDestination},
        {"listtext", Word::SkippedDestination},
        {"nonshppict", Word::SkippedDestination},
        {"shp", Word::SkippedDestination},
        {"shpinst", Word::SkippedDestination},
        {"shprslt", Word::SkippedDestination},
        {"filetbl", Word::SkippedDestination},
        {"revtbl", Word::SkippedDestination},
        {"template", Word::SkippedDestination},
        {"comment", Word::SkippedDestination},
        {"annotation", Word::SkippedDestination},
        {"atnid", Word::SkippedDestination},
        {"atnauthor", Word::SkippedDestination},
        {"private", Word::SkippedDestination},
        {"background", Word::SkippedDestination},
        {"listname", Word::SkippedDestination},
        {"levelnumbers", Word::SkippedDestination},
        {"fldrslt", Word::FieldResult},
        {"pn", Word::Numbering},
        {"pntxtb", Word::NumberingBefore},
        {"pntxta", Word::NumberingAfter},
        {"listtable", Word::ListTable},
        {"list", Word::List},
        {"listlevel", Word::ListLevel},
        {"leveltext", Word::LevelText},
        {"listoverridetable", Word::ListOverrideTable},
        {"listoverride", Word::ListOverride},
        {"deff", Word::DefaultFont},
        {"ansicpg", Word::AnsiCodePage},
        {"ansi", Word::Ansi},
        {"mac", Word::Mac},
        {"pc", Word::Pc},
        {"pca", Word::Pca},
        {"bin", Word::Binary},
        {"uc", Word::UnicodeSkip},
        {"u", Word::Unicode},
        {"par", Word::Par},
        {"sect", Word::Par},
        {"page", Word::Par},
        {"cell", Word::Cell},
        {"nestcell", Word::Cell},
        {"line", Word::Line},
        {"tab", Word::Tab},
        {"emdash", Word::EmDash},
        {"endash", Word::EnDash},
        {"bullet", Word::Bullet},
        {"lquote", Word::LeftQuote},
        {"rquote", Word::RightQuote},
        {"ldblquote", Word::LeftDoubleQuote},
        {"rdblquote", Word::RightDoubleQuote},
        {"emspace", Word::EmSpace},
        {"enspace", Word::EnSpace},
        {"qmspace", Word::QuarterEmSpace},
        {"zwj", Word::ZeroWidthJoiner},
        {"zwnj", Word::ZeroWidthNonJoiner},
        {"pard", Word::Pard},
        {"ql", Word::AlignLeft},
        {"qc", Word::AlignCenter},
        {"qr", Word::AlignRight},
        {"qj", Word::AlignJustify},
        {"qd", Word::AlignJustify},
        {"li", Word::LeftIndent},
        {"lin", Word::LeftIndent},
        {"ri", Word::RightIndent},
        {"rin", Word::RightIndent},
        {"fi", Word::FirstIndent},
        {"sb", Word::SpaceBefore},
        {"sa", Word::SpaceAfter},
        {"sl", Word::LineSpacing},
        {"slmult", Word::LineMultiple},
        {"tx", Word::TabStop},
        {"tb", Word::BarTab},
        {"tqr", Word::TabRight},
        {"tqc", Word::TabCenter},
        {"tqdec", Word::TabDecimal},
        {"ls", Word::ListOverrideIndex},
        {"ilvl", Word::ListLevelIndex},
        {"plain", Word::Plain},
        {"f", Word::Font},
        {"fs", Word::FontSize},
        {"b", Word::Bold},
        {"i", Word::Italic},
        {"ul", Word::Underline},
        {"uld", Word::Underline},
        {"uldash", Word::Underline},
        {"uldashd", Word::Underline},
        {"uldashdd", Word::Underline},
        {"uldb", Word::Underline},
        {"ulhwave", Word::Underline},
        {"ulldash", Word::Underline},
        {"ulth", Word::Underline},
        {"ulthd", Word::Underline},
        {"ulthdash", Word::Underline},
        {"ulthdashd", Word::Underline},
        {"ulthdashdd", Word::Underline},
        {"ulthldash", Word::Underline},
        {"ululdbwave", Word::Underline},
        {"ulw", Word::Underline},
        {"ulwave", Word::Underline},
        {"ulnone", Word::UnderlineNone},
        {"strike", Word::Strike},
        {"striked", Word::Strike},
        {"cf", Word::Color},
        {"highlight", Word::Background},
        {"cb", Word::Background},
        {"chcbpat", Word::Background},
        {"super", Word::Super},
        {"sub", Word::Sub},
        {"nosupersub", Word::NoSuperSub},
        {"v", Word::Hidden},
        {"fcharset", Word::Charset},
        {"cpg", Word::CodePage},
        {"pnlvlblt", Word::NumberingBullet},
        {"pnlvlbody", Word::NumberingBody},
        {"pnlvlcont", Word::NumberingContinue},
        {"pndec", Word::NumberingDecimal},
        {"pnucltr", Word::NumberingUpperLetter},
        {"pnlcltr", Word::NumberingLowerLetter},
        {"pnucrm", Word::NumberingUpperRoman},
        {"pnlcrm", Word::NumberingLowerRoman},
        {"listid", Word::ListId},
        {"levelnfc", Word::LevelFormat},
        {"levelnfcn", Word::LevelFormat},
        {"red", Word::Red},
        {"green", Word::Green},
        {"blue", Word::Blue},
    };
    const auto it = words.find(name);
    return it == words.end() ? Word::Unknown : it->second;
}

// These words switch the group's destination rather than its formatting. controlWord handles them
// before anything else, starred or not.
bool isDestinationWord(Word word) {
    switch (word) {
    case Word::FontTable:
    case Word::ColorTable:
    case Word::SkippedDestination:
    case Word::FieldResult:
    case Word::Numbering:
    case Word::NumberingBefore:
    case Word::NumberingAfter:
    case Word::ListTable:
    case Word::List:
    case Word::ListLevel:
    case Word::LevelText:
    case Word::ListOverrideTable:
    case Word::ListOverride:
        return true;
    default:
        return false;
    }
}

// Returns 0 for a word that is not a character, and controlWord tests the result as a flag.
char16_t specialCharacter(Word word) {
    switch (word) {
    case Word::EmDash:
        return 0x2014;
    case Word::EnDash:
        return 0x2013;
    case Word::Bullet:
        return 0x2022;
    case Word::LeftQuote:
        return 0x2018;
    case Word::RightQuote:
        return 0x2019;
    case Word::LeftDoubleQuote:
        return 0x201C;
    case Word::RightDoubleQuote:
        return 0x201D;
    case Word::EmSpace:
        return 0x2003;
    case Word::EnSpace:
        return 0x2002;
    case Word::QuarterEmSpace:
        return 0x2005;
    case Word::ZeroWidthJoiner:
        return 0x200D;
    case Word::ZeroWidthNonJoiner:
        return 0x200C;
    default:
        return 0;
    }
}

// Keeps twips values within ±31680 so later arithmetic stays small.
int clampTwips(int value) {
    return std::clamp(value, -kMaxTwips, kMaxTwips);
}

qreal pixels(int twips) {
    return twips / kTwipsPerPixel;
}

// Characters that would change the document's structure if inserted as text.
bool isStructuralCharacter(char16_t c) {
    if (c < 0x20)
        return c != u'\t';
    return c == 0x2029 || c == 0xFDD0 || c == 0xFDD1 || c == 0xFFFC || c == 0xFFFE || c == 0xFFFF;
}

// None and Disc both give ListDisc, but finishParagraph never attaches a paragraph whose kind is
// None.
QTextListFormat::Style listStyle(ListKind kind) {
    switch (kind) {
    case ListKind::Circle:
        return QTextListFormat::ListCircle;
    case ListKind::Square:
        return QTextListFormat::ListSquare;
    case ListKind::Decimal:
        return QTextListFormat::ListDecimal;
    case ListKind::LowerAlpha:
        return QTextListFormat::ListLowerAlpha;
    case ListKind::UpperAlpha:
        return QTextListFormat::ListUpperAlpha;
    case ListKind::LowerRoman:
        return QTextListFormat::ListLowerRoman;
    case ListKind::UpperRoman:
        return QTextListFormat::ListUpperRoman;
    default:
        return QTextListFormat::ListDisc;
    }
}

bool isBullet(ListKind kind) {
    return kind == ListKind::Disc || kind == ListKind::Circle || kind == ListKind::Square;
}

// The bullet shape from the character a writer chose for it.
ListKind bulletKindFromText(const QString& text) {
    const QString t = text.trimmed();
    if (t == u"o")
        return ListKind::Circle;
    // A one-character bullet picks the square shape when it is one of the listed characters, and
    // anything else reads as a disc.
    if (t.size() == 1) {
        const char16_t c = t.at(0).unicode();
        if (c == 0x00A7 || c == 0xF0A7 || c == 0x25AA || c == 0x25A0 || c == 0xF06E)
            return ListKind::Square;
    }
    return ListKind::Disc;
}

// Follows the switch's table. Any number not listed reads as decimal, and 255 gives a level with
// no marker.
ListKind kindFromLevelFormat(int nfc) {
    switch (nfc) {
    case 1:
        return ListKind::UpperRoman;
    case 2:
        return ListKind::LowerRoman;
    case 3:
        return ListKind::UpperAlpha;
    case 4:
        return ListKind::LowerAlpha;
    case 23:
        return ListKind::Disc;
    case 255:
        return ListKind::None;
    default:
        return ListKind::Decimal;
    }
}

// A list level's text holds its length, literal text and placeholders (codes 0..8) for
// the level numbers: "\'02\'00." is the number followed by a full stop.
ListProps listPropsFromLevel(int nfc, const QString& levelText) {
    ListProps props;
    props.kind = kindFromLevelFormat(nfc);
    QString text = levelText;
    // The level text destination ends with ';', which is not part of the marker.
    if (text.endsWith(u';'))
        text.chop(1);
    // The first character below 0x20 is the length. For "\'02\'00.": removing 0x02 leaves 0x00 and
    // '.', first = last = 0, so the prefix is "" and the suffix is ".".
    if (!text.isEmpty() && text.at(0).unicode() < 0x20)
        text.remove(0, 1); // the length
    // A bullet level's text is the bullet character itself, so the shape comes from it and no
    // prefix or suffix is kept.
    if (isBullet(props.kind)) {
        props.kind = bulletKindFromText(text);
        return props;
    }
    qsizetype first = -1;
    qsizetype last = -1;
    // Codes below 9 are level placeholders. Only text before the first placeholder and after the
    // last one is kept, so text between placeholders is dropped.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).unicode() < 9) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    // With no placeholder, hasSuffix stays false and the number prints with an empty suffix.
    if (first >= 0) {
        props.prefix = text.left(first);
        props.suffix = text.mid(last + 1);
        props.hasSuffix = true;
    }
    return props;
}

// Reads one input into one document through a cursor it owns. The stack starts with a root state
// and is never emptied, so state() always has a back element.
class Reader {
public:
    Reader(QByteArrayView input, QTextDocument* document)
        : in_(input), document_(document), cursor_(document) {}

    void run();

private:
    GroupState& state() { return stack_.back(); }
    // True inside groups past the depth limit or in a skipped destination. Text and most words are
    // then ignored, but \bin still consumes its bytes.
    bool skipping() const {
        return overflowDepth_ > 0 || stack_.back().destination == Destination::Skip;
    }

    void openGroup();
    void closeGroup();
    void groupClosed(const GroupState& closed, GroupState& parent);
    void controlSequence();
    void controlSymbol(char symbol);
    void controlWord(std::string_view name, bool hasParameter, int parameter);
    bool consumeUnicodeFallback();
    void destinationWord(Word word);
    void textByte(unsigned char byte);
    void appendText(const QString& text);
    void appendDocumentText(const QString& text);
    void paragraphWord(Word word, bool hasParameter, int parameter);
    void characterWord(Word word, bool hasParameter, int parameter);
    void numberingWord(Word word);
    void finishFontEntry();
    void finishParagraph();
    ListProps effectiveList(const ParagraphProps& paragraph) const;
    QTextBlockFormat blockFormat(const ParagraphProps& paragraph, bool inList) const;
    QTextCharFormat charFormat(const CharProps& chars) const;
    void attachToList(const ListProps& list);
    int currentCodePage() const;

    // A view only: the input must outlive run().
    QByteArrayView in_;
    qsizetype pos_ = 0;
    bool done_ = false;
    QTextDocument* document_;
    QTextCursor cursor_;
    // The root state stands for the level outside "{\rtf"; the document's own group is the first
    // pushed copy.
    std::vector<GroupState> stack_{GroupState{}};
    // Counts groups opened past kMaxDepth. They are not pushed, so their closing braces only count
    // down.
    int overflowDepth_ = 0;
    // Set by "\*" and applying only to the next control word. Braces, text and other symbols clear
    // it.
    bool starPending_ = false;
    int fallbackToSkip_ = 0;

    // Set by \ansicpg, \ansi, \mac, \pc and \pca. Used when the current font gives no code page.
    int documentCodePage_ = 1252;
    int defaultFont_ = 0;
    CodePageDecoder decoder_;
    // Fonts by number. fontIndex_ and fontPending_ are the entry being read, which is finished at
    // ';', at the next \f, or when the font table closes.
    QHash<int, FontEntry> fonts_;
    int fontIndex_ = 0;
    FontEntry fontPending_;
    bool hasFontPending_ = false;
    // An entry with no red, green or blue word is stored as an invalid QColor, which charFormat
    // ignores.
    std::vector<QColor> colors_;
    int red_ = 0, green_ = 0, blue_ = 0;
    bool colorSeen_ = false;

    // List id to its levels in order, so a level's index is its level number.
    QHash<int, QList<ListProps>> lists_;
    // \ls number to list id, from the override table.
    QHash<int, int> listOverrides_;
    // listLevels_ down to overrideIndex_ are the list, level or override currently being read;
    // groupClosed commits them.
    QList<ListProps> listLevels_;
    int listId_ = 0;
    int levelFormat_ = 0;
    QString levelText_;
    int overrideListId_ = 0;
    int overrideIndex_ = 0;

    std::vector<Run> runs_;
    // The cleared document already has one empty block. The first paragraph formats that block
    // instead of inserting a new one.
    bool firstBlockUsed_ = false;
    // The QTextList the previous paragraph joined. Consecutive paragraphs with equal ListProps
    // share it, so their numbering continues.
    QTextList* lastList_ = nullptr;
    ListProps lastListProps_;
};

// Raw CR and LF bytes are ignored. The loop stops once the outermost group closes, so bytes after
// it are never read.
void Reader::run() {
    while (!done_ && pos_ < in_.size()) {
        const char c = in_[pos_++];
        switch (c) {
        case '{':
            openGroup();
            break;
        case '}':
            closeGroup();
            break;
        case '\\':
            controlSequence();
            break;
        case '\r':
        case '\n':
            break;
        default:
            textByte(static_cast<unsigned char>(c));
            break;
        }
    }
    // Flushes a last paragraph that has text but no \par, as in "{\rtf1 Hello}". The second
    // condition also lets a document with no text still get its first block formatted.
    if (!runs_.empty() || !firstBlockUsed_)
        finishParagraph();
}

void Reader::openGroup() {
    fallbackToSkip_ = 0;
    starPending_ = false;
    // Past the depth limit, groups are only counted, and skipping() treats them as skipped.
    if (overflowDepth_ > 0 || stack_.size() >= kMaxDepth) {
        ++overflowDepth_;
        return;
    }
    // The new group starts as a copy of its parent, which is how formatting is inherited.
    stack_.push_back(stack_.back());
}

void Reader::closeGroup() {
    fallbackToSkip_ = 0;
    starPending_ = false;
    if (overflowDepth_ > 0) {
        --overflowDepth_;
        return;
    }
    // A stray '}' at the root is ignored, so the root state is never popped.
    if (stack_.size() <= 1)
        return; // a stray closing brace
    // Moved out before the pop, so groupClosed can read the state of the group that ended.
    const GroupState closed = std::move(stack_.back());
    stack_.pop_back();
    groupClosed(closed, stack_.back());
    if (stack_.size() == 1)
        done_ = true; // the end of the outermost group is the end of the document
}

// Hands the result of a finished destination group to its parent or to the tables.
void Reader::groupClosed(const GroupState& closed, GroupState& parent) {
    const Destination d = closed.destination;
    // The last font entry of a table may have no trailing ';'.
    if (d == Destination::FontTable && hasFontPending_)
        finishFontEntry();
    // A plain subgroup copies its parent's destination, so closing it, such as a braced font entry
    // inside the font table, must not commit a list, level or override a second time.
    if (d == parent.destination)
        return;
    switch (d) {
    // The \pn result becomes the parent paragraph's list. For bullets, the prefix read from
    // \pntxtb holds the bullet character; it picks the shape and is then cleared.
    case Destination::Numbering: {
        ListProps list = closed.paragraph.list;
        if (isBullet(list.kind)) {
            list.kind = bulletKindFromText(list.prefix);
            list.prefix.clear();
            list.suffix.clear();
            list.hasSuffix = false;
        }
        parent.paragraph.list = list;
        break;
    }
    case Destination::NumberingBefore:
        parent.paragraph.list.prefix = closed.paragraph.list.prefix;
        break;
    case Destination::NumberingAfter:
        parent.paragraph.list.suffix = closed.paragraph.list.suffix;
        parent.paragraph.list.hasSuffix = true;
        break;
    case Destination::ListLevel:
        // Levels past the ninth are not kept.
        if (listLevels_.size() < kMaxListLevels)
            listLevels_.append(listPropsFromLevel(levelFormat_, levelText_));
        break;
    case Destination::List:
        // A list with a duplicate id replaces the earlier one. Once 4096 lists are stored, further
        // ones are dropped.
        if (lists_.size() < kMaxTableEntries)
            lists_.insert(listId_, listLevels_);
        break;
    case Destination::ListOverride:
        if (listOverrides_.size() < kMaxTableEntries)
            listOverrides_.insert(overrideIndex_, overrideListId_);
        break;
    default:
        break;
    }
}

// Parses a backslash sequence. A non-letter makes a control symbol; otherwise letters form the
// name and an optional signed number follows. For "\fi-360 text", the name is "fi" and the
// parameter is -360, and the single space is consumed as the delimiter.
void Reader::controlSequence() {
    if (pos_ >= in_.size())
        return;
    const char first = in_[pos_];
    if (!((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z'))) {
        ++pos_;
        controlSymbol(first);
        return;
    }
    const qsizetype start = pos_;
    while (pos_ < in_.size() &&
           ((in_[pos_] >= 'a' && in_[pos_] <= 'z') || (in_[pos_] >= 'A' && in_[pos_] <= 'Z')))
        ++pos_;
    std::string_view name(in_.data() + start, static_cast<std::size_t>(pos_ - start));
    if (name.size() > kMaxWordLength)
        name = {}; // no such word
    bool negative = false;
    // A '-' counts as a sign only when a digit follows it.
    if (pos_ + 1 < in_.size() && in_[pos_] == '-' && in_[pos_ + 1] >= '0' && in_[pos_ + 1] <= '9') {
        negative = true;
        ++pos_;
    }
    bool hasParameter = false;
    long long value = 0;
    while (pos_ < in_.size() && in_[pos_] >= '0' && in_[pos_] <= '9') {
        hasParameter = true;
        value = std::min<long long>(value * 10 + (in_[pos_] - '0'), kMaxParameter);
        ++pos_;
    }
    if (pos_ < in_.size() && in_[pos_] == ' ')
        ++pos_;
    const int parameter = static_cast<int>(negative ? -value : value);
    controlWord(name, hasParameter, parameter);
}

// While fallback items remain, counts one down and tells the caller to drop what it just read.
bool Reader::consumeUnicodeFallback() {
    if (fallbackToSkip_ <= 0)
        return false;
    --fallbackToSkip_;
    return true;
}

void Reader::controlSymbol(char symbol) {
    if (symbol == '*') {
        starPending_ = true;
        return;
    }
    starPending_ = false;
    // "\'e9" reads up to two hex digits into one byte, which is decoded in the code page of the
    // current font or of the document. With no digits, nothing is added.
    if (symbol == '\'') {
        int value = 0;
        int digits = 0;
        while (digits < 2 && pos_ < in_.size()) {
            const char h = in_[pos_];
            int v = -1;
            if (h >= '0' && h <= '9')
                v = h - '0';
            else if (h >= 'a' && h <= 'f')
                v = h - 'a' + 10;
            else if (h >= 'A' && h <= 'F')
                v = h - 'A' + 10;
            if (v < 0)
                break;
            value = value * 16 + v;
            ++digits;
            ++pos_;
        }
        if (consumeUnicodeFallback() || digits == 0 || skipping())
            return;
        // Rebuilds the decoder only when the code page changes, so a double-byte lead byte keeps
        // waiting for its trail byte.
        decoder_.setCodePage(currentCodePage());
        appendText(decoder_.decode(static_cast<unsigned char>(value)));
        return;
    }
    if (consumeUnicodeFallback() || skipping())
        return;
    switch (symbol) {
    case '\\':
    case '{':
    case '}':
        appendText(QString(QLatin1Char(symbol)));
        break;
    case '~':
        appendText(QString(QChar(0x00A0)));
        break;
    case '-':
        appendText(QString(QChar(0x00AD)));
        break;
    case '_':
        appendText(QString(QChar(0x2011)));
        break;
    case '\n':
    case '\r':
        // A backslash followed by a line break ends a paragraph, but only in the document text.
        if (state().destination == Destination::Text)
            finishParagraph();
        break;
    case '\t':
        appendText(QStringLiteral("\t"));
        break;
    default:
        break;
    }
}

void Reader::controlWord(std::string_view name, bool hasParameter, int parameter) {
    const Word word = lookupWord(name);
    // \binN skips N raw bytes, clamped to what is left, in every destination. A negative or
    // missing N skips none.
    if (word == Word::Binary) {
        // Binary data is skipped in every destination: it may hold braces.
        const qsizetype n = std::max(0, hasParameter ? parameter : 0);
        pos_ += std::min(n, in_.size() - pos_);
        starPending_ = false;
        return;
    }
    if (skipping()) {
        starPending_ = false;
        return;
    }
    // The star applies only to this word; it is read here and then cleared.
    const bool starred = starPending_;
    starPending_ = false;
    // Destination words act even when starred.
    if (isDestinationWord(word)) {
        destinationWord(word);
        return;
    }
    if (starred) {
        state().destination = Destination::Skip; // an optional destination we do not know
        return;
    }
    if (word == Word::Unicode) {
        if (consumeUnicodeFallback())
            return;
        int code = parameter;
        if (code < 0)
            code += 65536;
        if (code >= 0 && code <= 0xFFFF)
            appendText(QString(QChar(static_cast<char16_t>(code))));
        fallbackToSkip_ = state().unicodeSkip;
        return;
    }
    // A control word can itself be the fallback, and then it is dropped.
    if (consumeUnicodeFallback())
        return;

    GroupState& s = state();
    // Table and list destinations take only their own words, and every other word is ignored
    // there.
    switch (s.destination) {
    case Destination::FontTable:
        // \fN starts a new entry and first finishes the previous one if it is still open.
        if (word == Word::Font) {
            if (hasFontPending_)
                finishFontEntry();
            fontIndex_ = parameter;
            fontPending_ = FontEntry{};
            hasFontPending_ = true;
        } else if (word == Word::Charset) {
            // \fcharset and \cpg both set the entry's code page, and the later word wins.
            fontPending_.codePage = codePageForCharset(parameter);
        } else if (word == Word::CodePage) {
            fontPending_.codePage = parameter;
        }
        return;
    case Destination::ColorTable:
        if (word == Word::Red || word == Word::Green || word == Word::Blue) {
            // Components are clamped to 0..255 and become a colour only at the next ';'.
            const int v = std::clamp(parameter, 0, 255);
            (word == Word::Red ? red_ : word == Word::Green ? green_ : blue_) = v;
            colorSeen_ = true;
        }
        return;
    case Destination::Numbering:
        numberingWord(word);
        return;
    case Destination::List:
    case Destination::ListLevel:
        if (word == Word::ListId && s.destination == Destination::List)
            listId_ = parameter;
        else if (word == Word::LevelFormat && s.destination == Destination::ListLevel)
            levelFormat_ = parameter;
        return;
    case Destination::ListOverride:
        if (word == Word::ListId)
            overrideListId_ = parameter;
        else if (word == Word::ListOverrideIndex)
            overrideIndex_ = parameter;
        return;
    // Container destinations take no words of their own, only the destinations nested in them.
    case Destination::ListTable:
    case Destination::ListOverrideTable:
    case Destination::Skip:
        return;
    default:
        break;
    }

    // Document-level words apply in any destination that reaches this point.
    switch (word) {
    case Word::DefaultFont:
        defaultFont_ = parameter;
        return;
    case Word::AnsiCodePage:
        // \ansicpg0 and negative values read as 1252.
        documentCodePage_ = parameter > 0 ? parameter : 1252;
        return;
    case Word::Ansi:
        documentCodePage_ = 1252;
        return;
    case Word::Mac:
        documentCodePage_ = 10000;
        return;
    case Word::Pc:
        documentCodePage_ = 437;
        return;
    case Word::Pca:
        documentCodePage_ = 850;
        return;
    case Word::UnicodeSkip:
        s.unicodeSkip = std::clamp(parameter, 0, kMaxUnicodeSkip);
        return;
    default:
        break;
    }

    // Paragraph, cell, line and tab words add nothing outside the document text. \cell ends a
    // paragraph, so table cells become separate paragraphs.
    if (s.destination == Destination::Text) {
        switch (word) {
        case Word::Par:
        case Word::Cell:
            finishParagraph();
            return;
        case Word::Line:
            appendText(QString(QChar(QChar::LineSeparator)));
            return;
        case Word::Tab:
            appendText(QStringLiteral("\t"));
            return;
        default:
            break;
        }
    }
    // Special characters go through appendText, so they also land in numbering and level text.
    if (const char16_t special = specialCharacter(word)) {
        appendText(QString(QChar(special)));
        return;
    }
    // Each of the two ignores words that are not its own.
    paragraphWord(word, hasParameter, parameter);
    characterWord(word, hasParameter, parameter);
}

// A nested destination is accepted only inside its parent: \listlevel outside \list, for example,
// makes the group Skip. Each destination resets the values it collects. A field result is read as
// ordinary document text.
void Reader::destinationWord(Word word) {
    GroupState& s = state();
    const Destination current = s.destination;
    switch (word) {
    case Word::FontTable:
        s.destination = Destination::FontTable;
        break;
    case Word::ColorTable:
        s.destination = Destination::ColorTable;
        red_ = green_ = blue_ = 0;
        colorSeen_ = false;
        break;
    case Word::FieldResult:
        s.destination = Destination::Text;
        break;
    case Word::Numbering:
        s.destination = Destination::Numbering;
        // A \pn group starts from empty list properties.
        s.paragraph.list = ListProps{};
        break;
    case Word::NumberingBefore:
        s.destination =
            current == Destination::Numbering ? Destination::NumberingBefore : Destination::Skip;
        s.paragraph.list.prefix.clear();
        break;
    case Word::NumberingAfter:
        s.destination =
            current == Destination::Numbering ? Destination::NumberingAfter : Destination::Skip;
        s.paragraph.list.suffix.clear();
        break;
    case Word::ListTable:
        s.destination = Destination::ListTable;
        break;
    case Word::List:
        s.destination = current == Destination::ListTable ? Destination::List : Destination::Skip;
        listLevels_.clear();
        listId_ = 0;
        break;
    case Word::ListLevel:
        s.destination = current == Destination::List ? Destination::ListLevel : Destination::Skip;
        levelFormat_ = 0;
        levelText_.clear();
        break;
    case Word::LevelText:
        s.destination =
            current == Destination::ListLevel ? Destination::LevelText : Destination::Skip;
        levelText_.clear();
        break;
    case Word::ListOverrideTable:
        s.destination = Destination::ListOverrideTable;
        break;
    case Word::ListOverride:
        s.destination = current == Destination::ListOverrideTable ? Destination::ListOverride
                                                                  : Destination::Skip;
        overrideListId_ = 0;
        overrideIndex_ = 0;
        break;
    default:
        s.destination = Destination::Skip;
        break;
    }
}

// Sets the marker kind of a \pn group. \pnlvlbody keeps a numbering style already set, so \pnlcltr
// followed by \pnlvlbody stays lower-case letters, while a bullet or no kind becomes decimal.
// \pnlvlcont gives no marker.
void Reader::numberingWord(Word word) {
    ListProps& list = state().paragraph.list;
    const bool numbered = !isBullet(list.kind) && list.kind != ListKind::None;
    switch (word) {
    case Word::NumberingBullet:
        list.kind = ListKind::Disc;
        break;
    case Word::NumberingBody:
        if (!numbered)
            list.kind = ListKind::Decimal;
        break;
    case Word::NumberingContinue:
        list.kind = ListKind::None;
        break;
    case Word::NumberingDecimal:
        list.kind = ListKind::Decimal;
        break;
    case Word::NumberingUpperLetter:
        list.kind = ListKind::UpperAlpha;
        break;
    case Word::NumberingLowerLetter:
        list.kind = ListKind::LowerAlpha;
        break;
    case Word::NumberingUpperRoman:
        list.kind = ListKind::UpperRoman;
        break;
    case Word::NumberingLowerRoman:
        list.kind = ListKind::LowerRoman;
        break;
    default:
        break;
    }
}

void Reader::paragraphWord(Word word, bool hasParameter, int parameter) {
    ParagraphProps& p = state().paragraph;
    // Every parameter is clamped as twips, though only the indent, spacing and tab words use that
    // value.
    const int twips = clampTwips(parameter);
    switch (word) {
    case Word::Pard:
        // \pard also clears the tab stops and the list.
        p = ParagraphProps{};
        break;
    case Word::AlignLeft:
        p.alignment = Qt::AlignLeft;
        break;
    case Word::AlignCenter:
        p.alignment = Qt::AlignHCenter;
        break;
    case Word::AlignRight:
        p.alignment = Qt::AlignRight;
        break;
    case Word::AlignJustify:
        p.alignment = Qt::AlignJustify;
        break;
    case Word::LeftIndent:
        p.leftIndent = twips;
        break;
    case Word::RightIndent:
        p.rightIndent = twips;
        break;
    case Word::FirstIndent:
        p.firstIndent = twips;
        break;
    case Word::SpaceBefore:
        // Negative space before and after read as 0.
        p.spaceBefore = std::max(0, twips);
        break;
    case Word::SpaceAfter:
        p.spaceAfter = std::max(0, twips);
        break;
    case Word::LineSpacing:
        // A negative \sl means exact spacing; blockFormat reads the sign.
        p.lineSpacing = twips;
        break;
    case Word::LineMultiple:
        p.lineMultiple = !hasParameter || parameter != 0;
        break;
    // Tab kind words come before their \tx and apply to that one stop only, since nextTabType goes
    // back to left after each stop.
    case Word::TabRight:
        p.nextTabType = QTextOption::RightTab;
        break;
    case Word::TabCenter:
        p.nextTabType = QTextOption::CenterTab;
        break;
    case Word::TabDecimal:
        p.nextTabType = QTextOption::DelimiterTab;
        break;
    case Word::TabStop:
    case Word::BarTab:
        // At most 64 stops are kept, and negative positions are dropped. A bar tab \tb is kept as
        // an ordinary stop.
        if (p.tabs.size() < kMaxTabs && twips >= 0) {
            QTextOption::Tab tab(pixels(twips), p.nextTabType);
            if (p.nextTabType == QTextOption::DelimiterTab)
                tab.delimiter = QLatin1Char('.');
            p.tabs.append(tab);
        }
        p.nextTabType = QTextOption::LeftTab;
        break;
    case Word::ListOverrideIndex:
        p.listOverride = parameter;
        break;
    case Word::ListLevelIndex:
        // Levels are clamped to 0..8, matching the nine levels a list keeps.
        p.listLevel = std::clamp(parameter, 0, kMaxListLevels - 1);
        break;
    default:
        break;
    }
}

void Reader::characterWord(Word word, bool hasParameter, int parameter) {
    CharProps& c = state().chars;
    // A word with no parameter, or with a nonzero one, turns the property on: \b turns bold on and
    // \b0 turns it off.
    const bool on = !hasParameter || parameter != 0;
    switch (word) {
    case Word::Plain:
        // \plain also clears the font number to -1, which means the default font.
        c = CharProps{};
        break;
    case Word::Font:
        c.font = parameter;
        break;
    case Word::FontSize:
        // \fs0 and negative sizes go back to 24 half-points.
        c.halfPoints = parameter > 0 ? std::min(parameter, kMaxHalfPoints) : 24;
        break;
    case Word::Bold:
        c.bold = on;
        break;
    case Word::Italic:
        c.italic = on;
        break;
    case Word::Underline:
        c.underline = on;
        break;
    case Word::UnderlineNone:
        c.underline = false;
        break;
    case Word::Strike:
        c.strike = on;
        break;
    case Word::Hidden:
        c.hidden = on;
        break;
    case Word::Color:
        c.color = parameter;
        break;
    case Word::Background:
        c.background = parameter;
        break;
    case Word::Super:
        c.vertical = Vertical::Super;
        break;
    case Word::Sub:
        c.vertical = Vertical::Sub;
        break;
    case Word::NoSuperSub:
        c.vertical = Vertical::Normal;
        break;
    default:
        break;
    }
}

// ASCII bytes are added as they are. Bytes from 0x80 up are decoded in the current code page.
// Other control bytes except tab are dropped.
void Reader::textByte(unsigned char byte) {
    if (consumeUnicodeFallback() || skipping())
        return;
    starPending_ = false;
    if (byte == '\t') {
        appendText(QStringLiteral("\t"));
        return;
    }
    if (byte < 0x20)
        return;
    if (byte < 0x80) {
        appendText(QString(QLatin1Char(static_cast<char>(byte))));
        return;
    }
    decoder_.setCodePage(currentCodePage());
    appendText(decoder_.decode(byte));
}

// Sends text to wherever the group's destination points. Font names collect until ';', and each
// ';' in the colour table commits a colour. Numbering prefix and suffix stop growing from 32
// characters, and level text from 64.
void Reader::appendText(const QString& text) {
    if (text.isEmpty())
        return;
    switch (state().destination) {
    case Destination::Text:
        appendDocumentText(text);
        break;
    case Destination::FontTable:
        for (const QChar c : text) {
            if (c == u';') {
                if (hasFontPending_)
                    finishFontEntry();
            } else if (hasFontPending_ && fontPending_.name.size() < 256 && c.unicode() >= 0x20) {
                fontPending_.name.append(c);
            }
        }
        break;
    case Destination::ColorTable:
        for (const QChar c : text) {
            if (c != u';')
                continue;
            // Past 4096 entries the colour is not stored, but the components still reset.
            if (static_cast<int>(colors_.size()) < kMaxTableEntries)
                colors_.push_back(colorSeen_ ? QColor(red_, green_, blue_) : QColor());
            red_ = green_ = blue_ = 0;
            colorSeen_ = false;
        }
        break;
    case Destination::NumberingBefore:
        if (state().paragraph.list.prefix.size() < 32)
            state().paragraph.list.prefix.append(text);
        break;
    case Destination::NumberingAfter:
        if (state().paragraph.list.suffix.size() < 32)
            state().paragraph.list.suffix.append(text);
        break;
    case Destination::LevelText:
        if (levelText_.size() < 64)
            levelText_.append(text);
        break;
    default:
        break;
    }
}

// Hidden text is dropped, and structural characters are removed. Text continues the last run only
// when the character properties are equal, so "a{\b b}c" gives three runs.
void Reader::appendDocumentText(const QString& text) {
    const CharProps& chars = state().chars;
    if (chars.hidden)
        return;
    QString clean;
    clean.reserve(text.size());
    for (const QChar c : text) {
        if (!isStructuralCharacter(c.unicode()))
            clean.append(c);
    }
    if (clean.isEmpty())
        return;
    if (runs_.empty() || !(runs_.back().chars == chars))
        runs_.push_back(Run{QString(), chars});
    runs_.back().text.append(clean);
}

void Reader::finishFontEntry() {
    hasFontPending_ = false;
    // Once 4096 fonts are stored, new numbers are dropped, but stored numbers can still be
    // redefined. A later definition of a number replaces the earlier one.
    if (fonts_.size() >= kMaxTableEntries && !fonts_.contains(fontIndex_))
        return;
    fontPending_.name = fontPending_.name.trimmed();
    fonts_.insert(fontIndex_, fontPending_);
}

// The code page of the current font, or of the default font when no \f is in force, if its entry
// has one. Otherwise the document's code page.
int Reader::currentCodePage() const {
    const int index = stack_.back().chars.font >= 0 ? stack_.back().chars.font : defaultFont_;
    const auto it = fonts_.constFind(index);
    if (it != fonts_.constEnd() && it->codePage > 0)
        return it->codePage;
    return documentCodePage_;
}

// A \pn list wins. Otherwise \ls leads through the override table to a list id, then to that
// list's levels. A level beyond the last defined one uses the last: \ilvl5 in a three-level list
// gives level 2. A missing link gives no list.
ListProps Reader::effectiveList(const ParagraphProps& paragraph) const {
    if (paragraph.list.kind != ListKind::None)
        return paragraph.list;
    if (paragraph.listOverride <= 0)
        return {};
    const auto override = listOverrides_.constFind(paragraph.listOverride);
    if (override == listOverrides_.constEnd())
        return {};
    const auto list = lists_.constFind(*override);
    if (list == lists_.constEnd() || list->isEmpty())
        return {};
    return list->at(std::min<qsizetype>(paragraph.listLevel, list->size() - 1));
}

QTextBlockFormat Reader::blockFormat(const ParagraphProps& p, bool inList) const {
    QTextBlockFormat format;
    format.setAlignment(p.alignment);
    if (inList) {
        // The list's own indent places the marker; the rest of the indent is margin.
        format.setLeftMargin(std::max<qreal>(0, pixels(p.leftIndent) - document_->indentWidth()));
        format.setTextIndent(0);
    } else {
        format.setLeftMargin(pixels(p.leftIndent));
        format.setTextIndent(pixels(p.firstIndent));
    }
    format.setRightMargin(pixels(p.rightIndent));
    format.setTopMargin(pixels(p.spaceBefore));
    format.setBottomMargin(pixels(p.spaceAfter));
    // With \slmult, 240 twips is single spacing, so \sl360\slmult1 gives 150%. Without it, a
    // positive value is a minimum height and a negative one an exact height.
    if (p.lineSpacing != 0) {
        if (p.lineMultiple)
            format.setLineHeight(std::abs(p.lineSpacing) * 100.0 / 240.0,
                                 QTextBlockFormat::ProportionalHeight);
        else if (p.lineSpacing > 0)
            format.setLineHeight(pixels(p.lineSpacing), QTextBlockFormat::MinimumHeight);
        else
            format.setLineHeight(pixels(-p.lineSpacing), QTextBlockFormat::FixedHeight);
    }
    if (!p.tabs.isEmpty())
        format.setTabPositions(p.tabs);
    return format;
}

QTextCharFormat Reader::charFormat(const CharProps& c) const {
    QTextCharFormat format;
    // The table's font is used only if it has a name; otherwise the family stays unset.
    const auto font = fonts_.constFind(c.font >= 0 ? c.font : defaultFont_);
    if (font != fonts_.constEnd() && !font->name.isEmpty())
        format.setFontFamilies(QStringList{font->name});
    format.setFontPointSize(c.halfPoints / 2.0);
    format.setFontWeight(c.bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(c.italic);
    format.setFontUnderline(c.underline);
    format.setFontStrikeOut(c.strike);
    // Index 0, an index past the table and an entry with no colour all leave the default colour.
    if (c.color > 0 && c.color < static_cast<int>(colors_.size()) && colors_[c.color].isValid())
        format.setForeground(colors_[c.color]);
    if (c.background > 0 && c.background < static_cast<int>(colors_.size()) &&
        colors_[c.background].isValid())
        format.setBackground(colors_[c.background]);
    if (c.vertical == Vertical::Super)
        format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (c.vertical == Vertical::Sub)
        format.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    return format;
}

// A paragraph with the same list properties as the previous one joins that list, so its number
// continues. Otherwise a new list starts at indent 1, and only numbered kinds use the prefix and
// suffix.
void Reader::attachToList(const ListProps& list) {
    if (lastList_ && lastListProps_ == list) {
        lastList_->add(cursor_.block());
        return;
    }
    QTextListFormat format;
    format.setStyle(listStyle(list.kind));
    format.setIndent(1);
    if (!isBullet(list.kind)) {
        format.setNumberPrefix(list.prefix);
        format.setNumberSuffix(list.hasSuffix ? list.suffix : QString());
    }
    lastList_ = cursor_.createList(format);
    lastListProps_ = list;
}

// Writes the buffered runs as one block, using the paragraph and character properties in force
// when the paragraph ends, not those at its start. The character format also becomes the block's
// own format, which an empty paragraph keeps.
void Reader::finishParagraph() {
    const GroupState& s = stack_.back();
    const ListProps list = effectiveList(s.paragraph);
    const bool inList = list.kind != ListKind::None;
    const QTextBlockFormat block = blockFormat(s.paragraph, inList);
    const QTextCharFormat mark = charFormat(s.chars);
    if (!firstBlockUsed_) {
        cursor_.setBlockFormat(block);
        cursor_.setBlockCharFormat(mark);
        firstBlockUsed_ = true;
    } else {
        cursor_.insertBlock(block, mark);
    }
    for (const Run& run : runs_)
        cursor_.insertText(run.text, charFormat(run.chars));
    runs_.clear();
    if (inList)
        attachToList(list);
    else
        lastList_ = nullptr;
}

// Leading spaces, tabs and line breaks are allowed before "{\rtf".
bool looksLikeRtf(QByteArrayView text) {
    qsizetype i = 0;
    while (i < text.size() &&
           (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
        ++i;
    return text.sliced(i).startsWith("{\\rtf");
}

// Plain memo text as the editor can hold it: line ends become paragraph ends, and control
// characters that have no place in a paragraph are dropped.
QString cleanPlainText(const QString& text) {
    QString clean;
    clean.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // "a\r\nb\rc" becomes "a\nb\nc". setPlainText then makes each line a paragraph.
        if (c == u'\r') {
            clean.append(u'\n');
            if (i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
        } else if (c == u'\n' || !isStructuralCharacter(c)) {
            clean.append(QChar(c));
        }
    }
    return clean;
}

// Undo is switched off during the load so the load cannot be undone. The document is then marked
// as unmodified.
void setPlainMemo(const QString& text, QTextDocument* document) {
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    document->clear();
    document->setPlainText(cleanPlainText(text));
    document->setUndoRedoEnabled(undo);
    document->setModified(false);
}

// One character per byte through the Windows-1252 table.
QString decodeWindows1252(QByteArrayView bytes) {
    QString text;
    text.reserve(bytes.size());
    for (const char b : bytes)
        text.append(QChar(windows1252ToUnicode(static_cast<unsigned char>(b))));
    return text;
}

} // namespace

// Bytes that are not RTF are read as Windows-1252 plain text. RTF is parsed with undo switched
// off, and the document is then marked as unmodified.
void readRtf(QByteArrayView rtf, QTextDocument* document) {
    if (!looksLikeRtf(rtf)) {
        setPlainMemo(decodeWindows1252(rtf), document);
        return;
    }
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    document->clear();
    Reader reader(rtf, document);
    reader.run();
    document->setUndoRedoEnabled(undo);
    document->setModified(false);
}

void readRtfText(const QString& rtf, QTextDocument* document) {
    // Text that is not RTF is loaded as plain text as it stands.
    if (!QStringView(rtf).trimmed().startsWith(u"{\\rtf")) {
        setPlainMemo(rtf, document);
        return;
    }
    // Back to the bytes the text was decoded from; anything beyond Windows-1252 travels
    // as a Unicode escape, which the reader understands.
    QByteArray bytes;
    bytes.reserve(rtf.size());
    for (const QChar c : rtf) {
        if (const auto b = unicodeToWindows1252(c.unicode()))
            bytes.append(static_cast<char>(*b));
        else
            bytes.append("\\u" + QByteArray::number(static_cast<short>(c.unicode())) + "?");
    }
    readRtf(QByteArrayView(bytes), document);
}

} // namespace zentora
