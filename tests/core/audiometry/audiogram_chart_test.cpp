/*
 * Checks the audiogram chart renderer, its coordinate helpers, the report pieces and the chart
 * settings by drawing into images and PDFs and reading the pixels or text back. Most tests call
 * RenderAudiogram through `render`, which fills in the usual stimulus, layout, settings and
 * height. They then count exact colours, take colour bounds, or compare against a render of an
 * empty set with a symbol drawn by `withSymbol`. The golden-image and PDF tests need files on disk
 * and, for the PDF, the pdftotext tool.
 */
#include "core/app/settings.h"
#include "core/audiometry/audiogram_chart.h"
#include "core/audiometry/audiogram_report_chart.h"

#include "tests/support/test_support.h"

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace zentora;

namespace {

// Exact line colours for the left ear, the right ear, the grid and free field, and the default
// normal-area hatch. Pixel tests compare against these, so anti-aliased shades never match.
const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kHatch = qRgb(128, 255, 0);

// Renders a ThresholdSet with the defaults most tests use: stimulus "E", both ears, default
// settings and report height.
QImage render(const ThresholdSet& set, const QString& stimulus = QStringLiteral("E"),
              AudiogramLayout layout = AudiogramLayout::BothEars,
              const AudiogramChartSettings& settings = {}, int height = kChartHeightReport) {
    return RenderAudiogram({&set, stimulus, layout, height}, settings);
}

// Counts the pixels that are exactly `color`. There is no tolerance, so blended edge pixels are
// not counted.
int count(const QImage& image, QRgb color) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == color;
    return n;
}

// Smallest rectangle holding every pixel of `color`, built up by uniting one-pixel rects. It is a
// null QRect when the colour is absent.
QRect boundsOf(const QImage& image, QRgb color) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == color)
                box |= QRect(x, y, 1, 1);
    return box;
}

// The base chart with one symbol drawn with its text cell's top-left at (x, top).
QImage withSymbol(QImage base, int x, int top, const QString& symbol) {
    // The symbol font and black pen mirror what the chart uses. A symbol case can then demand
    // pixel equality with the real render.
    QPainter painter(&base);
    painter.setFont(AudiogramSymbolFont());
    painter.setPen(Qt::black);
    // drawText takes a baseline, so adding the ascent puts the text cell's top at `top`.
    painter.drawText(QPoint(x, top + painter.fontMetrics().ascent()), symbol);
    return base;
}

// Stores a threshold text and its mask flag for one slot. Unmasked is written explicitly, so a
// copied set can be reset.
void set(ThresholdSet& s, Conduction c, Ear ear, int frequency, const char* text,
         bool masked = false) {
    s.setThreshold(c, ear, frequency, QString::fromLatin1(text));
    s.setMasked(c, ear, frequency, masked);
}

} // namespace

TEST(AudiogramChart, LevelRowsAndColumns) {
    const struct {
        int db, vertex, textTop;
    } levels[] = {{-10, 11, 3}, {0, 31, 23}, {20, 71, 63}, {70, 171, 163}, {120, 271, 263}};
    for (const auto& l : levels) {
        EXPECT_EQ(ChartLevelRow(l.db), l.vertex) << l.db;
        EXPECT_EQ(ChartTextTop(l.db), l.textTop) << l.db;
    }
    // A click selects the column strictly within 8 pixels.
    const struct {
        int x, position;
    } clicks[] = {{8, 0},  {1, 0},   {0, -1},  {15, 0},   {16, -1},  {48, -1},
                  {49, 1}, {152, 4}, {159, 4}, {160, -1}, {303, 10}, {304, -1}};
    for (const auto& c : clicks)
        EXPECT_EQ(ChartColumnAt(c.x), c.position) << c.x;
    // (y x 10) div 20 - 15, rounded to the 5 dB step; outside -10..120 erases.
    const struct {
        int y;
        const char* text;
    } rows[] = {{61, " 15"}, {62, " 15"},  {64, " 15"}, {66, " 20"}, {31, "  0"},
                {30, "  0"}, {26, "  0"},  {16, " -5"}, {10, "-10"}, {2, "-10"},
                {0, "---"},  {271, "120"}, {282, "---"}};
    for (const auto& r : rows)
        EXPECT_EQ(ChartLevelTextAt(r.y), QLatin1String(r.text)) << r.y;
}

