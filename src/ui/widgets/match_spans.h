#pragma once

#include <QString>
#include <QTextCharFormat>
#include <vector>

namespace talvora {

struct AppTheme;

// Characters [start, start + length) of a QString.
struct Span {
    int start = 0;
    int length = 0;
    bool operator==(const Span&) const = default;
};

// Where the search finds `query` in `text`, in the string's own positions (UTF-16 units).
std::vector<Span> matchSpans(const QString& text, const QString& query);

// How a match is drawn: the theme's match colour behind the text's own colour.
QTextCharFormat matchFormat(const AppTheme& theme);

}  // namespace talvora
