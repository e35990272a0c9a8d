#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include "core/observable.h"
#include "ui/screens/quick_responses/quick_response_actions.h"
#include "ui/widgets/window_frame_control.h"

class QStackedLayout;
class QTabBar;
class QVBoxLayout;

namespace talvora {

class CustomTextField;
class GPTCubit;
class IQuickResponseRepository;
class ProgressCubit;
class QuickResponsesBloc;
class SettingsCubit;
class ShowItemBloc;
class ShowItemView;

// What the quick-responses views need.
struct QuickResponsesHolders {
    QuickResponsesBloc& quickResponses;
    ShowItemBloc& showItem;
    GPTCubit& gpt;
    ProgressCubit& progress;
    std::shared_ptr<IQuickResponseRepository> repository;
    // Live updates paused; without it the top bar shows no indicator.
    Observable<bool>* livePaused = nullptr;
    // Where the offer to start with the session is answered; without it there is no offer.
    SettingsCubit* settings = nullptr;
    // Focus and key handling; without them the views keep Qt's own.
    DesktopServices desktop = {};
    // The top bar's and the splash's window buttons and error log.
    FrameActions frame = {};
    // The settings button; without it the button does nothing.
    std::function<void()> openSettings = {};
};

// The first tab with the tree: the tree, or a message when the library has no list.
QWidget* buildQuickResponsesTreeView(const QuickResponsesHolders& holders);

// The search field, the two tabs and the response pane.
class QuickResponsesView final : public QWidget {
    Q_OBJECT
public:
    explicit QuickResponsesView(QuickResponsesHolders holders, QWidget* parent = nullptr);

    // The view shown in the first tab; the previous one goes away.
    void setBody(QWidget* body);
    QWidget* body() const { return _body; }
    CustomTextField* searchField() const { return _search; }
    QTabBar* tabs() const { return _tabs; }
    ShowItemView* pane() const { return _pane; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void _initNeural();
    void _restoreSearchScroll();

    QuickResponsesHolders _holders;
    CustomTextField* _search;
    QTabBar* _tabs;
    QStackedLayout* _pages;
    QVBoxLayout* _firstTab;
    QPointer<QWidget> _body;
    ShowItemView* _pane;
    bool _neuralDone = false;
};

// The working screen: the splash while loading, else the view over the tree or the results.
class QuickResponsesScreen final : public QWidget {
    Q_OBJECT
public:
    explicit QuickResponsesScreen(QuickResponsesHolders holders, QWidget* parent = nullptr);
    QuickResponsesView* view() const { return _view; }

private:
    void _update();

    QuickResponsesHolders _holders;
    QStackedLayout* _stack;
    QPointer<QWidget> _splash;
    QPointer<QuickResponsesView> _view;
};

}  // namespace talvora
