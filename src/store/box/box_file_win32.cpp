// The files of a box on Windows, in plain Win32.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "store/box/box_error.h"
#include "store/box/box_file.h"
#include "store/box/lock_file.h"

namespace talvora::box {

namespace {

// The header's kClosed, -1, is the same value as INVALID_HANDLE_VALUE, so the cast works in both
// directions for open and closed handles.
HANDLE native(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// FormatMessageA allocates the text itself, so it is copied into a string and then given back with
// LocalFree. Inserts are ignored because system messages may hold placeholders such as %1 for
// which no arguments are passed here.
std::string reason(DWORD error) {
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    std::string words = length > 0 && text != nullptr ? std::string(text, length) : std::string();
    if (text != nullptr) LocalFree(text);
    // System messages end in a full stop and a line break; "Access is denied." with its line break
    // becomes "Access is denied", which fits into a longer message.
    while (!words.empty() &&
           (words.back() == '\n' || words.back() == '\r' || words.back() == '.')) {
        words.pop_back();
    }
    // An error the system has no text for still gives a reason that is not empty.
    return words.empty() ? "Windows error " + std::to_string(error) : words;
}

// Win32 takes the 64-bit offset in two halves: 0x100000002 becomes OffsetHigh 1 and Offset 2.
OVERLAPPED at(std::uint64_t offset) {
    OVERLAPPED position{};
    position.Offset = static_cast<DWORD>(offset);
    position.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return position;
}

// ReadFile and WriteFile count in 32 bits, so one call gets at most 2147483647 bytes and the
// callers loop for the rest: 3000000000 bytes go as 2147483647 and then 852516353. A bare cast
// would turn exactly 4 GiB into 0.
DWORD chunk(std::size_t size) {
    return static_cast<DWORD>(std::min<std::size_t>(size, std::numeric_limits<DWORD>::max() / 2));
}

}  // namespace

BoxFile::BoxFile(const std::filesystem::path& path, Mode mode) : _path(path) {
    DWORD access = GENERIC_READ | GENERIC_WRITE;
    DWORD disposition = OPEN_EXISTING;
    switch (mode) {
        case Mode::readWrite: break;
        // OPEN_ALWAYS keeps the content of an existing file and creates a missing one, whereas
        // CREATE_ALWAYS below empties an existing one.
        case Mode::createReadWrite: disposition = OPEN_ALWAYS; break;
        case Mode::createTruncateWrite:
            access = GENERIC_WRITE;
            disposition = CREATE_ALWAYS;
            break;
    }
    // Sharing delete lets the compaction file be renamed over the data file.
    const HANDLE handle = CreateFileW(path.c_str(), access,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    // `_handle` is still kClosed here, and the error code must be read before another system call
    // replaces it.
    if (handle == INVALID_HANDLE_VALUE) _fail("open");
    _handle = reinterpret_cast<std::intptr_t>(handle);
}

BoxFile::BoxFile(BoxFile&& other) noexcept
    : _path(std::move(other._path)), _handle(std::exchange(other._handle, kClosed)) {}

BoxFile& BoxFile::operator=(BoxFile&& other) noexcept {
    // Assigning a file to itself must not close it.
    if (this != &other) {
        close();
        _path = std::move(other._path);
        _handle = std::exchange(other._handle, kClosed);
    }
    return *this;
}

BoxFile::~BoxFile() { close(); }

void BoxFile::_fail(const char* action) const {
    // Fetched first, since building the message may itself change the thread's last error.
    const std::string why = reason(GetLastError());
    throw BoxError(std::string("Cannot ") + action + " " + _path.string() + ": " + why, why);
}

std::uint64_t BoxFile::size() const {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(native(_handle), &size)) _fail("inspect");
    return static_cast<std::uint64_t>(size.QuadPart);
}

// Trusting the count from readAt rather than the size keeps zero bytes that were never read out of
// the result, should the file shrink between the two calls.
std::vector<std::uint8_t> BoxFile::readAll() const {
    std::vector<std::uint8_t> bytes(size());
    bytes.resize(readAt(0, bytes.data(), bytes.size()));
    return bytes;
}

std::size_t BoxFile::readAt(std::uint64_t offset, std::uint8_t* data, std::size_t size) const {
    std::size_t done = 0;
    while (done < size) {
        // The position travels with each call, so reads and writes do not depend on where an
        // earlier one stopped.
        OVERLAPPED position = at(offset + done);
        DWORD count = 0;
        if (!ReadFile(native(_handle), data + done, chunk(size - done), &count, &position)) {
            // With an explicit offset, reading at or past the end is reported as this error rather
            // than as a success with no bytes; both mean the end here, and the caller sees a short
            // count.
            if (GetLastError() == ERROR_HANDLE_EOF) break;
            _fail("read");
        }
        if (count == 0) break;
        done += count;
    }
    return done;
}

// As each round may cover only part of the data, a failure in a later one leaves the earlier parts
// in the file.
void BoxFile::writeAt(std::uint64_t offset, const std::uint8_t* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        OVERLAPPED position = at(offset + done);
        DWORD count = 0;
        if (!WriteFile(native(_handle), data + done, chunk(size - done), &count, &position)) {
            _fail("write");
        }
        done += count;
    }
}

void BoxFile::truncate(std::uint64_t size) {
    // Sets the end directly, without moving the handle's file pointer first as SetEndOfFile would
    // need.
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    if (!SetFileInformationByHandle(native(_handle), FileEndOfFileInfo, &end, sizeof end)) {
        _fail("truncate");
    }
}

void BoxFile::sync() {
    // FlushFileBuffers requires write access, which all three modes ask for.
    if (!FlushFileBuffers(native(_handle))) _fail("sync");
}

bool BoxFile::isDeleted() const {
    FILE_STANDARD_INFO info{};
    if (!GetFileInformationByHandleEx(native(_handle), FileStandardInfo, &info, sizeof(info))) {
        return false;
    }
    // A file marked for deletion can live on until its last handle is closed, so a pending
    // deletion counts as well as a link count of zero. If the query above fails, the file is taken
    // as still there.
    return info.DeletePending || info.NumberOfLinks == 0;
}

void BoxFile::close() {
    // The exchange marks the object closed, so repeated calls do not close a handle value the
    // system may have given out again.
    if (_handle != kClosed) CloseHandle(native(std::exchange(_handle, kClosed)));
}

void BoxFile::syncFolder(const std::filesystem::path&) {
    // NTFS journals its folder entries itself; a folder cannot be flushed like a file.
}

// A single attempt is enough, as opening and locking are one step here. A second opening fails
// even within the same process, because the share mode applies to each handle.
LockFile::LockFile(const std::filesystem::path& path) : _path(path) {
    // No sharing at all is the lock; the system deletes the file when the handle goes.
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // A file whose deletion is still pending refuses new openings with ERROR_ACCESS_DENIED, so
        // that code is reported as a held lock too.
        if (error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED) {
            throw BoxLockedError("Box is already open elsewhere: " + path.string() + " is locked.");
        }
        throw BoxError("Cannot lock " + path.string() + ": " + reason(error), reason(error));
    }
    _handle = reinterpret_cast<std::intptr_t>(handle);
}

LockFile::LockFile(LockFile&& other) noexcept
    : _path(std::move(other._path)), _handle(std::exchange(other._handle, kClosed)) {}

LockFile& LockFile::operator=(LockFile&& other) noexcept {
    if (this != &other) {
        // Gives up the lock held so far before taking over the other one; overwriting the handle
        // would leave the old file locked until the process ends.
        release();
        _path = std::move(other._path);
        _handle = std::exchange(other._handle, kClosed);
    }
    return *this;
}

LockFile::~LockFile() { release(); }

// Closing the handle both frees the lock and deletes the file through FILE_FLAG_DELETE_ON_CLOSE,
// so nothing is removed by path. The same happens when the process ends without coming here.
void LockFile::release() {
    if (_handle != kClosed) CloseHandle(native(std::exchange(_handle, kClosed)));
}

}  // namespace talvora::box
