#include "ui/theme/icons.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QSvgRenderer>

namespace talvora {
namespace {

// 24 × 24 sources; COLOR is replaced by the colour at paint time.
const char* source(IconKind kind) {
    switch (kind) {
        case IconKind::refresh:
            return R"(<path d="M19.5 12a7.5 7.5 0 1 1-2.2-5.3" fill="none" stroke="COLOR" stroke-width="2" stroke-linecap="round"/>
                      <path d="M20 3.5v5h-5" fill="none" stroke="COLOR" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
        case IconKind::minimize:
            return R"(<path d="M6 17h12" stroke="COLOR" stroke-width="2" stroke-linecap="round"/>)";
        case IconKind::close:
            return R"(<path d="M6.5 6.5l11 11M17.5 6.5l-11 11" stroke="COLOR" stroke-width="2" stroke-linecap="round"/>)";
        case IconKind::back:
            return R"(<path d="M19 12H5.5M11 6l-6 6 6 6" fill="none" stroke="COLOR" stroke-width="2.2" stroke-linecap="round" stroke-linejoin="round"/>)";
        case IconKind::error:
            return R"(<circle cx="12" cy="12" r="9.5" fill="COLOR"/>
                      <path d="M12 7v6.5" stroke="#FFFFFF" stroke-width="2.2" stroke-linecap="round"/>
                      <circle cx="12" cy="17" r="1.3" fill="#FFFFFF"/>)";
        case IconKind::settings:
            return R"(<path d="M10.3 3h3.4l.5 2.4 1.6.9 2.3-.8 1.7 2.9-1.8 1.6v1.9l1.8 1.6-1.7 2.9-2.3-.8-1.6.9-.5 2.4h-3.4l-.5-2.4-1.6-.9-2.3.8-1.7-2.9 1.8-1.6v-1.9L4.2 8.4l1.7-2.9 2.3.8 1.6-.9z" fill="none" stroke="COLOR" stroke-width="1.7" stroke-linejoin="round"/>
                      <circle cx="12" cy="12" r="2.8" fill="none" stroke="COLOR" stroke-width="1.7"/>)";
        case IconKind::eye:
            return R"(<path d="M2.5 12S6 5.5 12 5.5 21.5 12 21.5 12 18 18.5 12 18.5 2.5 12 2.5 12z" fill="none" stroke="COLOR" stroke-width="1.8" stroke-linejoin="round"/>
                      <circle cx="12" cy="12" r="3" fill="none" stroke="COLOR" stroke-width="1.8"/>)";
        case IconKind::eyeOff:
            return R"(<path d="M2.5 12S6 5.5 12 5.5 21.5 12 21.5 12 18 18.5 12 18.5 2.5 12 2.5 12z" fill="none" stroke="COLOR" stroke-width="1.8" stroke-linejoin="round"/>
                      <circle cx="12" cy="12" r="3" fill="none" stroke="COLOR" stroke-width="1.8"/>
                      <path d="M4 20L20 4" stroke="COLOR" stroke-width="1.8" stroke-linecap="round"/>)";
        case IconKind::chevronRight:
            return R"(<path d="M9.5 6l6 6-6 6" fill="none" stroke="COLOR" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
        case IconKind::chevronDown:
            return R"(<path d="M6 9.5l6 6 6-6" fill="none" stroke="COLOR" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
        case IconKind::copy:
            return R"(<rect x="8.5" y="8.5" width="11" height="12" rx="2" fill="none" stroke="COLOR" stroke-width="1.8"/>
                      <path d="M15.5 5.5v-.5a1.5 1.5 0 0 0-1.5-1.5H6A1.5 1.5 0 0 0 4.5 5v10A1.5 1.5 0 0 0 6 16.5h.5" fill="none" stroke="COLOR" stroke-width="1.8" stroke-linecap="round"/>)";
        case IconKind::cloud:
            return R"(<path d="M7 18.5h10.5a4 4 0 0 0 .6-8 6 6 0 0 0-11.5 1.3A3.4 3.4 0 0 0 7 18.5z" fill="none" stroke="COLOR" stroke-width="1.8" stroke-linejoin="round"/>)";
        case IconKind::list:
            return R"(<circle cx="5" cy="6.5" r="1.4" fill="COLOR"/><circle cx="5" cy="12" r="1.4" fill="COLOR"/><circle cx="5" cy="17.5" r="1.4" fill="COLOR"/>
                      <path d="M9 6.5h11M9 12h11M9 17.5h11" stroke="COLOR" stroke-width="1.8" stroke-linecap="round"/>)";
    }
    return "";
}

class LineIconEngine : public QIconEngine {
public:
    LineIconEngine(IconKind kind, QColor color) : _kind(kind), _color(color) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        QColor color = _color;
        if (!color.isValid()) {
            const QPalette palette = QApplication::palette();
            color = palette.color(mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active,
                                  QPalette::ButtonText);
        } else if (mode == QIcon::Disabled) {
            color.setAlphaF(0.4f);
        }
        QString svg = QStringLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">%1</svg>)")
                          .arg(QString::fromLatin1(source(_kind)));
        svg.replace(QStringLiteral("COLOR"), color.name(QColor::HexRgb));
        QSvgRenderer renderer(svg.toUtf8());
        painter->save();
        painter->setOpacity(painter->opacity() * color.alphaF());
        renderer.render(painter, QRectF(rect));
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    QIconEngine* clone() const override { return new LineIconEngine(_kind, _color); }

private:
    IconKind _kind;
    QColor _color;
};

}  // namespace

QIcon icon(IconKind kind, QColor color) { return QIcon(new LineIconEngine(kind, color)); }

}  // namespace talvora
