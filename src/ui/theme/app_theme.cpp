/*
 * Builds the light and the dark theme, each from a palette, a brightness and four custom colours,
 * and hands out one shared instance of each. The colour methods of AppTheme choose by brightness
 * alone and do not look at the palette. lerpPalette() mixes two palettes colour by colour, which
 * gives the steps between one theme and the other.
 */
#include "ui/theme/app_theme.h"

#include <QStyle>
#include <QStyleFactory>

#include <memory>

namespace talvora {
namespace {

// Written as 0xAARRGGBB, so the leading FF makes each opaque.
constexpr QRgb kGrey = 0xFF9E9E9E;
constexpr QRgb kBlack = 0xFF000000;
// Serves as the link colour of both palettes and both custom sets and as the light highlight, so a
// change here shows in all of them.
constexpr QRgb kBlue = 0xFF2196F3;
constexpr QRgb kPale = 0xFFFBFBFC;

QPalette lightPalette() {
    // The factory passes ownership to the caller and returns null if it has no such style; the
    // palette is then computed from a single light grey.
    std::unique_ptr<QStyle> fusion(QStyleFactory::create("Fusion"));
    QPalette palette = fusion ? fusion->standardPalette() : QPalette(QColor(0xEF, 0xEF, 0xEF));
    palette.setColor(QPalette::Highlight, QColor(kBlue));
    palette.setColor(QPalette::Link, QColor(kBlue));
    palette.setColor(QPalette::PlaceholderText, QColor(0x75, 0x75, 0x75));
    return palette;
}

QPalette darkPalette() {
    // Roles that are not set below keep the values of a default-constructed palette.
    QPalette palette;
    const QColor window(0x30, 0x30, 0x30);
    const QColor base(0x2A, 0x2A, 0x2A);
    const QColor text(0xEE, 0xEE, 0xEE);
    const QColor disabledText(0x80, 0x80, 0x80);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, QColor(0x35, 0x35, 0x35));
    palette.setColor(QPalette::ToolTipBase, QColor(0x44, 0x44, 0x44));
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, QColor(0x9E, 0x9E, 0x9E));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(0x3A, 0x3A, 0x3A));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Light, QColor(0x50, 0x50, 0x50));
    palette.setColor(QPalette::Midlight, QColor(0x44, 0x44, 0x44));
    palette.setColor(QPalette::Mid, QColor(0x2A, 0x2A, 0x2A));
    palette.setColor(QPalette::Dark, QColor(0x20, 0x20, 0x20));
    palette.setColor(QPalette::Shadow, QColor(0x10, 0x10, 0x10));
    palette.setColor(QPalette::Highlight, QColor(0x90, 0xCA, 0xF9));
    palette.setColor(QPalette::HighlightedText, QColor(0x10, 0x10, 0x10));
    palette.setColor(QPalette::Link, QColor(kBlue));
    palette.setColor(QPalette::LinkVisited, QColor(0xB3, 0x9D, 0xDB));
    // Must follow the calls above: setColor() without a group writes all groups, so an earlier
    // disabled colour would be overwritten.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, disabledText);
    }
    return palette;
}

}  // namespace

QColor AppTheme::dividerColor() const {
    // Translucent black or white tints whatever lies beneath. An alpha of 0x1F is 31 of 255, about
    // 12 %.
    return brightness == Brightness::light ? QColor(0, 0, 0, 0x1F) : QColor(255, 255, 255, 0x1F);
}

QColor AppTheme::shadowColor() const {
    // Black in both themes, but about 75 % opaque on dark against 16 % on light, as a faint shadow
    // hardly shows on a dark surface.
    return brightness == Brightness::light ? QColor(0, 0, 0, 0x2A) : QColor(0, 0, 0, 0xC0);
}

QColor AppTheme::hoverColor() const {
    return brightness == Brightness::light ? QColor(0, 0, 0, 0x0A) : QColor(255, 255, 255, 0x0A);
}

QColor AppTheme::errorColor() const {
    return brightness == Brightness::light ? QColor(0xD3, 0x2F, 0x2F) : QColor(0xEF, 0x53, 0x50);
}

QColor AppTheme::secondaryTextColor() const {
    return brightness == Brightness::light ? QColor(0x6B, 0x6B, 0x6B) : QColor(0xB4, 0xB4, 0xB4);
}

QColor AppTheme::matchColor() const {
    return brightness == Brightness::light ? QColor(0xFF, 0xE0, 0x82) : QColor(0x6D, 0x55, 0x00);
}

const AppTheme& lightTheme() {
    // A local static is built on the first call and lives until the program ends, so callers may
    // keep the reference.
    static const AppTheme theme{Brightness::light, lightPalette(),
                                CustomColors(0xFFFFFFFF, kGrey, kBlue, kPale)};
    return theme;
}

const AppTheme& darkTheme() {
    static const AppTheme theme{Brightness::dark, darkPalette(),
                                CustomColors(0xFF222222, kBlack, kBlue, kPale)};
    return theme;
}

const AppTheme& themeFor(Brightness brightness) {
    return brightness == Brightness::light ? lightTheme() : darkTheme();
}

// Values of t outside 0 to 1 are accepted, as lerpRgba() clamps each channel. For example, the
// placeholder grey 0x75 (117) in light and 0x9E (158) in dark give 137.5 at t = 0.5, rounded to
// 138. The colours are written back as solid brushes.
QPalette lerpPalette(const QPalette& from, const QPalette& to, double t) {
    QPalette result = to;
    for (int group = 0; group < QPalette::NColorGroups; ++group) {
        const auto colorGroup = static_cast<QPalette::ColorGroup>(group);
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto colorRole = static_cast<QPalette::ColorRole>(role);
            // NoRole lies inside the counted range but stands for no colour.
            if (colorRole == QPalette::NoRole) continue;
            const QRgb mixed = lerpRgba(from.color(colorGroup, colorRole).rgba(),
                                        to.color(colorGroup, colorRole).rgba(), t);
            result.setColor(colorGroup, colorRole, QColor::fromRgba(mixed));
        }
    }
    return result;
}

}  // namespace talvora