TEST(AudiogramChart, ColourValues) {
    // The lowest byte is red and the third byte blue: 255 gives pure red and 16711680 gives pure
    // blue.
    EXPECT_EQ(ColorFromColorValue(16711680), QColor(0, 0, 255));
    EXPECT_EQ(ColorFromColorValue(255), QColor(255, 0, 0));
    EXPECT_EQ(ColorFromColorText(QStringLiteral("65408"), Qt::black), QColor(128, 255, 0));
    // An empty string, a word, a negative value, a value one past 24 bits and a decimal all fall
    // back to the given default colour.
    for (const char* bad : {"", "green", "-1", "16777216", "12.5"})
        EXPECT_EQ(ColorFromColorText(QLatin1String(bad), Qt::black), QColor(Qt::black)) << bad;
}

// Nothing to draw: white canvas, dotted grid and the normal area, no line.
TEST(AudiogramChart, EmptySetDrawsGridAndNormalAreaOnly) {
    // Both canvas heights are checked, because the grid must span whichever height is drawn.
    for (int height : {kChartHeightReport, kChartHeightEntry}) {
        const QImage image =
            render(ThresholdSet(), QStringLiteral("E"), AudiogramLayout::BothEars, {}, height);
        ASSERT_EQ(image.size(), QSize(kChartWidth, height));
        EXPECT_EQ(count(image, kBlue), 0);
        EXPECT_EQ(count(image, kRed), 0);
        EXPECT_GT(count(image, kHatch), 0);
        // A black pixel is allowed only on a column x or on a level row. The rows lie every 20
        // pixels from 10 to 270.
        const auto onGrid = [](int x, int y) {
            return std::count(kChartColumnX.begin(), kChartColumnX.end(), x) > 0 ||
                   (y >= 10 && y <= 270 && (y - 10) % 20 == 0);
        };
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < kChartWidth; ++x)
                if (image.pixel(x, y) == kBlack) {
                    ASSERT_TRUE(onGrid(x, y)) << x << "," << y;
                }
        // Dotted, over the full height and width.
        for (int x : kChartColumnX) {
            int dots = 0;
            for (int y = 0; y < height; ++y)
                dots += image.pixel(x, y) == kBlack;
            // Between a fifth and two thirds of a column is black, which shows a dotted line
            // rather than a solid one or none. The dots start at y = 0.
            EXPECT_GT(dots, height / 5) << x;
            EXPECT_LT(dots, height * 2 / 3) << x;
            EXPECT_EQ(image.pixel(x, 0), kBlack);
        }
        for (int y = 10; y <= 270; y += 20) {
            int dots = 0;
            for (int x = 0; x < kChartWidth; ++x)
                dots += image.pixel(x, y) == kBlack || image.pixel(x, y) == kHatch;
            EXPECT_GT(dots, kChartWidth / 5) << y;
        }
    }
}

// The hatch fills exactly the rectangles from row 1 down to each frequency's normal row.
TEST(AudiogramChart, NormalAreaExtents) {
    // Half-open x ranges of the eleven frequency bands. Neighbouring bands share one pixel, such
    // as 33 in both the first and second.
    const std::pair<int, int> bands[] = {{1, 34},    {33, 81},   {80, 122},  {121, 146},
                                         {145, 168}, {167, 192}, {191, 216}, {215, 240},
                                         {239, 265}, {264, 290}, {289, 304}};
    AudiogramChartSettings unusual;
    // Extreme normals, -10 (row 11) and 120 (row 271), check both ends of the band height. A
    // non-default colour shows that the setting is used.
    unusual.normals = {-10, 0, 5, 120, 20, 25, 30, 35, 40, 60, -10};
    unusual.normalColor = QColor(10, 20, 30);
    for (const auto& settings : {AudiogramChartSettings{}, unusual}) {
        const QImage image =
            render(ThresholdSet(), QStringLiteral("E"), AudiogramLayout::BothEars, settings);
        const QRgb hatch = settings.normalColor.rgb();
        const auto inBand = [&](int band, int x, int y) {
            return x >= bands[band].first && x < bands[band].second && y >= 1 &&
                   y < ChartLevelRow(settings.normals[band]);
        };
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < kChartWidth; ++x) {
                bool allowed = false;
                for (int band = 0; band < kChartFrequencies; ++band)
                    allowed = allowed || inBand(band, x, y);
                if (image.pixel(x, y) == hatch) {
                    ASSERT_TRUE(allowed) << "hatch outside the normal area at " << x << "," << y;
                }
            }
        }
        // Every row of every band shows the hatch somewhere (its pattern repeats every 8).
        for (int band = 0; band < kChartFrequencies; ++band) {
            // Each row from 1 down to the band's normal row must contain the hatch at least once,
            // so no row of the pattern is skipped.
            for (int y = 1; y < ChartLevelRow(settings.normals[band]); ++y) {
                bool seen = false;
                for (int x = bands[band].first; x < bands[band].second && !seen; ++x)
                    seen = image.pixel(x, y) == hatch;
                ASSERT_TRUE(seen) << "band " << band << " row " << y;
            }
        }
    }
}

