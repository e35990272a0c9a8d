/*
 * Paints a dot and a short text that are shown while the observed flag is true. The constructor
 * subscribes to the flag and the destructor unsubscribes, so the observable must outlive the
 * widget. The label's text is drawn by paintEvent instead of by QLabel, and sizeHint adds up the
 * same constants, so the two must change together.
 */
#include "ui/screens/quick_responses/live_updates_indicator.h"

#include <QPainter>

#include "ui/localization/app_localizations.h"
#include "ui/localization/follow_language.h"
#include "ui/screens/quick_responses/row_delegate.h"
#include "ui/theme/app_theme.h"

namespace talvora {
namespace {

constexpr int kDot = 7;
constexpr int kGap = 6;
constexpr int kPadding = 6;

}  // namespace

LiveUpdatesIndicator::LiveUpdatesIndicator(Observable<bool>& paused, QWidget* parent)
    : QLabel(parent), _paused(paused) {
    setObjectName(QStringLiteral("liveUpdatesPaused"));
    setTextFormat(Qt::PlainText);
    setFocusPolicy(Qt::NoFocus);
    QFont small = font();
    // A font set in pixels reports a point size of -1 and keeps its size.
    if (small.pointSizeF() > 0) small.setPointSizeF(small.pointSizeF() * 0.88);
    setFont(small);
    // Only ever hidden here: showing a widget without a parent would open a window.
    if (!_paused.value()) hide();
    _listenerId = _paused.addListener([this](const bool& value) { setVisible(value); });
    followLanguage(this, [this] {
        const auto& texts = AppLocalizations::of(this);
        setText(texts.liveUpdatesPaused());
        setToolTip(texts.liveUpdatesPausedHint());
        updateGeometry();
    });
}

LiveUpdatesIndicator::~LiveUpdatesIndicator() { _paused.removeListener(_listenerId); }

QSize LiveUpdatesIndicator::sizeHint() const {
    const QFontMetrics metrics(font());
    // A text 80 px wide gives 6 + 7 + 6 + 80 + 6 = 105; paintEvent then leaves 105 - 12 - 7 - 6 =
    // 80 for the text, so it fits without being elided.
    return {kPadding + kDot + kGap + metrics.horizontalAdvance(text()) + kPadding,
            metrics.height() + 4};
}

void LiveUpdatesIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppTheme& theme = currentTheme(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme.errorColor());
    painter.drawEllipse(QRectF(kPadding, (height() - kDot) / 2.0, kDot, kDot));
    painter.setPen(theme.secondaryTextColor());
    const QRect textRect(kPadding + kDot + kGap, 0, width() - kPadding * 2 - kDot - kGap, height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
}

}  // namespace talvora
