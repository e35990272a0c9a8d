/*
 * Builds a popup of fixed size that lists the texts of the error log and rebuilds the list
 * whenever the log reports a change. The constructor creates the layout first, fills it from the
 * current state and then listens for changes. The caller places and shows the panel with popUnder,
 * and closing it also deletes it.
 */
#include "ui/widgets/error_log_panel.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

#include "core/error_logs_cubit.h"
#include "ui/shell/app.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/text_button.h"

namespace talvora {

ErrorLogPanel::ErrorLogPanel(ErrorLogsCubit& errorLogs, QWidget* parent)
    : QFrame(parent, Qt::Popup), _errorLogs(errorLogs) {
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    // The fixed size makes width() and height() right in popUnder, before the panel is first
    // shown.
    setFixedSize(kSize);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 10, 8, 8);
    column->setSpacing(6);

    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Error logs"), this);
    title->setTextFormat(Qt::PlainText);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto* clear = new TextButton(QStringLiteral("Clear"), this);
    clear->setObjectName(QStringLiteral("clearErrorLogs"));
    connect(clear, &QPushButton::clicked, this, [this] {
        _errorLogs.clear();
        // WA_DeleteOnClose deletes the panel later, from the event loop, so it outlives this
        // handler.
        close();
    });
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(clear);
    column->addLayout(header);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The list takes the width of the scroll area, so long entries wrap instead of running out of
    // view.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget(scroll);
    _entries = new QVBoxLayout(list);
    _entries->setContentsMargins(0, 0, 6, 0);
    _entries->setSpacing(6);
    _entries->setAlignment(Qt::AlignTop);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);

    _show(_errorLogs.state());
    _errorLogs.listen(this, [this](const std::vector<std::string>& entries) { _show(entries); });
}

void ErrorLogPanel::_show(const std::vector<std::string>& entries) {
    // takeAt hands over the layout item, which does not own its widget, so both are deleted.
    while (QLayoutItem* item = _entries->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const App* app = App::of(parentWidget());
    const QColor red = (app ? app->theme().theme() : lightTheme()).errorColor();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Lines go only between entries: three entries give three labels and two lines.
        if (i > 0) {
            auto* line = new QFrame;
            line->setFrameShape(QFrame::HLine);
            line->setFrameShadow(QFrame::Plain);
            _entries->addWidget(line);
        }
        auto* entry = new QLabel;
        entry->setObjectName(QStringLiteral("errorLogEntry"));
        entry->setTextFormat(Qt::PlainText);
        entry->setText(QString::fromStdString(entries[i]));
        entry->setWordWrap(true);
        entry->setTextInteractionFlags(Qt::TextSelectableByMouse);
        QPalette palette = entry->palette();
        palette.setColor(QPalette::WindowText, red);
        entry->setPalette(palette);
        _entries->addWidget(entry);
    }
}

void ErrorLogPanel::popUnder(const QWidget* anchor) {
    // Aligns the right edges: for an anchor 30 wide and a panel 340 wide, x is -310 from the
    // anchor's left edge.
    QPoint place = anchor->mapToGlobal(QPoint(anchor->width() - width(), anchor->height()));
    if (const QScreen* screen = anchor->screen()) {
        const QRect area = screen->availableGeometry();
        // std::clamp needs an upper bound no lower than the lower one. The inner max ensures that
        // on a screen smaller than the panel, whose top left corner then stays in view.
        place.setX(std::clamp(place.x(), area.left(), std::max(area.left(), area.right() - width())));
        place.setY(std::clamp(place.y(), area.top(), std::max(area.top(), area.bottom() - height())));
    }
    move(place);
    show();
}

}  // namespace talvora