TEST(AudiogramChart, NoNormalAreaWhenSwitchedOffOrFreeField) {
    AudiogramChartSettings off;
    off.printNormal = false;
    EXPECT_EQ(
        count(render(ThresholdSet(), QStringLiteral("E"), AudiogramLayout::BothEars, off), kHatch),
        0);
    // Stimulus "F" suppresses the normal area even with default settings. Stimulus "I" keeps it,
    // which shows the rule is specific to "F".
    EXPECT_EQ(count(render(ThresholdSet(), QStringLiteral("F")), kHatch), 0);
    EXPECT_GT(count(render(ThresholdSet(), QStringLiteral("I")), kHatch), 0);
}

// Left air 20 dB at 500 Hz and 40 dB at 2000 Hz with "---" between: one blue line from
// (104, 71) to (200, 111).
TEST(AudiogramChart, AirLineJoinsPointsAcrossGaps) {
    ThresholdSet s;
    set(s, Conduction::Air, Ear::Left, F500, " 20");
    set(s, Conduction::Air, Ear::Left, F2000, " 40");
    // 20 dB maps to row 71 and 40 dB to row 111. The probes at x 152 and 128 lie on the straight
    // line between them, over the blank 1000 Hz slot.
    const QImage image = render(s);
    for (const QPoint p : {QPoint(104, 71), QPoint(200, 111), QPoint(152, 91), QPoint(128, 81)})
        EXPECT_EQ(image.pixel(p), kBlue) << p.x() << "," << p.y();
    const QRect blue = boundsOf(image, kBlue);
    // The bounds may exceed the endpoints by only 2 pixels, which limits the line width and any
    // stray blue.
    EXPECT_GE(blue.left(), 102);
    EXPECT_LE(blue.right(), 202);
    EXPECT_GE(blue.top(), 69);
    EXPECT_LE(blue.bottom(), 113);
    EXPECT_EQ(count(image, kRed), 0);

    // The right ear in red, through its no-response point at the "Db Max" level.
    ThresholdSet r;
    set(r, Conduction::Air, Ear::Right, F2000, " 40");
    set(r, Conduction::Air, Ear::Right, F4000, "  V");
    AudiogramChartSettings lower;
    lower.dbMax = 100;
    // With the default dbMax the "  V" point is drawn at row 271, which is 120 dB.
    EXPECT_EQ(render(r).pixel(248, 271), kRed);
    const QImage atDbMax = render(r, QStringLiteral("E"), AudiogramLayout::BothEars, lower);
    // Lowering dbMax to 100 moves the no-response point to ChartLevelRow(100), which is 231.
    EXPECT_EQ(atDbMax.pixel(248, ChartLevelRow(100)), kRed);
    EXPECT_EQ(count(atDbMax, kBlue), 0);
}

