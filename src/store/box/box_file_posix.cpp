// The files of a box on POSIX systems.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "store/box/box_error.h"
#include "store/box/box_file.h"
#include "store/box/lock_file.h"

namespace talvora::box {

namespace {

// Copies the text at once, because strerror may reuse its buffer on the next call.
std::string reason(int error) { return std::strerror(error); }

// The header keeps the handle as an intptr_t to suit both systems; here it came from ::open as an
// int, so the narrowing loses nothing.
int fd(std::intptr_t handle) { return static_cast<int>(handle); }

}  // namespace

// Either the object owns an open descriptor afterwards or the constructor throws with none open,
// so the destructor that then does not run is not missed. Mode::readWrite has no O_CREAT and
// therefore fails on a missing file.
BoxFile::BoxFile(const std::filesystem::path& path, Mode mode) : _path(path) {
    // Close-on-exec keeps the descriptor out of programs this process may start.
    int flags = O_CLOEXEC;
    switch (mode) {
        case Mode::readWrite: flags |= O_RDWR; break;
        case Mode::createReadWrite: flags |= O_RDWR | O_CREAT; break;
        // Write-only: readAt on a file opened this way fails. Whatever the file held before is cut
        // away by the opening itself.
        case Mode::createTruncateWrite: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
    }
    do {
        // The mode counts only when the file is created here, readable and writable by its owner
        // alone; an existing file keeps its rights.
        _handle = ::open(path.c_str(), flags, 0600);
    } while (_handle < 0 && errno == EINTR);
    if (_handle < 0) _fail("open");
}

// The source is left at kClosed, so its destructor closes nothing and the descriptor has one
// owner.
BoxFile::BoxFile(BoxFile&& other) noexcept
    : _path(std::move(other._path)), _handle(std::exchange(other._handle, kClosed)) {}

BoxFile& BoxFile::operator=(BoxFile&& other) noexcept {
    // Without this test a self-assignment would close the very file it is meant to keep.
    if (this != &other) {
        close();
        _path = std::move(other._path);
        _handle = std::exchange(other._handle, kClosed);
    }
    return *this;
}

BoxFile::~BoxFile() { close(); }

void BoxFile::_fail(const char* action) const {
    // errno is read before any other text is built, since an allocation or a later call may change
    // it. Callers must likewise call _fail straight after the failed system call.
    const std::string why = reason(errno);
    throw BoxError(std::string("Cannot ") + action + " " + _path.string() + ": " + why, why);
}

std::uint64_t BoxFile::size() const {
    struct stat status {};
    if (::fstat(fd(_handle), &status) != 0) _fail("inspect");
    return static_cast<std::uint64_t>(status.st_size);
}

// The size is taken first and the vector then cut to what was really read: if the file shrinks
// from 100 to 80 bytes in between, 80 come back. An empty file gives an empty vector.
std::vector<std::uint8_t> BoxFile::readAll() const {
    std::vector<std::uint8_t> bytes(size());
    bytes.resize(readAt(0, bytes.data(), bytes.size()));
    return bytes;
}

// pread takes its own offset, so no shared file position is involved. It may deliver less than
// asked: of 10 bytes wanted, a first call giving 4 leads to a second for 6 at offset + 4.
std::size_t BoxFile::readAt(std::uint64_t offset, std::uint8_t* data, std::size_t size) const {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t count = ::pread(fd(_handle), data + done, size - done,
                                      static_cast<off_t>(offset + done));
        if (count < 0) {
            // The interrupted call moved no bytes, so `done` still holds and the same range is
            // asked for again.
            if (errno == EINTR) continue;
            _fail("read");
        }
        // Zero means the end of the file; without leaving here the loop would never finish.
        if (count == 0) break;
        done += static_cast<std::size_t>(count);
    }
    return done;
}

// Nothing is rolled back on failure: parts written by earlier rounds may already be in the file
// when this throws, so the caller must know where its last good data ended. Writing past the end
// lengthens the file.
void BoxFile::writeAt(std::uint64_t offset, const std::uint8_t* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t count = ::pwrite(fd(_handle), data + done, size - done,
                                       static_cast<off_t>(offset + done));
        if (count < 0) {
            if (errno == EINTR) continue;
            _fail("write");
        }
        done += static_cast<std::size_t>(count);
    }
}

void BoxFile::truncate(std::uint64_t size) {
    int result;
    do {
        result = ::ftruncate(fd(_handle), static_cast<off_t>(size));
    } while (result != 0 && errno == EINTR);
    if (result != 0) _fail("truncate");
}

