/*
 * Switches the library between a splash and the main view, following the states of the bloc and of
 * the AI cubit. QuickResponsesScreen::_update runs on a signal from either and builds or drops the
 * two widgets. QuickResponsesView holds the search field, the tabs and the item pane, and gets the
 * content of its first tab through setBody. Typing goes to the shared search controller and to the
 * bloc, whose next state decides that content. The query, the selected tab and the scroll position
 * live in shared controllers, because a splash deletes the view.
 */
#include "ui/screens/quick_responses/quick_responses_screen.h"

#include <QDesktopServices>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTabBar>
#include <QTimer>
#include <QUrl>

#include "app/ai/gpt_cubit.h"
#include "app/quick_responses/progress_cubit.h"
#include "app/quick_responses/quick_responses_bloc.h"
#include "app/quick_responses/show_item_bloc.h"
#include "app/wiring/search_controller.h"
#include "core/build_settings.h"
#include "core/guarded.h"
#include "services/desktop/focus_service/focus_node.h"
#include "services/library/i_quick_response_repository.h"
#include "ui/localization/app_localizations.h"
#include "ui/localization/follow_language.h"
#include "ui/screens/quick_responses/gpt_screen.h"
#include "ui/screens/quick_responses/library_notice_bar.h"
#include "ui/screens/quick_responses/live_updates_indicator.h"
#include "ui/screens/quick_responses/quick_response_actions.h"
#include "ui/screens/quick_responses/quick_responses_search_view.h"
#include "ui/screens/quick_responses/row_delegate.h"
#include "ui/screens/quick_responses/show_item_view.h"
#include "ui/screens/quick_responses/tree_body.h"
#include "ui/screens/quick_responses/start_at_login_offer_bar.h"
#include "ui/splash/initial_splash_screen.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/custom_colors.h"
#include "ui/theme/icons.h"
#include "ui/widgets/custom_text_field.h"
#include "ui/widgets/icon_button.h"
#include "ui/widgets/panel.h"
#include "ui/widgets/text_button.h"
#include "ui/widgets/window_frame_control.h"

namespace talvora {
namespace {

// A query of nothing but spaces counts as none, both when the first tab is chosen and when a
// waiting query is run.
QString trimmedSearch() {
    return QString::fromStdString(searchController().text().value()).trimmed();
}

// Shown in the first tab when the library holds no list.
class EmptyTreeMessage final : public QWidget {
public:
    EmptyTreeMessage() {
        auto* column = new QVBoxLayout(this);
        column->addStretch(1);
        auto* message = new QLabel;
        message->setTextFormat(Qt::PlainText);
        message->setAlignment(Qt::AlignCenter);
        message->setObjectName(QStringLiteral("noQuickAnswersYet"));
        column->addWidget(message, 0, Qt::AlignCenter);
        auto* edit = new TextButton;
        edit->setLink(true);
        edit->setObjectName(QStringLiteral("editLink"));
        connect(edit, &QAbstractButton::clicked, this, [] {
            QDesktopServices::openUrl(QUrl(QString::fromStdString(BuildSettings::fromBuild().webCabinetUrl) +
                                           "/businesses/v2/quick-response"));
        });
        column->addWidget(edit, 0, Qt::AlignCenter);
        column->addStretch(1);
        followLanguage(this, [this, message, edit] {
            const auto& texts = AppLocalizations::of(this);
            message->setText(texts.noQuickAnswersYet());
            edit->setText(texts.editLink());
        });
    }
};

// Flat tabs on the panel colour; the selected one in the focus colour and underlined.
class FlatTabBar final : public QTabBar {
public:
    // The icon is stored together with its tab, since paintEvent finds it by the tab's index. Tabs
    // must be added through this method and not moved or removed, or the icons no longer match.
    void addTab(IconKind kind) {
        _kinds.push_back(kind);
        QTabBar::addTab(QString());
    }

protected:
    QSize tabSizeHint(int index) const override {
        const QSize hint = QTabBar::tabSizeHint(index);
        // With a font 16 px high a tab is at least 36 px high.
        return {hint.width() + 24, std::max(hint.height(), fontMetrics().height() + 20)};
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const AppTheme& theme = currentTheme(this);
        painter.fillRect(rect(), CustomColors::of(this).panelColor());
        painter.fillRect(QRect(0, height() - 1, width(), 1), theme.dividerColor());
        constexpr int kIcon = 18;
        constexpr int kGap = 8;
        for (int i = 0; i < count(); ++i) {
            const QRect tab = tabRect(i);
            const bool selected = i == currentIndex();
            const QColor colour = selected ? theme.focusColor() : theme.secondaryTextColor();
            // In a tab 200 px wide, 200 - 18 - 8 - 16 = 158 is left for the text. A text 100 px
            // wide makes icon, gap and text 126, so they start (200 - 126) / 2 = 37 px from the
            // tab's left edge. The lower bound of 0 matters for tabs narrower than 42 px.
            const QString label = fontMetrics().elidedText(tabText(i), Qt::ElideRight,
                                                           std::max(0, tab.width() - kIcon - kGap - 16));
            const int width = kIcon + kGap + fontMetrics().horizontalAdvance(label);
            const int left = tab.left() + (tab.width() - width) / 2;
            icon(_kinds[std::size_t(i)], colour).paint(&painter, QRect(left, tab.center().y() - kIcon / 2, kIcon, kIcon));
            painter.setPen(colour);
            painter.drawText(QRect(left + kIcon + kGap, tab.top(), width - kIcon - kGap, tab.height()),
                             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label);
            // QRect::bottom() is the last row inside the rectangle, so starting one above it
            // covers exactly the last two rows of the tab. Drawn after the divider, so that it
            // lies on top.
            if (selected) painter.fillRect(QRect(tab.left(), tab.bottom() - 1, tab.width(), 2), colour);
        }
    }

private:
    std::vector<IconKind> _kinds;
};

// The thin line between the search field and the buttons of the top bar.
class VerticalDivider final : public QWidget {
public:
    QSize sizeHint() const override { return {1, 28}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), currentTheme(this).dividerColor());
    }
};