// Each point's symbol is drawn with its text top at the level's text row.
TEST(AudiogramChart, SymbolsAndTheirPlaces) {
    AudiogramChartSettings custom;
    custom.airLeft = QStringLiteral("A");
    custom.boneRightMasked = QStringLiteral("#");
    const struct {
        const char* name;
        Conduction conduction;
        Ear ear;
        int frequency;
        const char* text;
        bool masked;
        const char* stimulus;
        AudiogramLayout layout;
        // A reference to settings; the `{}` entries bind to temporaries that live as long as the
        // array.
        const AudiogramChartSettings& settings;
        const char* symbol; // nullptr: nothing drawn
        int x;
        int top;
    } cases[] = {
        {"air left",
         Conduction::Air,
         Ear::Left,
         F500,
         " 20",
         false,
         "E",
         AudiogramLayout::BothEars,
         {},
         "X",
         100,
         63},
        {"air left masked",
         Conduction::Air,
         Ear::Left,
         F500,
         " 20",
         true,
         "E",
         AudiogramLayout::BothEars,
         {},
         "x",
         100,
         63},
        {"air right",
         Conduction::Air,
         Ear::Right,
         F1000,
         "-10",
         false,
         "E",
         AudiogramLayout::BothEars,
         {},
         "O",
         148,
         3},
        {"air right masked",
         Conduction::Air,
         Ear::Right,
         F8000,
         "120",
         true,
         "E",
         AudiogramLayout::BothEars,
         {},
         "o",
         292,
         263},
        {"air no response",
         Conduction::Air,
         Ear::Left,
         F4000,
         "  V",
         false,
         "E",
         AudiogramLayout::BothEars,
         {},
         "V",
         244,
         263},
        {"plus five",
         Conduction::Air,
         Ear::Left,
         F750,
         " +5",
         false,
         "E",
         AudiogramLayout::BothEars,
         {},
         "X",
         132,
         23},
        {"bone left",
         Conduction::Bone,
         Ear::Left,
         F1000,
         " 35",
         false,
         "E",
         AudiogramLayout::BothEars,
         {},
         ">",
         155,
         93},
        {"bone left masked",
         Conduction::Bone,
         Ear::Left,
         F1000,
         " 35",
         true,
         "E",
         AudiogramLayout::BothEars,
         {},
         "]",
         155,
         93},
        {"bone right",
         Conduction::Bone,
         Ear::Right,
         F3000,
         " 55",
         false,
         "E",
         AudiogramLayout::BothEars,
         {},
         "<",
         223,
         133},
        {"bone right masked",
         Conduction::Bone,
         Ear::Right,
         F3000,
         " 55",
         true,
         "E",
         AudiogramLayout::BothEars,
         {},
         "[",
         223,
         133},
        {"bone no response at 70 dB",
         Conduction::Bone,
         Ear::Left,
         F4000,
         "  V",
         false,
         "E",
         AudiogramLayout::BothEars,
         {},
         "V",
         251,
         163},
        {"configured symbol", Conduction::Air, Ear::Left, F500, " 20", false, "E",
         AudiogramLayout::BothEars, custom, "A", 100, 63},
        {"configured masked bone", Conduction::Bone, Ear::Right, F3000, " 55", true, "E",
         AudiogramLayout::BothEars, custom, "#", 223, 133},
        {"free field",
         Conduction::Air,
         Ear::Left,
         F2000,
         " 30",
         false,
         "F",
         AudiogramLayout::BothEars,
         {},
         "F",
         196,
         83},
        {"free field masked",
         Conduction::Air,
         Ear::Left,
         F2000,
         " 30",
         true,
         "F",
         AudiogramLayout::BothEars,
         {},
         "F",
         196,
         83},
        {"free field right air unused",
         Conduction::Air,
         Ear::Right,
         F2000,
         " 30",
         false,
         "F",
         AudiogramLayout::BothEars,
         {},
         nullptr,
         0,
         0},
        {"free field bone as usual",
         Conduction::Bone,
         Ear::Right,
         F2000,
         " 30",
         false,
         "F",
         AudiogramLayout::BothEars,
         {},
         "<",
         191,
         83},
        {"left chart",
         Conduction::Bone,
         Ear::Left,
         F500,
         " 10",
         false,
         "E",
         AudiogramLayout::LeftEar,
         {},
         ">",
         107,
         43},
        {"left chart skips right ear",
         Conduction::Air,
         Ear::Right,
         F500,
         " 10",
         false,
         "E",
         AudiogramLayout::LeftEar,
         {},
         nullptr,
         0,
         0},
        {"right chart",
         Conduction::Air,
         Ear::Right,
         F500,
         " 10",
         false,
         "E",
         AudiogramLayout::RightEar,
         {},
         "O",
         100,
         43},
        {"right chart skips left ear",
         Conduction::Bone,
         Ear::Left,
         F500,
         " 10",
         false,
         "E",
         AudiogramLayout::RightEar,
         {},
         nullptr,
         0,
         0},
        {"free field on a left chart is the left ear",
         Conduction::Air,
         Ear::Left,
         F500,
         " 10",
         false,
         "F",
         AudiogramLayout::LeftEar,
         {},
         "X",
         100,
         43},
        {"blank slot",
         Conduction::Air,
         Ear::Left,
         F500,
         "   ",
         false,
         "E",
         AudiogramLayout::BothEars,
         {},
         nullptr,
         0,
         0},
    };
    // Each case compares against an empty-set render with the same stimulus, layout and settings.
    // Only the point's own drawing can differ.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ThresholdSet s;
        set(s, c.conduction, c.ear, c.frequency, c.text, c.masked);
        const QString stimulus = QLatin1String(c.stimulus);
        const QImage base = render(ThresholdSet(), stimulus, c.layout, c.settings);
        const QImage drawn = render(s, stimulus, c.layout, c.settings);
        // A null symbol means the slot must leave the image pixel-identical. This covers unused
        // ears, layouts that skip an ear and blank text.
        if (!c.symbol) {
            EXPECT_TRUE(drawn == base);
            continue;
        }
        EXPECT_FALSE(drawn == base);
        // Full equality with the hand-drawn symbol pins the glyph and its position. The " +5"
        // case, for example, lands on the 0 dB text row at 23.
        EXPECT_TRUE(drawn == withSymbol(base, c.x, c.top, QLatin1String(c.symbol)));
    }
}

