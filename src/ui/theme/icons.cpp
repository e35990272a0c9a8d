/*
 * Turns the shape tables into QIcons that are drawn as vectors at the size asked for. icon() wraps
 * a kind and a colour in an icon engine; on painting, the engine settles the colour for the icon's
 * mode and paintIcon() draws the shapes. Their outlines are parsed once and shared by all icons,
 * while pens and brushes are chosen on each paint.
 */
#include "ui/theme/icons.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>

#include <array>
#include <vector>

#include "core/logger.h"
#include "ui/theme/icon_shapes.h"
#include "ui/theme/svg_path.h"

namespace talvora {
namespace {

QPainterPath outline(const IconShape& shape) {
    QPainterPath outline;
    switch (shape.form) {
        case IconShape::Form::path: {
            QString error;
            outline = svgPath(shape.data, &error);
            // A parse error is only logged, and the caller still stores an entry, which keeps
            // paths and shapes at matching indexes.
            if (!error.isEmpty()) printToLog("Icon path not drawn: " + error.toStdString());
            break;
        }
        case IconShape::Form::circle:
            outline.addEllipse(shape.box);
            break;
        case IconShape::Form::rect:
            outline.addRoundedRect(shape.box, shape.cornerRadius, shape.cornerRadius);
            break;
    }
    return outline;
}

// The outlines of every icon, parsed on first use.
const std::vector<QPainterPath>& outlines(IconKind kind) {
    static const auto all = [] {
        // Sized from the last enumerator, `list`; a kind added after it would need kIconKindCount
        // to change as well.
        std::array<std::vector<QPainterPath>, kIconKindCount> all;
        for (int i = 0; i < kIconKindCount; ++i) {
            // Keeps the order of iconShapes(), because paintIcon() pairs the two by index.
            for (const IconShape& shape : iconShapes(IconKind(i))) all[i].push_back(outline(shape));
        }
        return all;
    }();
    return all[std::size_t(kind)];
}

QColor inkColor(Ink ink, QColor color) { return ink == Ink::white ? QColor(Qt::white) : color; }

void paintIcon(QPainter* painter, const QRectF& rect, IconKind kind, QColor color) {
    const std::span<const IconShape> shapes = iconShapes(kind);
    const std::vector<QPainterPath>& paths = outlines(kind);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The colour's alpha fades the whole icon, its white parts too.
    painter->setOpacity(painter->opacity() * color.alphaF());
    // The alpha now sits in the painter's opacity. Left in the colour too, it would count twice,
    // turning 0.4 into 0.16.
    color.setAlpha(255);
    painter->translate(rect.topLeft());
    // Pen widths scale along with the shapes: in a 48 pixel square the factor is 2, so a stroke of
    // 2 is drawn 4 pixels wide. A rectangle that is not square stretches the icon.
    painter->scale(rect.width() / kIconBox, rect.height() / kIconBox);
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        const IconShape& shape = shapes[i];
        painter->setBrush(shape.fill == Ink::none ? QBrush() : inkColor(shape.fill, color));
        if (shape.stroke.width > 0 && shape.stroke.ink != Ink::none) {
            painter->setPen(QPen(inkColor(shape.stroke.ink, color), shape.stroke.width,
                                 Qt::SolidLine, shape.stroke.cap, shape.stroke.join));
        } else {
            painter->setPen(Qt::NoPen);
        }
        painter->drawPath(paths[i]);
    }
    painter->restore();
}

class LineIconEngine : public QIconEngine {
public:
    LineIconEngine(IconKind kind, QColor color) : _kind(kind), _color(color) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        QColor color = _color;
        // An invalid colour means none was given. It is looked up at each paint and not stored,
        // which lets the icon follow a palette change.
        if (!color.isValid()) {
            const QPalette palette = QApplication::palette();
            color = palette.color(mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active,
                                  QPalette::ButtonText);
        } else if (mode == QIcon::Disabled) {
            // A given colour has no disabled variant, so it is faded instead; this replaces any
            // alpha it had.
            color.setAlphaF(0.4f);
        }
        paintIcon(painter, QRectF(rect), _kind, color);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        // A new pixmap has undefined content, so it is cleared before the icon is drawn over it.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    // The caller owns the copy. An unset colour is copied as unset, so the clone follows the
    // palette too.
    QIconEngine* clone() const override { return new LineIconEngine(_kind, _color); }

private:
    IconKind _kind;
    QColor _color;
};

}  // namespace

// QIcon takes ownership of the engine.
QIcon icon(IconKind kind, QColor color) { return QIcon(new LineIconEngine(kind, color)); }

}  // namespace talvora