// The panel becomes the parent of the content through its layout and deletes it with itself. The
// margin keeps the content clear of the shadow extent by 4 px.
QWidget* inPanel(QWidget* content) {
    auto* panel = new Panel;
    auto* layout = new QVBoxLayout(panel);
    const int inset = Panel::kShadowExtent + 4;
    layout->setContentsMargins(inset, inset, inset, inset);
    layout->addWidget(content);
    return panel;
}

}  // namespace

// The choice follows the tree as it is at the call, and the empty message does not watch the
// repository. QuickResponsesScreen::_update calls this again after search results or a splash. The
// widget has no parent until setBody places it.
QWidget* buildQuickResponsesTreeView(const QuickResponsesHolders& holders) {
    if (holders.repository->quickResponsesTree().value().categories().size() == 0) {
        return new EmptyTreeMessage;
    }
    return new TreeBody(holders.repository, holders.showItem, holders.desktop);
}

QuickResponsesView::QuickResponsesView(QuickResponsesHolders holders, QWidget* parent)
    : QWidget(parent), _holders(std::move(holders)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    // Top bar: the search field, then controls kept out of the tab order.
    auto* bar = new QWidget;
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(0, 0, 0, 0);
    _search = new CustomTextField({
        .hint = {},
        .obscure = false,
        .outlined = false,
        .multiline = true,
        .autofocus = true,
        .onChanged =
            [this](const QString& text) {
                // Kept outside the view as well, so that a view built after a splash finds the
                // latest query. The text goes on untrimmed, and the pane is emptied because its
                // item may not be among the new results.
                searchController().text().set(text.toStdString());
                _holders.quickResponses.add(QuickResponsesSearchEvent{text.toStdString()});
                _holders.showItem.add(ShowItemEmptyEvent{});
            },
        .onSubmitted =
            [this](const QString& text) {
                _search->editor()->clearFocus();
                // While the cubit reports loading, QuickResponsesScreen shows the splash and
                // deletes this view, so nothing here may count on the view still being there when
                // the answer comes.
                detach(_holders.gpt.generateMessage(text.toStdString()));
            },
    });
    // A view built after a splash starts with the query typed before it.
    _search->setText(QString::fromStdString(searchController().text().value()));
    // The node belongs to the focus service, so each new view has to attach its own editor;
    // requestMainFocus goes through that node. Without the service there is nothing to attach.
    if (FocusNode* main = _holders.desktop.mainFocusNode()) main->attach(_search->editor());
    barRow->addWidget(_search, 1);
    if (_holders.livePaused) {
        barRow->addWidget(new LiveUpdatesIndicator(*_holders.livePaused), 0, Qt::AlignVCenter);
    }
    barRow->addWidget(new VerticalDivider, 0, Qt::AlignVCenter);
    auto* settings = new IconButton(IconKind::settings);
    settings->setObjectName(QStringLiteral("settingsButton"));
    settings->setFocusPolicy(Qt::NoFocus);
    connect(settings, &QToolButton::clicked, this, [this] {
        if (_holders.openSettings) _holders.openSettings();
    });
    barRow->addWidget(settings);
    auto* frame = new WindowFrameControl(false, false, _holders.frame);
    frame->setFocusPolicy(Qt::NoFocus);
    barRow->addWidget(frame);
    // One grid for the top bar and the panels below it, so that the bar and the tab panel share
    // their column and end at the same x whatever the pane holds.
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(0);
    grid->addWidget(inPanel(bar), 0, 0);

    // Tabs on the left, the pane on the right.
    auto* tabArea = new QWidget;
    auto* tabColumn = new QVBoxLayout(tabArea);
    tabColumn->setContentsMargins(0, 0, 0, 0);
    auto* tabs = new FlatTabBar;
    tabs->addTab(IconKind::list);
    tabs->addTab(IconKind::cloud);
    _tabs = tabs;
    _tabs->setFocusPolicy(Qt::NoFocus);
    _tabs->setExpanding(true);
    _tabs->setDrawBase(false);
    tabColumn->addWidget(_tabs);
    _pages = new QStackedLayout;
    auto* firstPage = new QWidget;
    _firstTab = new QVBoxLayout(firstPage);
    _firstTab->setContentsMargins(0, 0, 0, 0);
    // The notice, and the offer when there are settings, stay at the top of the first tab; setBody
    // adds and replaces what is below them.
    _firstTab->addWidget(new LibraryNoticeBar(_holders.quickResponses, _holders.progress));
    if (_holders.settings) _firstTab->addWidget(new StartAtLoginOfferBar(*_holders.settings));
    _pages->addWidget(firstPage);
    _pages->addWidget(new GPTScreen(_holders.gpt, _holders.desktop));
    tabColumn->addLayout(_pages, 1);
    connect(_tabs, &QTabBar::currentChanged, this, [this](int index) {
        _pages->setCurrentIndex(index);
        // Going to the AI tab empties the pane; going back to the library does not bring the item
        // back.
        if (index == 1) _holders.showItem.add(ShowItemEmptyEvent{});
    });
    // The tab outlives the view: entering the screen again shows the one left, or the AI tab
    // when a query is waiting.
    const int tab = !trimmedSearch().isEmpty() ? 1 : sharedViewControllers().selectedTab.value();
    // The bar starts at tab 0, so just a later one needs setting, and an index past the last tab
    // is ignored. The order matters: the page handler is connected already, so the page follows,
    // while the handler that saves the index comes after, so opening the AI tab for a waiting
    // query does not overwrite the saved choice.
    if (tab > 0 && tab < _tabs->count()) _tabs->setCurrentIndex(tab);
    connect(_tabs, &QTabBar::currentChanged, this,
            [](int index) { sharedViewControllers().selectedTab.set(index); });

    grid->addWidget(inPanel(tabArea), 1, 0);
    _pane = new ShowItemView(_holders.showItem, _holders.desktop);
    grid->addWidget(_pane, 1, 1);
    // Of 1000 px to share, the left column gets about 600 and the pane 400, unless a minimum size
    // needs more. Spare height goes to the second row, so the top bar does not grow with the
    // window.
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    grid->setRowStretch(1, 1);
    column->addLayout(grid, 1);

    followLanguage(this, [this, settings] {
        const auto& texts = AppLocalizations::of(this);
        settings->setAccessibleName(texts.settingsTitle());
        _search->setHint(texts.searchHint());
        _tabs->setTabText(0, texts.quickResponsesLabel());
        _tabs->setTabText(1, texts.neuralNetwork());
    });
}

