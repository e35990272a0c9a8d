#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "core/async.h"
#include "platform/secrets/memory_credential_store.h"
#include "store/box/box_test_support.h"
#include "store/box/box_store.h"

namespace talvora::test {

// A credential store that answers a little later, as a real one does.
class SlowCredentialStore : public MemoryCredentialStore {
public:
    QCoro::Task<std::optional<std::string>> read(std::string key) override {
        co_await _pause();
        co_return co_await MemoryCredentialStore::read(std::move(key));
    }
    QCoro::Task<void> write(std::string key, std::string secret) override {
        co_await _pause();
        co_await MemoryCredentialStore::write(std::move(key), std::move(secret));
    }

private:
    static QCoro::Task<void> _pause() { co_await delay(std::chrono::milliseconds(20)); }
};

// Whether any file of the folder holds the text anywhere in its bytes.
inline bool anyFileContains(const std::filesystem::path& folder, const std::string& text) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        const auto bytes = box::test::readFile(entry.path());
        const std::string all(bytes.begin(), bytes.end());
        if (all.find(text) != std::string::npos) return true;
    }
    return false;
}

// A frame with a right checksum whose value is a record of a type id nobody registered.
std::vector<std::uint8_t> undecodableFrame(const box::BoxKey& key);

}  // namespace talvora::test
