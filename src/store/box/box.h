#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "store/box/box_file.h"
#include "store/box/box_key.h"
#include "store/box/lock_file.h"
#include "store/box/type_registry.h"
#include "store/box/value.h"

namespace talvora::box {

// A named, persistent map from keys to values, kept as an append-only log of frames in one data
// file. The whole content is read at opening and served from memory; every change appends its
// frames in one write and waits for the disk before it returns, so a change that has returned
// survives a crash of the process or the machine. Raises BoxError (BoxDecodingError,
// BoxLockedError) on failure; a failed change leaves file and memory as they were.
// A box keeps its own copy of the adapters registered when it was opened and shares nothing
// with other boxes, so that one thread at a time may own it.
class Box {
public:
    using MessageSink = std::function<void(const std::string&)>;
    // Called after a change reached the disk; `value` is null for a removal.
    using Listener = std::function<void(const BoxKey& key, const Value* value)>;

    struct Files {
        std::filesystem::path data;
        std::filesystem::path compaction;
        std::filesystem::path lock;
    };

    static constexpr const char* kDataExtension = ".tbox";
    static constexpr const char* kCompactionExtension = ".tboxc";
    static constexpr const char* kLockExtension = ".tlock";

    // Compaction runs when more than this many entries are dead...
    static constexpr std::size_t kCompactionDeletedEntries = 60;
    // ...and they are more than this share of the live ones.
    static constexpr double kCompactionRatio = 0.15;
    // It also runs when the dead frames take more bytes than the live ones and at least this
    // many: a few large values written again and again (a library) keep the file at most twice
    // their size, while small boxes are not rewritten for a few bytes. A change that would get
    // there is written into the compacted file at once instead of being appended first.
    static constexpr std::uint64_t kCompactionDeadBytes = std::uint64_t{64} * 1024;

    // `name` in lower case.
    static Files filesFor(const std::filesystem::path& folder, const std::string& name);

    static std::unique_ptr<Box> open(const std::filesystem::path& folder, const std::string& name,
                                     const TypeRegistry& registry, MessageSink messages);
    // The first half of `open`: takes the lock and opens the data file, so that what can refuse
    // a box (the lock, the folder's rights) raises here, and `read` may then run on another
    // thread. Until then the box holds nothing and takes no change.
    static std::unique_ptr<Box> openUnread(const std::filesystem::path& folder,
                                           const std::string& name, const TypeRegistry& registry,
                                           MessageSink messages);
    // The second half: reads and decodes the data file, raising as `open` does.
    void read();

    ~Box();
    Box(const Box&) = delete;
    Box& operator=(const Box&) = delete;

    const std::string& name() const { return _name; }
    // Where messages such as "Recovering corrupted box." go from now on.
    void setMessageSink(MessageSink messages) { _messages = std::move(messages); }
    const Files& files() const { return _files; }
    bool isOpen() const { return _open; }

    std::size_t length() const { return _entries.size(); }
    bool isEmpty() const { return _entries.empty(); }
    bool containsKey(const BoxKey& key) const { return _entries.contains(key); }
    // Null when the key holds nothing.
    const Value* get(const BoxKey& key) const;
    // The value under the smallest key; null when the box is empty.
    const Value* first() const;
    std::vector<BoxKey> keys() const;
    // Dead frames in the data file since the last compaction or clearing.
    std::size_t deletedEntries() const { return _deletedEntries; }
    // Bytes of the data file that hold live frames, and all of them.
    std::uint64_t liveBytes() const;
    std::uint64_t fileBytes() const { return _end; }

    void put(const BoxKey& key, Value value);
    void putAll(std::vector<std::pair<BoxKey, Value>> entries);
    // Holds `equal` in place of the value under `key`, nothing written: for a caller that
    // decoded the value into objects of its own, so that one copy serves both. `equal` must
    // encode to the same frame. False when the key holds nothing.
    bool keepInstead(const BoxKey& key, Value equal);
    // Stores under one more than the highest integer key seen; returns that key.
    std::uint32_t add(Value value);
    // Writes a deletion frame only for keys the box holds.
    void deleteKey(const BoxKey& key);
    void deleteAll(const std::vector<BoxKey>& keys);
    // Empties the data file; the next added value gets key 0. Returns how many entries went.
    std::size_t clear();
    // Rewrites the data file with the live frames only.
    void compact();
    // Releases the files; the box can no longer be used.
    void close();

    int listen(Listener listener);
    void stopListening(int id);

private:
    struct Entry {
        Value value;
        std::uint64_t offset = 0;
        std::uint32_t length = 0;
    };
    struct Change {
        BoxKey key;
        std::optional<Value> value;  // nothing for a deletion
    };

    Box(std::string name, Files files, const TypeRegistry& registry, MessageSink messages);

    void _openFiles();
    void _read();
    void _apply(const BoxKey& key, std::optional<Value> value, std::uint64_t offset,
                std::uint32_t length);
    void _writeChanges(std::vector<Change> changes);
    // `measured`: the frame's length when already known, else 0.
    void _encodeFrame(std::vector<std::uint8_t>& buffer, const Change& change,
                      std::uint64_t measured = 0) const;
    // A frame's length in bytes, found by encoding it without keeping the bytes.
    std::uint64_t _frameLength(const Change& change) const;
    // Whether a write of this one value, its frame `length` bytes long, goes into the data file
    // as it is encoded: a large value whose write does not compact the file.
    bool _streams(const Change& change, std::uint64_t length) const;
    // Encodes the frame at the end of the data file as it goes.
    void _streamFrame(const BoxKey& key, const Value& value, std::uint32_t length);
    void _compactIfNeeded();
    // Writes the live frames in file order into the compaction file and renames it over the data
    // file. Entries at offsets from `freshBase` on are not in the data file yet: their frames
    // are in `fresh`, at their offset less `freshBase`.
    void _rewrite(const std::vector<std::uint8_t>& fresh, std::uint64_t freshBase);
    // The data file was deleted while open (its folder removed, say): makes the folder, the
    // lock and a data file anew and writes the whole content into it (none when `empty`).
    void _replaceDeletedFiles(bool empty);
    void _notify(const std::vector<Change>& changes);
    void _ensureOpen() const;

    std::string _name;
    Files _files;
    TypeRegistry _registry;
    MessageSink _messages;
    LockFile _lock;
    BoxFile _data;
    bool _open = false;
    bool _compacting = false;
    std::uint64_t _end = 0;  // end of the last good write
    std::map<BoxKey, Entry> _entries;
    std::size_t _deletedEntries = 0;
    std::int64_t _highestIntKey = -1;
    std::vector<std::pair<int, Listener>> _listeners;
    int _lastListenerId = 0;
};

}  // namespace talvora::box
