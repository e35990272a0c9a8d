/*
 * Runs the search's matcher on UTF-8 copies of the strings and converts the byte ranges it returns
 * into QString positions, which text formatting needs. An empty text or query gives no spans.
 */
#include "ui/widgets/match_spans.h"

#include <string_view>

#include "domain/search/match_ranges.h"
#include "ui/theme/app_theme.h"

namespace talvora {

std::vector<Span> matchSpans(const QString& text, const QString& query) {
    std::vector<Span> spans;
    if (query.isEmpty() || text.isEmpty()) return spans;
    const QByteArray utf8 = text.toUtf8();
    const QByteArray needle = query.toUtf8();
    const auto ranges =
        matchRanges(std::string_view(utf8.constData(), std::size_t(utf8.size())),
                    std::string_view(needle.constData(), std::size_t(needle.size())));
    // One walk over the bytes, counting UTF-16 units: four-byte characters take two.
    std::size_t byte = 0;
    int unit = 0;
    // The walk only moves forward, so targets must not decrease; the ranges have to come in order
    // and without overlap. After a two-byte letter and a four-byte emoji, byte 6 becomes unit 3.
    const auto unitAt = [&](std::size_t target) {
        while (byte < target) {
            const auto lead = static_cast<unsigned char>(utf8[qsizetype(byte)]);
            const std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            byte += length;
            unit += length == 4 ? 2 : 1;
        }
        return unit;
    };
    for (const TextRange& range : ranges) {
        // Converted first, because the walk cannot return from the end to the start.
        const int start = unitAt(range.begin);
        spans.push_back({start, unitAt(range.end) - start});
    }
    return spans;
}

QTextCharFormat matchFormat(const AppTheme& theme) {
    QTextCharFormat format;
    format.setBackground(theme.matchColor());
    format.setForeground(theme.palette.color(QPalette::Text));
    return format;
}

}  // namespace talvora