TEST(AudiogramChart, MaskChangesTheSymbolNotTheLine) {
    ThresholdSet plain;
    set(plain, Conduction::Air, Ear::Left, F1000, " 30");
    set(plain, Conduction::Air, Ear::Left, F4000, " 60");
    // Only the mask flag at 1000 Hz differs between the two sets.
    ThresholdSet masked = plain;
    masked.setMasked(Conduction::Air, Ear::Left, F1000, true);
    const QImage a = render(plain);
    const QImage b = render(masked);
    EXPECT_FALSE(a == b);
    // Equal blue bounds and blue counts show the line is unchanged. The images still differ,
    // because the masked symbol replaces the plain one.
    EXPECT_EQ(boundsOf(a, kBlue), boundsOf(b, kBlue));
    EXPECT_EQ(count(a, kBlue), count(b, kBlue));
}

TEST(AudiogramChart, FreeFieldDrawsABlackLineOnly) {
    ThresholdSet s;
    set(s, Conduction::Air, Ear::Left, F500, " 20");
    set(s, Conduction::Air, Ear::Left, F2000, " 40");
    set(s, Conduction::Air, Ear::Right, F500, " 70"); // stale right-ear slot
    set(s, Conduction::Air, Ear::Right, F2000, " 80");
    const QImage image = render(s, QStringLiteral("F"));
    EXPECT_EQ(count(image, kBlue), 0);
    EXPECT_EQ(count(image, kRed), 0);
    EXPECT_EQ(count(image, kHatch), 0);
    // The same probe points as the left-ear line in the earlier test, now in black.
    for (const QPoint p : {QPoint(104, 71), QPoint(152, 91), QPoint(200, 111)})
        EXPECT_EQ(image.pixel(p), kBlack);
}

// Order of drawing: in both-ear charts the right ear's line crosses over the left one.
TEST(AudiogramChart, LaterEarDrawsOnTop) {
    ThresholdSet s;
    set(s, Conduction::Air, Ear::Left, F500, " 20");
    set(s, Conduction::Air, Ear::Left, F2000, " 20");
    set(s, Conduction::Air, Ear::Right, F500, " 20");
    set(s, Conduction::Air, Ear::Right, F2000, " 20");
    // Both ears share the same levels, so the lines coincide along row 71. Red at their midpoint
    // means the right ear was painted last.
    EXPECT_EQ(render(s).pixel(152, 71), kRed);
}

// On paper and on high-density screens the painter is scaled; the points stay put.
TEST(AudiogramChart, ScaledPainterKeepsGeometry) {
    ThresholdSet s;
    set(s, Conduction::Air, Ear::Left, F500, " 20");
    set(s, Conduction::Air, Ear::Left, F2000, " 40");
    // The third argument scales the output. The image is 4 times larger and each point moves to 4
    // times its coordinate.
    const QImage big = RenderAudiogram(
        {&s, QStringLiteral("E"), AudiogramLayout::BothEars, kChartHeightReport}, {}, 4);
    ASSERT_EQ(big.size(), QSize(4 * kChartWidth, 4 * kChartHeightReport));
    EXPECT_EQ(big.pixel(4 * 152, 4 * 91), kBlue);
    EXPECT_EQ(big.pixel(4 * 104, 4 * 71), kBlue);

    QImage page(1000, 800, QImage::Format_RGB32);
    page.fill(Qt::gray);
    QPainter painter(&page);
    // The target is twice the entry chart size and offset from the page origin. The chart must be
    // scaled into it and translated.
    const QRectF target(100, 50, 2 * kChartWidth, 2 * kChartHeightEntry);
    DrawAudiogram(painter, target,
                  {&s, QStringLiteral("E"), AudiogramLayout::BothEars, kChartHeightEntry}, {});
    painter.end();
    EXPECT_EQ(page.pixel(100 + 2 * 152, 50 + 2 * 91), kBlue);
    // The pixel just above-left of the target and the one at its exclusive bottom-right corner
    // stay gray, so nothing is drawn outside.
    EXPECT_EQ(page.pixel(99, 49), QColor(Qt::gray).rgb());
    EXPECT_EQ(page.pixel(100 + 2 * kChartWidth, 50 + 2 * kChartHeightEntry),
              QColor(Qt::gray).rgb());
}

