/*
 * Holds the program's own icon painting against Qt's SVG renderer. Each icon's shapes are written
 * out as an SVG document, both versions are painted on transparent images of the same size, and
 * the images are compared pixel by pixel. The two rasterisers may differ along antialiased edges,
 * so edges get a wide tolerance, flat areas a narrow one, and the mean over the whole image
 * catches many small differences.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cstdlib>

#include "ui/theme/icon_shapes.h"
#include "ui/theme/icons.h"

namespace talvora {
namespace {

// Red, green and blue all differ, so channels swapped in painting would show.
const QColor kColor(0x20, 0x50, 0xC0);

QString inkName(Ink ink) {
    switch (ink) {
        case Ink::none:
            return QStringLiteral("none");
        case Ink::color:
            return kColor.name();
        case Ink::white:
            return QStringLiteral("#ffffff");
    }
    return {};
}

// The icon written as an SVG document, every attribute spelled out.
QByteArray svgOf(IconKind kind) {
    QString body;
    for (const IconShape& shape : iconShapes(kind)) {
        // The fill is written even when it is none, because SVG fills a shape with black if the
        // attribute is missing.
        QString paint = QStringLiteral(R"( fill="%1")").arg(inkName(shape.fill));
        // A width of zero means no outline, and SVG draws none when the stroke is left out.
        if (shape.stroke.width > 0) {
            paint +=
                QStringLiteral(
                    R"( stroke="%1" stroke-width="%2" stroke-linecap="%3" stroke-linejoin="%4")")
                    .arg(inkName(shape.stroke.ink))
                    .arg(shape.stroke.width)
                    .arg(shape.stroke.cap == Qt::RoundCap    ? "round"
                         : shape.stroke.cap == Qt::SquareCap ? "square"
                                                             : "butt")
                    .arg(shape.stroke.join == Qt::RoundJoin   ? "round"
                         : shape.stroke.join == Qt::BevelJoin ? "bevel"
                                                              : "miter");
        }
        const QRectF& box = shape.box;
        switch (shape.form) {
            case IconShape::Form::path:
                // Both values go into one arg() call, so a percent sign in the first is not taken
                // for a place to put the second.
                body += QStringLiteral(R"(<path d="%1"%2/>)").arg(shape.data.toString(), paint);
                break;
            case IconShape::Form::circle:
                // A circle is stored as its bounding box: a box at 2, 2 that is 20 wide gives the
                // centre 12, 12 and the radius 10.
                body += QStringLiteral(R"(<circle cx="%1" cy="%2" r="%3"%4/>)")
                            .arg(box.center().x())
                            .arg(box.center().y())
                            .arg(box.width() / 2)
                            .arg(paint);
                break;
            case IconShape::Form::rect:
                // Only rx is given; SVG uses it for ry as well, so the corners are round.
                body += QStringLiteral(R"(<rect x="%1" y="%2" width="%3" height="%4" rx="%5"%6/>)")
                            .arg(box.x())
                            .arg(box.y())
                            .arg(box.width())
                            .arg(box.height())
                            .arg(shape.cornerRadius)
                            .arg(paint);
                break;
        }
    }
    return QStringLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">%1</svg>)")
        .arg(body)
        .toUtf8();
}

QImage blank(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be cleared before painting.
    image.fill(Qt::transparent);
    return image;
}

struct Difference {
    double mean = 0;    // of every channel of every pixel, 0..255
    int worstFlat = 0;  // where the reference and its neighbours are one colour
    int worstEdge = 0;  // elsewhere: antialiased edges
};

// Compares channel by channel. A pixel whose 3 × 3 neighbourhood in the reference is uniform
// lies inside a shape or outside all of them, where antialiasing cannot excuse a difference.
Difference compare(const QImage& image, const QImage& reference) {
    Difference difference;
    // Both images have to be square and of this size; nothing here checks it.
    const int size = reference.width();
    auto uniformAround = [&](int x, int y) {
        const QRgb centre = reference.pixel(x, y);
        // The neighbourhood is cut off at the border, so a corner pixel is compared with three
        // neighbours, not eight.
        for (int ny = std::max(0, y - 1); ny <= std::min(size - 1, y + 1); ++ny) {
            for (int nx = std::max(0, x - 1); nx <= std::min(size - 1, x + 1); ++nx) {
                if (reference.pixel(nx, ny) != centre) return false;
            }
        }
        return true;
    };
    long total = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const QRgb a = image.pixel(x, y);
            const QRgb b = reference.pixel(x, y);
            const int worst =
                std::max({std::abs(qAlpha(a) - qAlpha(b)), std::abs(qRed(a) - qRed(b)),
                          std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
            total += std::abs(qAlpha(a) - qAlpha(b)) + std::abs(qRed(a) - qRed(b)) +
                     std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
            // The reference alone decides which bound a pixel counts towards, so a stray mark
            // painted in an empty area is held to the narrow one.
            int& bound = uniformAround(x, y) ? difference.worstFlat : difference.worstEdge;
            bound = std::max(bound, worst);
        }
    }
    // Four channels per pixel: at 24 px the total is divided by 2304.
    difference.mean = double(total) / (4.0 * size * size);
    return difference;
}

TEST(Icons, DrawnAsAnSvgRendererDrawsTheirShapes) {
    for (int kind = 0; kind < kIconKindCount; ++kind) {
        for (const int size : {24, 48}) {
            SCOPED_TRACE(testing::Message() << "icon " << kind << " at " << size << " px");
            QSvgRenderer renderer(svgOf(IconKind(kind)));
            ASSERT_TRUE(renderer.isValid());
            // Each painter lives in a block of its own so that it has finished before its image is
            // read.
            QImage reference = blank(size);
            {
                QPainter painter(&reference);
                painter.setRenderHint(QPainter::Antialiasing);
                renderer.render(&painter, QRectF(0, 0, size, size));
            }
            QImage image = blank(size);
            {
                QPainter painter(&image);
                icon(IconKind(kind), kColor).paint(&painter, QRect(0, 0, size, size));
            }
            const Difference difference = compare(image, reference);
            // Two per cent of the full range, or 5.1 of 255.
            EXPECT_LT(difference.mean, 255 * 0.02);
            EXPECT_LE(difference.worstFlat, 24);
            // An edge pixel may be covered to a different degree by each rasteriser, hence four
            // times the flat tolerance.
            EXPECT_LE(difference.worstEdge, 96);
        }
    }
}

}  // namespace
}  // namespace talvora
