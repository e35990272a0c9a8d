#include "ui/screens/auth/auth_screen_widget.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>

#include "app/auth/auth_bloc.h"
#include "app/auth/auth_read.h"
#include "app/auth/auth_success.h"
#include "app/auth/empty.h"
#include "app/auth/init.h"
#include "core/first_frame.h"
#include "ui/screens/auth/auth_body.h"
#include "ui/screens/settings/pick_language.h"
#include "ui/widgets/circular_progress_indicator.h"
#include "ui/widgets/panel.h"
#include "ui/widgets/window_frame_control.h"

namespace talvora {

AuthScreenWidget::AuthScreenWidget(AuthBloc& bloc, SettingsCubit* settings, FrameActions frame,
                                   QWidget* parent)
    : SidePanelScreen(parent), _bloc(bloc) {
    // The screen takes the window's focus itself, so no field of the form is focused on its own;
    // Tab leads into the e-mail field.
    setFocusPolicy(Qt::StrongFocus);
    auto* column = new QVBoxLayout(panel());
    column->setContentsMargins(0, 0, 0, 0);
    _top = new QHBoxLayout;
    _top->setContentsMargins(0, 0, 0, 0);
    _top->addWidget(new WindowFrameControl(true, false, std::move(frame)), 1);
    column->addLayout(_top);
    _area = new QVBoxLayout;
    column->addLayout(_area, 1);
    // As high as the top row, so that the content sits in the middle of the panel.
    _bottom = new QSpacerItem(0, _top->sizeHint().height(), QSizePolicy::Minimum,
                              QSizePolicy::Fixed);
    column->addSpacerItem(_bottom);
    if (settings) {
        // Measuring the flags costs the start several milliseconds that its first frame, the
        // waiting indicator at most, can do without.
        FirstFrame::after([screen = QPointer(this), settings] {
            if (screen) screen->_addPicker(*settings);
        });
    }

    _show(bloc.state());
    bloc.listen(this, [this](const AuthStatePtr& state) { _schedule(state); });
}

void AuthScreenWidget::_addPicker(SettingsCubit& settings) {
    // Made inside the panel: the only widget with a style sheet, it would be styled again when a
    // layout moved it there.
    _picker = new PickLanguage(settings, panel());
    _top->insertSpacing(0, Panel::kShadowExtent + 4);
    _top->insertWidget(1, _picker, 0, Qt::AlignVCenter);
    _bottom->changeSize(0, _top->sizeHint().height(), QSizePolicy::Minimum, QSizePolicy::Fixed);
    panel()->layout()->invalidate();
    // A layout shows what it is given only when its widget is first shown.
    if (isVisible()) _picker->show();
}

bool AuthScreenWidget::isWaiting() const {
    return qobject_cast<CircularProgressIndicator*>(_content) != nullptr;
}

void AuthScreenWidget::_schedule(AuthStatePtr state) {
    // A failed input check publishes AuthRead and the errors together; only the last state of a
    // loop turn is shown, so the form and its typed texts survive that pair.
    const bool idle = !_pending;
    _pending = std::move(state);
    if (!idle) return;
    QTimer::singleShot(0, this, [this] { _show(std::exchange(_pending, nullptr)); });
}

void AuthScreenWidget::_show(const AuthStatePtr& state) {
    if (const auto* empty = state->as<Empty>()) {
        if (_body) {
            _body->showErrors(*empty);
            return;
        }
        auto* body = new AuthBody(*empty, _bloc);
        _replaceContent(body);
        _body = body;
        return;
    }
    if (state->is<Init>() || state->is<AuthRead>() || state->is<AuthSuccess>()) {
        if (!isWaiting()) _replaceContent(new CircularProgressIndicator);
        return;
    }
    _replaceContent(new QWidget);
}

void AuthScreenWidget::_replaceContent(QWidget* content) {
    if (_content) {
        _area->removeWidget(_content);
        _content->hide();
        _content->deleteLater();
    }
    _body = nullptr;
    _content = content;
    _area->addWidget(content, 0, Qt::AlignCenter);
}

}  // namespace talvora
