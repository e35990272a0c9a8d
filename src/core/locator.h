#pragma once

#include <QCoroTask>

#include <any>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace talvora {

// Thrown when a type is looked up that nobody registered: a programming error, not a runtime
// condition to handle.
class UnregisteredServiceError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

std::string demangledTypeName(const std::type_info& type);

// The process-wide service registry. Types (as a rule interfaces) map to one shared instance or
// to a factory. Each registration may name the environments it is made for; it is skipped
// silently in any other environment.
class ServiceLocator {
public:
    using Environments = std::vector<std::string>;

    explicit ServiceLocator(std::string environment) : _environment(std::move(environment)) {}

    const std::string& environment() const { return _environment; }

    // Builds the instance now (only when the environment matches) and keeps it.
    template <typename T>
    void registerSingleton(const std::function<std::shared_ptr<T>()>& build,
                           const Environments& environments = {}) {
        if (!appliesTo(environments)) return;
        put<T>(Entry{std::any(std::shared_ptr<T>(build())), {}});
    }

    // Builds a new instance at every lookup.
    template <typename T>
    void registerFactory(std::function<std::shared_ptr<T>()> build,
                         const Environments& environments = {}) {
        if (!appliesTo(environments)) return;
        put<T>(Entry{{}, [build = std::move(build)] { return std::any(build()); }});
    }

    // Runs an asynchronous constructor, waits for it, then registers its result as a singleton.
    template <typename T>
    QCoro::Task<void> registerSingletonAsync(std::function<QCoro::Task<std::shared_ptr<T>>()> build,
                                             Environments environments = {}) {
        if (!appliesTo(environments)) co_return;
        std::shared_ptr<T> instance = co_await build();
        put<T>(Entry{std::any(std::move(instance)), {}});
    }

    template <typename T>
    std::shared_ptr<T> get() const {
        const auto found = _entries.find(std::type_index(typeid(T)));
        if (found == _entries.end()) {
            throw UnregisteredServiceError("ServiceLocator: " + demangledTypeName(typeid(T)) +
                                           " is not registered");
        }
        const Entry& entry = found->second;
        return std::any_cast<std::shared_ptr<T>>(entry.factory ? entry.factory() : entry.instance);
    }

    template <typename T>
    bool isRegistered() const {
        return _entries.contains(std::type_index(typeid(T)));
    }

    // Forgets every registration (tests only; the program never unregisters).
    void reset() { _entries.clear(); }
    void setEnvironment(std::string environment) { _environment = std::move(environment); }

private:
    struct Entry {
        std::any instance;
        std::function<std::any()> factory;
    };

    bool appliesTo(const Environments& environments) const;

    template <typename T>
    void put(Entry entry) {
        const auto [_, inserted] = _entries.emplace(std::type_index(typeid(T)), std::move(entry));
        if (!inserted) {
            throw std::logic_error("ServiceLocator: " + demangledTypeName(typeid(T)) +
                                   " is registered twice");
        }
    }

    std::string _environment;
    std::unordered_map<std::type_index, Entry> _entries;
};

// All six environment names, for registrations made everywhere.
inline const ServiceLocator::Environments kAllEnvironments = {"win", "mac", "nix",
                                                              "web", "ios", "android"};

// The one registry of the process, for the build's environment.
ServiceLocator& locator();

}  // namespace talvora
