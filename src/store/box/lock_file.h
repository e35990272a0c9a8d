#pragma once

#include <cstdint>
#include <filesystem>

namespace talvora::box {

// The lock file of an open box, held exclusively so that no second opening (in this process or
// another) reads or writes the same box. Deleted again when released.
class LockFile {
public:
    LockFile() = default;
    // Raises BoxLockedError when someone else holds it, BoxError when it cannot be made.
    explicit LockFile(const std::filesystem::path& path);
    LockFile(LockFile&& other) noexcept;
    LockFile& operator=(LockFile&& other) noexcept;
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;
    ~LockFile();

    bool isHeld() const { return _handle != kClosed; }
    void release();

private:
    static constexpr std::intptr_t kClosed = -1;

    std::filesystem::path _path;
    std::intptr_t _handle = kClosed;
};

}  // namespace talvora::box