void BoxFile::sync() {
    int result;
    do {
        // fdatasync flushes the data and what is needed to read it back, such as a changed size,
        // but may leave out the file times. The file's name in its folder is a matter for
        // syncFolder.
        result = ::fdatasync(fd(_handle));
    } while (result != 0 && errno == EINTR);
    if (result != 0) _fail("sync");
}

bool BoxFile::isDeleted() const {
    struct stat status {};
    // The link count falls to zero once the last name is gone, also when another file was renamed
    // over this one, while the descriptor goes on working. A failing fstat counts as not deleted.
    return ::fstat(fd(_handle), &status) == 0 && status.st_nlink == 0;
}

void BoxFile::close() {
    // The member is set to kClosed as the descriptor is handed over, so a second close, or the
    // destructor after it, does nothing.
    if (_handle >= 0) ::close(fd(std::exchange(_handle, kClosed)));
}

void BoxFile::syncFolder(const std::filesystem::path& folder) {
    // O_DIRECTORY makes the opening fail if the path names something other than a folder.
    const int handle = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0) {
        const std::string why = reason(errno);
        throw BoxError("Cannot open folder " + folder.string() + ": " + why, why);
    }
    int result;
    do {
        result = ::fsync(handle);
    } while (result != 0 && errno == EINTR);
    // Saved before ::close, which may overwrite errno.
    const int error = errno;
    ::close(handle);
    if (result != 0) {
        throw BoxError("Cannot sync folder " + folder.string() + ": " + reason(error),
                       reason(error));
    }
}

// Never waits for a holder: it returns with the lock held, or throws with no descriptor left open.
LockFile::LockFile(const std::filesystem::path& path) : _path(path) {
    // A holder that releases unlinks the file; whoever locked the unlinked file tries again on
    // the one now at the path, so two holders never both believe they hold the box.
    for (int attempt = 0; attempt < 16; ++attempt) {
        // A file left by a crashed process does no harm: the flock is what counts, not the file's
        // existence, and the system drops it when the process ends.
        _handle = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (_handle < 0) {
            const std::string why = reason(errno);
            throw BoxError("Cannot open lock file " + path.string() + ": " + why, why);
        }
        // flock rather than fcntl: its locks belong to the open file, so a second opening
        // inside the same process is refused as well.
        int result;
        do {
            result = ::flock(fd(_handle), LOCK_EX | LOCK_NB);
        } while (result != 0 && errno == EINTR);
        if (result != 0) {
            const int error = errno;
            ::close(fd(std::exchange(_handle, kClosed)));
            if (error == EWOULDBLOCK) {
                throw BoxLockedError("Box is already open elsewhere: " + path.string() +
                                     " is locked.");
            }
            throw BoxError("Cannot lock " + path.string() + ": " + reason(error), reason(error));
        }
        struct stat held {};
        struct stat atPath {};
        // Inode numbers are unique only within one device, hence both are compared. Say we open
        // inode 7, its holder unlinks it and lets go, and another opening creates inode 9: we lock
        // 7, see 9 at the path, drop 7 and try again. A path that is gone makes stat fail and
        // leads to the same retry.
        if (::fstat(fd(_handle), &held) == 0 && ::stat(path.c_str(), &atPath) == 0 &&
            held.st_dev == atPath.st_dev && held.st_ino == atPath.st_ino) {
            return;
        }
        ::close(fd(std::exchange(_handle, kClosed)));
    }
    throw BoxLockedError("Box is already open elsewhere: " + path.string() + " keeps changing.");
}

LockFile::LockFile(LockFile&& other) noexcept
    : _path(std::move(other._path)), _handle(std::exchange(other._handle, kClosed)) {}

LockFile& LockFile::operator=(LockFile&& other) noexcept {
    if (this != &other) {
        // Must come before the path is replaced, because release unlinks by `_path`.
        release();
        _path = std::move(other._path);
        _handle = std::exchange(other._handle, kClosed);
    }
    return *this;
}

LockFile::~LockFile() { release(); }

// Calling it again does nothing, so the destructor may follow an explicit release.
void LockFile::release() {
    if (_handle < 0) return;
    // Unlinked while still locked, so nobody locks a file that is about to vanish; but only
    // when the path still names this file (it may have gone with its folder and been made anew
    // by the next holder).
    struct stat held {};
    struct stat atPath {};
    if (::fstat(fd(_handle), &held) == 0 && ::stat(_path.c_str(), &atPath) == 0 &&
        held.st_dev == atPath.st_dev && held.st_ino == atPath.st_ino) {
        ::unlink(_path.c_str());
    }
    ::close(fd(std::exchange(_handle, kClosed)));
}

}  // namespace talvora::box
