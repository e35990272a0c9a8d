#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace talvora::box {

// One open file of a box, read and written at explicit offsets. Every call either does all it
// was asked or raises BoxError naming the file and the system's reason.
class BoxFile {
public:
    enum class Mode { readWrite, createReadWrite, createTruncateWrite };

    BoxFile() = default;
    BoxFile(const std::filesystem::path& path, Mode mode);
    BoxFile(BoxFile&& other) noexcept;
    BoxFile& operator=(BoxFile&& other) noexcept;
    BoxFile(const BoxFile&) = delete;
    BoxFile& operator=(const BoxFile&) = delete;
    ~BoxFile();

    bool isOpen() const { return _handle != kClosed; }
    const std::filesystem::path& path() const { return _path; }

    std::uint64_t size() const;
    std::vector<std::uint8_t> readAll() const;
    // Reads up to `size` bytes; fewer only at the end of the file.
    std::size_t readAt(std::uint64_t offset, std::uint8_t* data, std::size_t size) const;
    // Writes all bytes, however many calls the system needs.
    void writeAt(std::uint64_t offset, const std::uint8_t* data, std::size_t size);
    void truncate(std::uint64_t size);
    // Waits until the data written so far is on the disk.
    void sync();
    // Whether the file was deleted while open (with its folder, say): what is written to it
    // then reaches no file that anyone could open again.
    bool isDeleted() const;
    void close();

    // Makes the folder's entries (created, renamed files) durable.
    static void syncFolder(const std::filesystem::path& folder);

private:
    [[noreturn]] void _fail(const char* action) const;

    // A file descriptor, or a Windows HANDLE; -1 is "closed" for both.
    static constexpr std::intptr_t kClosed = -1;

    std::filesystem::path _path;
    std::intptr_t _handle = kClosed;
};

}  // namespace talvora::box
