/*
 * Draws the tag pictures as 16 x 16 transparent images at runtime. TagPicture maps tag 1..15 to
 * index 0..14, takes the fill colour from index / 5 and the shape from index % 5, and drawShape
 * paints that shape with a grey outline. Tag 7, for example, has index 6: the second colour and
 * the square.
 */
#include "core/data/tag_pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <array>
#include <cmath>
#include <numbers>

namespace zentora {

namespace {

constexpr int kSize = 16;

// Five shapes in three colours give fifteen pictures that differ at a glance.
enum class Shape { Circle, Square, Diamond, Triangle, Star };

QPolygonF starPolygon() {
    QPolygonF star;
    // Ten points alternate between radius 7 and 3 around the centre (8, 8), starting straight up
    // and turning 36 degrees each time, giving five outer points.
    for (int i = 0; i < 10; ++i) {
        const double radius = i % 2 == 0 ? 7.0 : 3.0;
        const double angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        star << QPointF(8.0 + radius * std::cos(angle), 8.0 + radius * std::sin(angle));
    }
    return star;
}

void drawShape(QPainter& painter, Shape shape) {
    switch (shape) {
    case Shape::Circle:
        painter.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        break;
    case Shape::Square:
        painter.drawRect(QRectF(2.5, 2.5, 11, 11));
        break;
    case Shape::Diamond:
        painter.drawPolygon(QPolygonF{{8, 1}, {15, 8}, {8, 15}, {1, 8}});
        break;
    case Shape::Triangle:
        painter.drawPolygon(QPolygonF{{8, 1.5}, {14.5, 14}, {1.5, 14}});
        break;
    case Shape::Star:
        painter.drawPolygon(starPolygon());
        break;
    }
}

} // namespace

QImage TagPicture(int tag) {
    if (tag < 1 || tag > kTagPictureCount)
        return {};
    // Each colour covers five consecutive tags: 1-5, 6-10 and 11-15.
    static const std::array<QColor, 3> colours{QColor(0xE0, 0x40, 0x30), QColor(0x30, 0x90, 0x40),
                                               QColor(0x30, 0x60, 0xD0)};
    const int index = tag - 1;
    QImage picture(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
    painter.setBrush(colours[std::size_t(index / 5)]);
    drawShape(painter, Shape(index % 5));
    return picture;
}

} // namespace zentora
