/*
 * Draws the small coloured badge for a paragraph's icon tag and keeps one icon per tag for the run
 * of the program. badgeFor picks the letters and colour for a tag, and drawBadge paints them on an
 * 18-pixel transparent square. paragraphTagIcon draws each tag once, caches the icon, and returns
 * the cached icon on later calls.
 */
#include "gui/audiometry/paragraph_tag_icon.h"

#include "core/audiometry/paragraphs.h"

#include <QFont>
#include <QHash>
#include <QPainter>
#include <QPixmap>

namespace zentora::gui {

namespace {

struct Badge {
    QString letters;
    QColor colour;
};

// A tag not listed here gets a grey badge whose text is the tag number; for example, tag 3 shows
// "3".
Badge badgeFor(int tag) {
    switch (tag) {
    case 20:
        return {QStringLiteral("H"), QColor(0x1f, 0x5f, 0xbf)}; // hearing test
    case 13:
        return {QStringLiteral("T"), QColor(0x00, 0x85, 0x7a)}; // tympanometry
    case 14:
        return {QStringLiteral("E"), QColor(0x6a, 0x3d, 0x9a)}; // ENG
    case 15:
        return {QStringLiteral("B"), QColor(0xb1, 0x59, 0x28)}; // BOA
    case 16:
        return {QStringLiteral("R"), QColor(0x8c, 0x1d, 0x40)}; // BERA
    case 17:
        return {QStringLiteral("O"), QColor(0x2e, 0x7d, 0x32)}; // OAE
    case 7:
        return {QStringLiteral("N"), QColor(0xc9, 0x9a, 0x00)}; // note
    case 11:
        return {QStringLiteral("Hx"), QColor(0x55, 0x55, 0x55)}; // history
    default:
        return {QString::number(tag), QColor(0x90, 0x90, 0x90)};
    }
}

QIcon drawBadge(const Badge& badge) {
    constexpr int size = 18;
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(badge.colour);
    painter.drawRoundedRect(QRectF(1, 1, size - 2, size - 2), 3, 3);
    QFont font = painter.font();
    font.setBold(true);
    // Two-character text, such as "Hx" or a two-digit tag number, gets the smaller size so that it
    // fits inside the square.
    font.setPixelSize(badge.letters.size() > 1 ? 9 : 12);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, badge.letters);
    painter.end();
    return QIcon(pixmap);
}

} // namespace

QIcon paragraphTagIcon(int tag) {
    // The no-tag value returns an empty icon before the cache is checked, so no icon is ever
    // stored for it.
    if (tag == kNoParagraphTag)
        return {};
    static QHash<int, QIcon> drawn;
    auto it = drawn.find(tag);
    if (it == drawn.end())
        it = drawn.insert(tag, drawBadge(badgeFor(tag)));
    return it.value();
}

} // namespace zentora::gui
