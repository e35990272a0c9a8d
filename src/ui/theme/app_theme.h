#pragma once

#include <QColor>
#include <QPalette>

#include "ui/theme/custom_colors.h"

namespace talvora {

enum class Brightness { light, dark };

// One of the two themes: the toolkit's look for a brightness plus the assistant's own colours.
struct AppTheme {
    Brightness brightness;
    QPalette palette;
    CustomColors customColors;

    // Toolkit colours that the controls read, derived from the palette and the brightness.
    QColor focusColor() const { return palette.color(QPalette::Highlight); }
    QColor dividerColor() const;
    QColor shadowColor() const;
    QColor hoverColor() const;
    QColor errorColor() const;
    QColor secondaryTextColor() const;
    // Behind the parts of a text where the search query matched; the palette's text colour
    // stays readable on it.
    QColor matchColor() const;
};

// Created once, on first use.
const AppTheme& lightTheme();
const AppTheme& darkTheme();
const AppTheme& themeFor(Brightness brightness);

// Each colour of each group and role, at position t between two palettes.
QPalette lerpPalette(const QPalette& from, const QPalette& to, double t);

}  // namespace talvora