TEST(AudiogramReportTexts, HeadingsUnitsAndLegend) {
    const struct {
        const char* code;
        const char* heading;
    } headings[] = {{"E", "Stimuli via Earphones "},
                    {"F", "Stimuli via Free Field "},
                    {"I", "Stimuli via Inserts "},
                    {"-", "Stimuli via Special "},
                    {"O", ""},
                    {"", ""}};
    for (const auto& h : headings)
        EXPECT_EQ(AudiogramStimulusHeading(QLatin1String(h.code)), QLatin1String(h.heading));
    EXPECT_EQ(AudiogramUnitLabel(QStringLiteral("HL")), QStringLiteral("dB HL"));
    EXPECT_EQ(AudiogramUnitLabel(QStringLiteral("SPL")), QStringLiteral("dB SPL"));

    AudiogramChartSettings s;
    s.airRightMasked = QStringLiteral("@");
    // The boolean picks the shorter "Symbols" title, used for the two-ear piece on the PDF's
    // second page.
    const AudiogramLegend single = MakeAudiogramLegend(s, false);
    EXPECT_EQ(single.title, QStringLiteral("Audiogram symbols"));
    EXPECT_EQ(MakeAudiogramLegend(s, true).title, QStringLiteral("Symbols"));
    EXPECT_EQ(single.unmaskedHeading, QStringLiteral("Un-masked"));
    EXPECT_EQ(single.maskedHeading, QStringLiteral("Masked"));
    const char* captions[] = {"Air Left", "Air Right", "Bone Left", "Bone Right"};
    const char* unmasked[] = {"X", "O", ">", "<"};
    // The configured "@" replaces the default right-air masked symbol in the legend. The other
    // entries keep their defaults.
    const char* masked[] = {"x", "@", "]", "["};
    ASSERT_EQ(single.unmasked.size(), 4);
    ASSERT_EQ(single.masked.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(single.unmasked[i].caption, QLatin1String(captions[i]));
        EXPECT_EQ(single.unmasked[i].symbol, QLatin1String(unmasked[i]));
        EXPECT_EQ(single.masked[i].caption, QLatin1String(captions[i]));
        EXPECT_EQ(single.masked[i].symbol, QLatin1String(masked[i]));
    }
    EXPECT_EQ(single.freeField.caption, QStringLiteral("Free Field"));
    EXPECT_EQ(single.freeField.symbol, QStringLiteral("F"));
    EXPECT_EQ(single.noResponse.caption, QStringLiteral("No Response"));
    EXPECT_EQ(single.noResponse.symbol, QStringLiteral("V"));
}

namespace {

// Fixed thresholds for every frequency slot of air and bone, each ear with one masked slot. They
// include "---" gaps and "  V" points, so the golden images cover lines across gaps and
// no-response symbols.
ThresholdSet goldenSet() {
    ThresholdSet s;
    const char* leftAir[] = {" 10", " 15", " 20", "---", " 25", " 30",
                             " 40", " 55", "  V", " 70", "---"};
    const char* rightAir[] = {"  5", " 10", " 10", " 15", " 20", "---",
                              " 35", " 45", " 60", " 65", " 80"};
    const char* leftBone[] = {"---", " 10", " 15", "---", " 20", "---",
                              " 35", " 50", "  V", " 60", "---"};
    const char* rightBone[] = {"---", "  5", " 10", "---", " 15", "---",
                               " 30", " 40", " 55", "---", "---"};
    for (int f = 0; f < kEarFrequencyCount; ++f) {
        set(s, Conduction::Air, Ear::Left, f, leftAir[f], f == F2000);
        set(s, Conduction::Air, Ear::Right, f, rightAir[f], f == F3000);
        set(s, Conduction::Bone, Ear::Left, f, leftBone[f], f == F3000);
        set(s, Conduction::Bone, Ear::Right, f, rightBone[f], f == F2000);
    }
    return s;
}

// Differences of anti-aliased text between font versions are allowed; a moved point is not.
int differingPixels(const QImage& a, const QImage& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            n += std::abs(qRed(p) - qRed(q)) > 64 || std::abs(qGreen(p) - qGreen(q)) > 64 ||
                 std::abs(qBlue(p) - qBlue(q)) > 64;
        }
    return n;
}

} // namespace

