/*
 * Gives a deriving test a service registry that is ready once the constructor returns. Lookups of
 * the session and the library hand out the fixture's own fakes, which the test can reach directly,
 * while each cubit lookup builds a new object. Bots requests go to the scripted service, whose
 * default answer is an empty list.
 */
#pragma once

#include <QTemporaryDir>

#include <memory>
#include <vector>

#include "services/ai/scripted_ai_service.h"
#include "app/ai/gpt_cubit.h"
#include "app/settings/settings_cubit.h"
#include "app/wiring/search_controller.h"
#include "services/ai/bots_repository.h"
#include "store/box/box_store.h"
#include "test_support.h"
#include "app/wiring/fake_library.h"
#include "app/wiring/fake_session.h"

namespace talvora::test {

// What the state holders of the views need: a session and a library held in memory, a real
// settings box in a temporary folder and a bots service on the loopback interface.
class WiredServices {
protected:
    WiredServices() : _registry("nix") {
        _boxes.setMessageSink([](const std::string&) {});
        _boxes.init(_folder.path().toStdString());
        _service.setHandler([](const ScriptedAiService::Request&) {
            return ScriptedAiService::envelope(nlohmann::json::array());
        });
        BuildSettings settings;
        settings.apiBaseUrl = _service.baseUrl();
        auto bots = std::make_shared<BotsRepository>(std::make_unique<ApiService>(settings, _registry));
        _registry.registerSingleton<IAuthorizationRepository>([this] { return _session; });
        _registry.registerSingleton<IQuickResponseRepository>([this] { return _library; });
        _registry.registerFactory<GPTCubit>([this, bots] {
            // A second reference stays in _gptCubits, so a test can reach the cubit that a lookup
            // gave to a view.
            _gptCubits.push_back(std::make_shared<GPTCubit>(bots, _search));
            return _gptCubits.back();
        });
        _registry.registerFactory<SettingsCubit>([this] {
            auto storage = std::make_shared<SettingsStorage>(_boxes);
            // The lookup blocks here until init is done, so no cubit is handed storage that is
            // still being set up.
            test::await(storage->init());
            return std::make_shared<SettingsCubit>(storage, _registry);
        });
    }

    std::size_t _licenceRequests() const { return _service.requests().size(); }

    // Members are destroyed in reverse order: the store goes before the folder that holds its
    // files.
    QTemporaryDir _folder;
    box::BoxStore _boxes;
    ScriptedAiService _service;
    SearchController _search;
    ServiceLocator _registry;
    std::shared_ptr<FakeSession> _session = std::make_shared<FakeSession>();
    std::shared_ptr<FakeLibrary> _library = std::make_shared<FakeLibrary>();
    std::vector<std::shared_ptr<GPTCubit>> _gptCubits;
};

}  // namespace talvora::test