// The old body is hidden at once because deleteLater waits for the event loop, and until then both
// would share the tab. The layout makes the new body a child of this tab. It must not be the body
// already set, which would be hidden and deleted.
void QuickResponsesView::setBody(QWidget* body) {
    if (_body) {
        _body->hide();
        _body->deleteLater();
    }
    _body = body;
    _firstTab->addWidget(body);
}

void QuickResponsesView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A widget can be shown many times, for example when its window comes back, but the scroll
    // position and the waiting query are handled once per view. The flag is set before the calls,
    // so a show event they might cause does not repeat them.
    if (_neuralDone) return;
    _neuralDone = true;
    _restoreSearchScroll();
    _initNeural();
}

// Once the field has laid out its text: back to where the last view left it, then follow it.
void QuickResponsesView::_restoreSearchScroll() {
    QScrollBar* bar = _search->textScrollBar();
    if (bar == nullptr) return;
    // The zero timer lets events already queued run first; with the bar as its context it does not
    // fire once the bar is gone. The value is set before the bar is followed, so changes during
    // the first layout do not overwrite the saved one. setValue clamps: a saved 120 with a maximum
    // of 80 gives 80, and following starts from there.
    QTimer::singleShot(0, bar, guarded([bar] {
                           bar->setValue(sharedViewControllers().searchScroll.value());
                           connect(bar, &QScrollBar::valueChanged, bar, [](int value) {
                               sharedViewControllers().searchScroll.set(value);
                           });
                       }));
}

