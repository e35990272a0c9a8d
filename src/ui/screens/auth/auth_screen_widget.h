#pragma once

#include "app/auth/auth_state.h"
#include "ui/widgets/side_panel_screen.h"
#include "ui/widgets/window_frame_control.h"

class QHBoxLayout;
class QSpacerItem;
class QVBoxLayout;

namespace talvora {

class AuthBloc;
class AuthBody;
class PickLanguage;
class SettingsCubit;

// The sign-in screen: a waiting indicator while the session is checked or a sign-in runs,
// otherwise the form. It never changes screens itself.
class AuthScreenWidget : public SidePanelScreen {
    Q_OBJECT
public:
    // Without settings the screen has no language picker.
    AuthScreenWidget(AuthBloc& bloc, SettingsCubit* settings, FrameActions frame = {},
                     QWidget* parent = nullptr);

    // The form on display, if any.
    AuthBody* body() const { return _body; }
    bool isWaiting() const;
    // Made right after the window's first frame when the start awaits one, else at once.
    PickLanguage* languagePicker() const { return _picker; }

private:
    void _addPicker(SettingsCubit& settings);
    void _schedule(AuthStatePtr state);
    void _show(const AuthStatePtr& state);
    void _replaceContent(QWidget* content);

    AuthBloc& _bloc;
    QHBoxLayout* _top;
    QSpacerItem* _bottom;
    QVBoxLayout* _area;
    QWidget* _content = nullptr;
    AuthBody* _body = nullptr;
    PickLanguage* _picker = nullptr;
    AuthStatePtr _pending;
};

}  // namespace talvora
