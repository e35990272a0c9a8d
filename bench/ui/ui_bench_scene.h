#pragma once

#include <QWidget>

#include <cstddef>
#include <memory>

#include "app/ai/gpt_cubit.h"
#include "app/quick_responses/progress_cubit.h"
#include "app/quick_responses/quick_responses_bloc.h"
#include "app/quick_responses/show_item_bloc.h"
#include "core/locator.h"
#include "services/library/quick_response_repository.h"
#include "ui/screens/quick_responses/quick_responses_screen.h"
#include "ui/shell/app.h"

namespace talvora::bench {

// The quick-responses screen as the assistant shows it (frame, state holders, the real
// repository loaded from stores that hand over `lists` lists of `itemsPerList` generated items),
// in a window of 960 x 756 on the offscreen platform, with the tree on screen.
class UiScene {
public:
    UiScene(std::size_t lists, std::size_t itemsPerList);
    ~UiScene();

    QuickResponsesScreen& screen() { return *_screen; }
    QuickResponsesBloc& bloc() { return *_bloc; }
    std::size_t responses() const;

private:
    ServiceLocator _registry{"nix"};
    std::shared_ptr<QuickResponseRepository> _repository;
    std::unique_ptr<QuickResponsesBloc> _bloc;
    ShowItemBloc _showItem;
    ProgressCubit _progress;
    std::unique_ptr<GPTCubit> _gpt;
    std::unique_ptr<App> _app;
    QuickResponsesScreen* _screen = nullptr;
};

// Runs the loop until `done` holds; false after `timeoutMs`.
bool spinUntil(const std::function<bool()>& done, int timeoutMs = 60000);

// Makes the platform offscreen unless the caller chose one.
void useOffscreenPlatform();

}  // namespace talvora::bench