void QuickResponsesView::_initNeural() {
    // A query left from before this view was built is run again, in the AI tab and in the library.
    // It is sent trimmed here, unlike in onChanged.
    const QString query = trimmedSearch();
    if (query.isEmpty()) return;
    detach(_holders.gpt.generateMessage(query.toStdString()));
    _holders.quickResponses.add(QuickResponsesSearchEvent{query.toStdString()});
    _holders.showItem.add(ShowItemEmptyEvent{});
}

QuickResponsesScreen::QuickResponsesScreen(QuickResponsesHolders holders, QWidget* parent)
    : QWidget(parent), _holders(std::move(holders)), _stack(new QStackedLayout(this)) {
    // The first call fills the stack without waiting for a signal. The listeners ignore the value
    // they are given, as _update reads both holders anew, so it does not matter which of them
    // spoke.
    _update();
    _holders.quickResponses.listen(this, [this](const QuickResponsesStatePtr&) { _update(); });
    _holders.gpt.listen(this, [this](const int&) { _update(); });
}

// A typical run: with no state yet the splash is shown; a tree state drops it and builds a view
// with the tree; a search state swaps the tree for results in the same view; the next tree state
// builds a new tree.
void QuickResponsesScreen::_update() {
    const auto& state = _holders.quickResponses.state();
    const bool gptLoading = _holders.gpt.loadingState() == GptLoadingState::loading;
    // A missing state, or one of another kind, leaves both search and tree unset and so leads to
    // the splash.
    const auto* search = state ? state->as<QuickResponsesSearchState>() : nullptr;
    const bool tree = state && state->is<QuickResponsesTreeState>();
    if (gptLoading || (!search && !tree)) {
        // Forgotten at once: a state queued before the deletion must build a new view.
        if (_view) _view->deleteLater();
        _view = nullptr;
        // A splash that is already up stays through further loading states instead of starting
        // over.
        if (!_splash) {
            auto* splash = new InitialSplashScreen(_holders.frame);
            splash->bind(_holders.progress, _holders.quickResponses, _holders.repository);
            _splash = splash;
            _stack->addWidget(splash);
        }
        _stack->setCurrentWidget(_splash);
        return;
    }
    // The pointer is cleared along with the deletion, because a null pointer is what makes the
    // next loading state build a new splash.
    if (_splash) _splash->deleteLater();
    _splash = nullptr;
    if (!_view) {
        // The view gets a copy of the holders, since the screen needs its own for the view that
        // follows the next splash.
        _view = new QuickResponsesView(_holders);
        _stack->addWidget(_view);
    }
    _stack->setCurrentWidget(_view);
    if (search) {
        // Null for a missing body, the tree and the empty message alike. Results already on show
        // are kept and refilled, so typing on does not rebuild the list widget.
        auto* results = qobject_cast<QuickResponsesSearchView*>(_view->body());
        if (!results) {
            results = new QuickResponsesSearchView(_holders.repository, _holders.showItem, _holders.desktop);
            _view->setBody(results);
        }
        // The results stay in the state that found them; the list only orders them.
        results->setResults(SearchResultsModel::Results(state, &search->results()));
        // The query comes from the state, not from the field, which may already be ahead of these
        // results. Rows and pane get the same one.
        const QString query = QString::fromStdString(search->query());
        results->setHighlight(query);
        _view->pane()->setHighlight(query);
    } else {
        // The pane outlives the results, so the marks of the last query must be taken off it here.
        _view->pane()->setHighlight({});
        // The tree comes back anew, every node collapsed, only after results or the splash.
        if (!_view->body() || qobject_cast<QuickResponsesSearchView*>(_view->body())) {
            // A tree state that arrives while the tree is on show does not come here, so the nodes
            // the operator opened stay open.
            _view->setBody(buildQuickResponsesTreeView(_holders));
        }
    }
}

}  // namespace talvora