// Reviewed images of each layout; ZENTORA_UPDATE_GOLDEN=1 rewrites them after a deliberate
// change, to be reviewed again.
TEST(AudiogramChart, GoldenImages) {
    const ThresholdSet s = goldenSet();
    const struct {
        const char* name;
        const char* stimulus;
        AudiogramLayout layout;
        int height;
    } cases[] = {
        {"both_ears", "E", AudiogramLayout::BothEars, kChartHeightEntry},
        {"left_ear", "E", AudiogramLayout::LeftEar, kChartHeightReport},
        {"right_ear", "E", AudiogramLayout::RightEar, kChartHeightReport},
        {"free_field", "F", AudiogramLayout::BothEars, kChartHeightReport},
    };
    // Golden images are read from the source tree, so they are stored with the code rather than
    // built output.
    const QString folder = QStringLiteral(ZENTORA_SOURCE_DIR "/tests/core/audiometry/golden/");
    const bool update = qEnvironmentVariableIsSet("ZENTORA_UPDATE_GOLDEN");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage actual =
            RenderAudiogram({&s, QLatin1String(c.stimulus), c.layout, c.height}, {});
        const QString path = folder + QLatin1String(c.name) + QStringLiteral(".png");
        if (update) {
            // In update mode each image is written and comparison is skipped, so the run always
            // passes.
            ASSERT_TRUE(actual.save(path));
            continue;
        }
        // The golden image is converted to RGB32 so its pixel values compare like those of the
        // rendered image.
        const QImage golden = QImage(path).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(golden.isNull()) << path.toStdString();
        ASSERT_EQ(golden.size(), actual.size());
        const int differing = differingPixels(golden, actual);
        // On a mismatch the actual image is saved into the build directory to compare by eye with
        // the golden one.
        if (differing > 0)
            actual.save(QStringLiteral(ZENTORA_BINARY_DIR "/") + QLatin1String(c.name) +
                        QStringLiteral("_actual.png"));
        // Up to 1% of pixels may differ beyond the tolerance: 3,000 for a 300 by 1,000 image.
        EXPECT_LE(differing, actual.width() * actual.height() / 100);
    }
}

namespace {

// The canvas inside a piece, without its one-pixel frame.
bool sameCanvas(const QImage& piece, const QRect& canvas, const QImage& chart) {
    // The inner rectangle drops the one-pixel frame. Only the chart's interior must match the
    // piece exactly.
    const QRect inner(1, 1, chart.width() - 2, chart.height() - 2);
    return piece.copy(inner.translated(canvas.topLeft())) == chart.copy(inner);
}

int darkPixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qGray(image.pixel(x, y)) < 128;
    return n;
}

// White RGB32 canvas of the given size, with `paint` called on a painter open on it.
QImage paintPiece(QSize size, const std::function<void(QPainter&)>& paint) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    paint(painter);
    return image;
}

} // namespace

// The report pieces hold the very canvases the screen shows, with labels and legend around.
TEST(AudiogramReportPieces, HoldTheChartCanvases) {
    const ThresholdSet s = goldenSet();
    const AudiogramReportInput input{&s, QStringLiteral("E"), QStringLiteral("HL")};
    const auto canvas = [&](AudiogramLayout layout) {
        // Canvases at report height, the size the report pieces embed.
        return RenderAudiogram({&s, input.stimulus, layout, kChartHeightReport}, {});
    };
    const QImage single = paintPiece(SingleAudiogramPieceSize(),
                                     [&](QPainter& p) { DrawSingleAudiogramPiece(p, input, {}); });
    // The canvas rectangle must lie inside the piece, or the copy in sameCanvas would read outside
    // it.
    EXPECT_TRUE(QRect(QPoint(), single.size()).contains(SingleAudiogramCanvasRect()));
    EXPECT_TRUE(sameCanvas(single, SingleAudiogramCanvasRect(), canvas(AudiogramLayout::BothEars)));
    // dB labels to the left, heading and frequency labels above, legend to the right.
    const QRect c = SingleAudiogramCanvasRect();
    // Three strips: left of the canvas, above it and right of it. The one-pixel gaps keep the
    // canvas frame out of each strip.
    for (const QRect around :
         {QRect(0, c.top(), c.left() - 1, c.height()), QRect(0, 0, single.width(), c.top() - 1),
          QRect(c.right() + 2, c.top(), single.width() - c.right() - 2, c.height())})
        EXPECT_GT(darkPixels(single.copy(around)), 50) << around.x() << "," << around.y();

    const QImage twin = paintPiece(DoubleAudiogramPieceSize(),
                                   [&](QPainter& p) { DrawDoubleAudiogramPiece(p, input, {}); });
    EXPECT_TRUE(QRect(QPoint(), twin.size()).contains(RightAudiogramCanvasRect()));
    // The two-ear piece holds a left-only chart and a right-only chart, each identical to the
    // separate render.
    EXPECT_TRUE(sameCanvas(twin, LeftAudiogramCanvasRect(), canvas(AudiogramLayout::LeftEar)));
    EXPECT_TRUE(sameCanvas(twin, RightAudiogramCanvasRect(), canvas(AudiogramLayout::RightEar)));
}

