#pragma once

#include <QCoroTask>

#include <memory>

#include "ui/widgets/side_panel_screen.h"
#include "ui/widgets/window_frame_control.h"

class QLabel;
class QPushButton;
class QStackedLayout;

namespace talvora {

class GPTCubit;
class IAuthorizationRepository;
class IKeyEventManager;
class IQuickResponseRepository;
class IUpdateService;
class NavigationService;
class ProgressCubit;
class QuickResponsesBloc;
class SettingsCubit;
class PickLanguage;
class CustomCheckBox;

// The settings page: the version, the language, reloading the library, the update check,
// signing out and starting with the session. Reached from the library screen and left through the frame's back arrow.
class SettingsScreen : public SidePanelScreen {
    Q_OBJECT
public:
    struct Dependencies {
        SettingsCubit& settings;
        GPTCubit& gpt;
        ProgressCubit& progress;
        QuickResponsesBloc& quickResponses;
        std::shared_ptr<IQuickResponseRepository> repository;
        std::shared_ptr<IAuthorizationRepository> session;
        std::shared_ptr<IUpdateService> updates;  // none: the check does nothing
        std::shared_ptr<NavigationService> navigation;
        // Says whether the operator must bind the window to a key themselves; none: never.
        std::shared_ptr<IKeyEventManager> keys = nullptr;
        // The frame strip's window buttons and log; its back arrow goes through `navigation`.
        FrameActions frame = {};
    };

    explicit SettingsScreen(Dependencies dependencies, QWidget* parent = nullptr);

    QLabel* versionLine() const { return _version; }
    bool versionKnown() const;
    PickLanguage* languagePicker() const { return _picker; }
    QPushButton* updateCategoriesButton() const { return _updateCategories; }
    QPushButton* checkUpdateButton() const { return _checkUpdate; }
    QPushButton* logOutButton() const { return _logOut; }
    // Only where the system can start the assistant with the session.
    CustomCheckBox* startAtLoginBox() const { return _startAtLogin; }
    CustomCheckBox* pasteAfterCopyBox() const { return _pasteAfterCopy; }
    // Only where the desktop keeps the global keys to itself.
    QLabel* keyBindingNotice() const { return _keyBinding; }

private:
    QCoro::Task<void> _reloadLibrary();
    void _showVersion();

    Dependencies _deps;
    QStackedLayout* _versionSlot;
    QLabel* _version;
    PickLanguage* _picker;
    QPushButton* _updateCategories;
    QPushButton* _checkUpdate;
    QPushButton* _logOut;
    CustomCheckBox* _startAtLogin = nullptr;
    CustomCheckBox* _pasteAfterCopy = nullptr;
    QLabel* _keyBinding = nullptr;
};

}  // namespace talvora