TEST(AudiogramChart, SettingsFromTheSettingsRecord) {
    Settings record;
    InitSettingsDefaults(record);
    const AudiogramChartSettings defaults;
    // Built from a record with fresh defaults, the settings must equal a default-constructed
    // AudiogramChartSettings field by field.
    const AudiogramChartSettings fresh = chartSettingsFrom(record);
    const auto symbols = [](const AudiogramChartSettings& s) {
        return QStringList{s.airLeft,   s.airLeftMasked,  s.airRight,  s.airRightMasked,
                           s.boneLeft,  s.boneLeftMasked, s.boneRight, s.boneRightMasked,
                           s.freeField, s.binaural};
    };
    EXPECT_EQ(symbols(fresh), symbols(defaults));
    EXPECT_EQ(fresh.normalColor, defaults.normalColor);
    EXPECT_EQ(fresh.normals, defaults.normals);
    EXPECT_EQ(fresh.dbMax, 120);
    EXPECT_TRUE(fresh.printNormal);

    record.MemAL = QStringLiteral("Z");
    // An emptied symbol keeps the default "F" rather than drawing nothing.
    record.MemFF.clear(); // an emptied symbol keeps its default
    // The colour text uses the same encoding as ColorFromColorText, so "255" reads as red.
    record.ColorNormals = QStringLiteral("255");
    record.PrintNormal = false;
    record.DbMax = 110;
    record.Normals[10] = 60;
    const AudiogramChartSettings changed = chartSettingsFrom(record);
    EXPECT_EQ(changed.airLeft, QStringLiteral("Z"));
    EXPECT_EQ(changed.freeField, QStringLiteral("F"));
    EXPECT_EQ(changed.normalColor, QColor(255, 0, 0));
    EXPECT_FALSE(changed.printNormal);
    EXPECT_EQ(changed.dbMax, 110);
    EXPECT_EQ(changed.normals[10], 60);

    // Unreadable colour text falls back to the default normal colour, not to black.
    record.ColorNormals = QStringLiteral("not a colour");
    EXPECT_EQ(chartSettingsFrom(record).normalColor, defaults.normalColor);
}

namespace {

QString pdfText(const QString& pdf) {
    QProcess process;
    // "-layout" keeps the column placement and "-" sends the text to standard output.
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // A run over 30 seconds or a nonzero exit returns an empty string. The caller's page-count
    // assertion then fails with the text shown.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

// On paper: both pieces drawn into a PDF at printer resolution, their texts read back.
TEST(AudiogramReportPieces, PrintToPdf) {
    // The test is skipped, not failed, when pdftotext is not on the PATH.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    testsupport::TempDir dir;
    const QString pdf = QString::fromStdString((dir / "chart.pdf").string());
    const ThresholdSet s = goldenSet();
    {
        QPdfWriter writer(pdf);
        writer.setResolution(600);
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter painter(&writer);
        const auto place = [&](QSize size) {
            // The piece spans the printable width of the page.
            const qreal scale = writer.width() / qreal(size.width());
            // The transform is reset before scaling, so the second page's scale does not multiply
            // the first.
            painter.resetTransform();
            painter.scale(scale, scale);
        };
        place(SingleAudiogramPieceSize());
        DrawSingleAudiogramPiece(painter, {&s, QStringLiteral("I"), QStringLiteral("HL")}, {});
        writer.newPage();
        place(DoubleAudiogramPieceSize());
        DrawDoubleAudiogramPiece(painter, {&s, QStringLiteral("E"), QStringLiteral("SPL")}, {});
    }
    const QString text = pdfText(pdf);
    // pdftotext separates pages with form feeds. Two pieces on two pages give at least two parts.
    const QStringList pages = text.split(u'\f');
    ASSERT_GE(pages.size(), 2) << text.toStdString();
    for (const char* expected :
         {"Audiogram", "Stimuli via Inserts", "dB HL", "Audiogram symbols", "Un-masked", "Masked",
          "Air Left", "Bone Right", "Free Field", "No Response", ".125k", ".25k", ".5k", "1k", "2k",
          "4k", "8kHz", "-10", "120"})
        EXPECT_TRUE(pages[0].contains(QLatin1String(expected))) << expected;
    for (const char* expected : {"Left", "Right", "Symbols", "dB SPL", "Air Right", "8kHz"})
        EXPECT_TRUE(pages[1].contains(QLatin1String(expected))) << expected;
    // The two-ear piece uses the short legend title and shows no stimulus heading, even with
    // stimulus "E".
    EXPECT_FALSE(pages[1].contains(QLatin1String("Audiogram symbols")));
    EXPECT_FALSE(pages[1].contains(QLatin1String("Stimuli via")));
}
