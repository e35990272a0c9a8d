/*
 * Keeps a keyed set of values in memory, backed by a file that writes append to. Each change is
 * one frame of length, key, optional value and checksum; a later frame for a key replaces the
 * earlier one, and a frame without a value deletes it. Opening takes the lock, settles which file
 * counts and replays the frames into _entries, which hold each value with its frame's place in the
 * file. A write is encoded, applied to memory, put on the disk and synced, then told to the
 * listeners; if the disk refuses, memory is put back. Once dead frames outweigh live ones, the
 * live ones are copied to a new file that takes the old one's name.
 */
#include "store/box/box.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

#include "store/box/binary_reader.h"
#include "store/box/binary_writer.h"
#include "store/box/box_error.h"
#include "store/box/type_registry.h"
#include "store/box/utf8.h"

namespace talvora::box {

namespace {

constexpr std::uint8_t kIntKey = 0;
constexpr std::uint8_t kTextKey = 1;
// The length word and the checksum take 4 bytes each, so no frame can be shorter.
constexpr std::size_t kMinFrameLength = 8;
// A frame this long is encoded straight into the file, a piece at a time.
constexpr std::uint64_t kStreamedFrameBytes = std::uint64_t{1} << 20;
constexpr std::size_t kStreamPiece = std::size_t{256} * 1024;
constexpr std::size_t kCopyBufferSize = 64000;

// CRC-32 carried from chunk to chunk; the result is the same however the bytes are divided.
std::uint32_t checksum(const std::uint8_t* data, std::size_t size) {
    // zlib takes a uInt length; frames never come near it, but the file as a whole might.
    uLong crc = crc32(0L, Z_NULL, 0);
    while (size > 0) {
        const auto chunk = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
        crc = crc32(crc, data, chunk);
        data += chunk;
        size -= chunk;
    }
    return static_cast<std::uint32_t>(crc);
}

// A frame's key: its kind, then the number, or the text's length and bytes.
void writeKey(BinaryWriter& writer, const BoxKey& key) {
    if (const auto* number = std::get_if<std::uint32_t>(&key)) {
        writer.writeByte(kIntKey);
        writer.writeUint32(*number);
        return;
    }
    const auto& text = std::get<std::string>(key);
    // The key's length is stored in one byte, hence the limit of 255.
    if (text.size() > 255 || !isValidUtf8(text)) {
        throw BoxError("Box keys must be texts of at most 255 bytes of UTF-8.");
    }
    writer.writeByte(kTextKey);
    writer.writeByte(static_cast<std::uint8_t>(text.size()));
    writer.writeRaw(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// The caller makes sure that four bytes are there; unlike BinaryReader, this does no check of its
// own.
std::uint32_t readUint32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

Box::Files Box::filesFor(const std::filesystem::path& folder, const std::string& name) {
    return Files{folder / (name + kDataExtension), folder / (name + kCompactionExtension),
                 folder / (name + kLockExtension)};
}

Box::Box(std::string name, Files files, const TypeRegistry& registry, MessageSink messages)
    : _name(std::move(name)),
      _files(std::move(files)),
      _registry(registry),
      _messages(std::move(messages)) {}

Box::~Box() { close(); }

std::unique_ptr<Box> Box::open(const std::filesystem::path& folder, const std::string& name,
                               const TypeRegistry& registry, MessageSink messages) {
    auto box = openUnread(folder, name, registry, std::move(messages));
    box->_read();
    return box;
}

// Leaves the box locked and its file ready but without entries. Until read() has run, _open is
// false and writing raises.
std::unique_ptr<Box> Box::openUnread(const std::filesystem::path& folder, const std::string& name,
                                     const TypeRegistry& registry, MessageSink messages) {
    std::unique_ptr<Box> box(new Box(name, filesFor(folder, name), registry, std::move(messages)));
    // The lock comes first: resolving the data file may delete or rename files that another
    // holder of the box is still working on.
    box->_lock = LockFile(box->_files.lock);
    box->_openFiles();
    return box;
}

// Replaying a second time would apply each frame over the entries already held and count them as
// replaced.
void Box::read() {
    if (_open) throw BoxError("Box " + _name + " has been read already.");
    _read();
}

void Box::_openFiles() {
    namespace fs = std::filesystem;
    std::error_code error;
    const bool hasData = fs::exists(_files.data, error);
    const bool hasCompaction = fs::exists(_files.compaction, error);
    const fs::path folder = _files.data.parent_path();
    if (hasData && hasCompaction) {
        // An interrupted compaction: the data file is still whole.
        fs::remove(_files.compaction, error);
    } else if (!hasData && hasCompaction) {
        // Only the compacted file is there, so it takes over the data file's name.
        if (_messages) _messages("Restoring compacted file.");
        fs::rename(_files.compaction, _files.data, error);
        if (error) {
            throw BoxError("Cannot restore " + _files.compaction.string() + ": " + error.message());
        }
        // Syncing the folder makes the new name itself last through a power cut.
        BoxFile::syncFolder(folder);
    }
    // Asked before the next line creates the file, as afterwards it would exist in either case.
    const bool created = !fs::exists(_files.data, error);
    _data = BoxFile(_files.data, BoxFile::Mode::createReadWrite);
    if (created) BoxFile::syncFolder(folder);
}

// Replays the file from its start. Broken framing, meaning a short tail, an impossible length or a
// wrong checksum, ends the loop, and the file is cut there. A frame whose checksum holds but whose
// content does not decode raises instead, and the file is left as it is.
void Box::_read() {
    const std::vector<std::uint8_t> bytes = _data.readAll();
    const std::uint8_t* data = bytes.data();
    const std::size_t size = bytes.size();
    std::size_t offset = 0;
    while (offset < size) {
        const std::size_t left = size - offset;
        if (left < 4) break;
        const std::uint32_t length = readUint32(data + offset);
        // The length counts the whole frame, itself and the checksum included. Deleting the number
        // key 5 takes 4 + 1 + 4 + 4 = 13 bytes: the checksum lies at byte 9 and covers the 9 bytes
        // before it.
        if (length < kMinFrameLength || length > left) break;
        const std::uint32_t stored = readUint32(data + offset + length - 4);
        if (checksum(data + offset, length - 4) != stored) break;

        // The reader sees the key and value alone, without the 8 bytes of length and checksum: 5
        // bytes in the case of that 13-byte frame.
        BinaryReader reader(data + offset + 4, length - 8, _registry);
        BoxKey key;
        switch (reader.readByte()) {
            case kIntKey:
                key = reader.readUint32();
                break;
            case kTextKey:
                key = reader.readUtf8(reader.readByte());
                break;
            default:
                throw BoxDecodingError("Unsupported key type. Frame might be corrupted.");
        }
        std::optional<Value> value;
        // Nothing after the key means that the frame deletes it.
        if (reader.remaining() > 0) {
            value = reader.read();
            if (reader.remaining() > 0) {
                throw BoxDecodingError("Frame at offset " + std::to_string(offset) +
                                       " holds bytes after its value.");
            }
        }
        _apply(key, std::move(value), offset, length);
        offset += length;
    }
    if (offset < size) {
        if (_messages) _messages("Recovering corrupted box.");
        // Everything from the first broken frame on goes, so that the next append starts right
        // behind a whole frame.
        _data.truncate(offset);
        _data.sync();
    }
    _end = offset;
    _open = true;
}

// Brings one frame into memory, both when replaying the file and when writing. _deletedEntries
// goes up by one for each entry replaced or removed: putting a key twice and then deleting it
// counts 2. Deleting an absent key changes nothing.
void Box::_apply(const BoxKey& key, std::optional<Value> value, std::uint64_t offset,
                 std::uint32_t length) {
    const auto found = _entries.find(key);
    if (!value) {
        if (found != _entries.end()) {
            _entries.erase(found);
            ++_deletedEntries;
        }
        return;
    }
    if (found != _entries.end()) {
        found->second = Entry{std::move(*value), offset, length};
        ++_deletedEntries;
    } else {
        _entries.emplace(key, Entry{std::move(*value), offset, length});
    }
    if (const auto* number = std::get_if<std::uint32_t>(&key)) {
        // Deletions do not lower this, so while the box stays open add does not hand out a deleted
        // number again, unless clear resets it.
        _highestIntKey = std::max<std::int64_t>(_highestIntKey, *number);
    }
}

// _open is set at the end of _read and dropped by close, so a box not yet read is refused here as
// well.
void Box::_ensureOpen() const {
    if (!_open) throw BoxError("Box " + _name + " has already been closed.");
}

// Answers from memory without asking whether the box is open. The pointer leads into the entry
// itself, so a later put or delete of the key, or clear, changes or ends what it points at.
const Value* Box::get(const BoxKey& key) const {
    const auto found = _entries.find(key);
    return found == _entries.end() ? nullptr : &found->second.value;
}

// Swaps the object in memory and writes nothing; offset and length still describe the old frame.
// The new value must therefore encode to the same content, or file and memory would differ.
// Listeners are not told.
bool Box::keepInstead(const BoxKey& key, Value equal) {
    const auto found = _entries.find(key);
    if (found == _entries.end()) return false;
    found->second.value = std::move(equal);
    return true;
}

const Value* Box::first() const {
    return _entries.empty() ? nullptr : &_entries.begin()->second.value;
}

std::vector<BoxKey> Box::keys() const {
    std::vector<BoxKey> keys;
    keys.reserve(_entries.size());
    for (const auto& entry : _entries) keys.push_back(entry.first);
    return keys;
}

void Box::put(const BoxKey& key, Value value) {
    std::vector<Change> changes;
    changes.push_back(Change{key, std::move(value)});
    _writeChanges(std::move(changes));
}

// All entries go out with one write and one sync, and an error undoes them together. If a key
// occurs twice, the later value wins and the earlier frame is dead at once.
void Box::putAll(std::vector<std::pair<BoxKey, Value>> entries) {
    std::vector<Change> changes;
    changes.reserve(entries.size());
    for (auto& entry : entries) changes.push_back(Change{entry.first, std::move(entry.second)});
    _writeChanges(std::move(changes));
}

// Takes the number after the highest one seen: after 7 comes 8, and a cleared box starts at 0. At
// 4294967295 it raises instead of wrapping back to 0.
std::uint32_t Box::add(Value value) {
    _ensureOpen();
    if (_highestIntKey >= std::numeric_limits<std::uint32_t>::max()) {
        throw BoxError("Box " + _name + " has no integer key left to add under.");
    }
    const auto key = static_cast<std::uint32_t>(_highestIntKey + 1);
    put(key, std::move(value));
    return key;
}

void Box::deleteKey(const BoxKey& key) { deleteAll({key}); }

void Box::deleteAll(const std::vector<BoxKey>& keys) {
    _ensureOpen();
    std::vector<Change> changes;
    for (const auto& key : keys) {
        const bool pending = std::any_of(changes.begin(), changes.end(),
                                         [&](const Change& change) { return change.key == key; });
        // Absent and repeated keys are left out, so they cost no frame. If none remain, nothing is
        // written and no listener is called.
        if (_entries.contains(key) && !pending) changes.push_back(Change{key, std::nullopt});
    }
    if (!changes.empty()) _writeChanges(std::move(changes));
}

// Appends one complete frame to buffer. The frame is built in a writer of its own, so an encoding
// error leaves buffer as it was. A measured of 0 means that the length is not known yet.
void Box::_encodeFrame(std::vector<std::uint8_t>& buffer, const Change& change,
                       std::uint64_t measured) const {
    BinaryWriter writer(_registry);
    // Growing a buffer of tens of megabytes by doubling would hold up to three times its size
    // for a moment. A value written again is about as long as before; a new one is measured.
    if (measured > 0) {
        writer.reserve(measured);
    } else if (const auto found = _entries.find(change.key); found != _entries.end()) {
        // The old length plus an eighth: a frame of 800 bytes reserves 900, which allows for
        // modest growth.
        writer.reserve(found->second.length + found->second.length / 8);
    } else if (change.value) {
        writer.reserve(_frameLength(change));
    }
    writer.writeUint32(0);  // the length, once known
    writeKey(writer, change.key);
    if (change.value) writer.write(*change.value);
    // The 4 added bytes are the checksum still to come, which the stored length includes.
    if (writer.size() + 4 > std::numeric_limits<std::uint32_t>::max()) {
        throw BoxError("A value of box " + _name + " is too large for one frame.");
    }
    // The length must be in place before the checksum is taken, as the checksum covers it. For
    // number key 5 and the value true there are 4 + 5 + 2 = 11 bytes so far, so 15 is stored.
    writer.patchUint32(0, static_cast<std::uint32_t>(writer.size() + 4));
    writer.writeUint32(checksum(writer.bytes().data(), writer.size()));
    if (buffer.empty()) {
        buffer = writer.take();  // most writes are one frame: no copy of it
        return;
    }
    const auto& frame = writer.bytes();
    buffer.insert(buffer.end(), frame.begin(), frame.end());
}

// Makes the same calls as _encodeFrame on a counting writer, with dummy words for length and
// checksum. A key or value that cannot be encoded raises here as well.
std::uint64_t Box::_frameLength(const Change& change) const {
    BinaryWriter counter = BinaryWriter::counting(_registry);
    counter.writeUint32(0);
    writeKey(counter, change.key);
    if (change.value) counter.write(*change.value);
    counter.writeUint32(0);
    return counter.size();
}

bool Box::_streams(const Change& change, std::uint64_t length) const {
    // With the files deleted the whole box is written anew, so there is nothing to append to. A
    // length beyond 32 bits is left to _encodeFrame, which raises for it.
    if (_data.isDeleted() || length < kStreamedFrameBytes ||
        length > std::numeric_limits<std::uint32_t>::max())
        return false;
    // A write that compacts the file keeps its frame in memory for the new file.
    const auto found = _entries.find(change.key);
    const std::uint64_t liveAfter =
        liveBytes() - (found == _entries.end() ? 0 : found->second.length) + length;
    // _end + length is the file's size after an append; what is not live of it is dead. Replacing
    // a lone 30 MB frame by one of 2 MB leaves 30 MB dead against 2 MB live.
    const std::uint64_t deadAfter = _end + length - liveAfter;
    // The same test as in _writeChanges, worked out before the change is applied; the two must
    // stay alike.
    return !(deadAfter > liveAfter && deadAfter >= kCompactionDeadBytes);
}

// Writes the frame behind _end without moving _end, which the caller does once the write is
// synced. The length comes in from outside because it is the first thing to reach the file and
// cannot be patched later.
void Box::_streamFrame(const BoxKey& key, const Value& value, std::uint32_t length) {
    uLong crc = crc32(0L, Z_NULL, 0);
    std::uint64_t offset = _end;
    BinaryWriter writer = BinaryWriter::streaming(
        _registry,
        [&](const std::uint8_t* data, std::size_t size) {
            crc = crc32(crc, data, static_cast<uInt>(size));  // pieces of a few hundred KB
            _data.writeAt(offset, data, size);
            offset += size;
        },
        kStreamPiece);
    writer.writeUint32(length);
    writeKey(writer, key);
    writer.write(value);
    writer.finish();
    // The 4 bytes are the checksum not yet written. The length is already in the file, so a value
    // that encodes to a different size than was measured must not be completed.
    if (offset + 4 - _end != length)
        throw BoxError("A value of box " + _name + " changed while it was written.");
    const auto sum = static_cast<std::uint32_t>(crc);
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(sum), static_cast<std::uint8_t>(sum >> 8),
                                   static_cast<std::uint8_t>(sum >> 16),
                                   static_cast<std::uint8_t>(sum >> 24)};
    // The checksum goes last: a frame cut short before this point fails its check at the next
    // opening.
    _data.writeAt(offset, bytes, 4);
}

void Box::_writeChanges(std::vector<Change> changes) {
    _ensureOpen();
    if (changes.empty()) return;

    // Encode first: a value that cannot be encoded changes nothing at all. A single large value
    // is only measured, which checks it as well, and is encoded straight into the file below:
    // it is never whole in memory a second time.
    const bool single = changes.size() == 1 && changes.front().value;
    const std::uint64_t measured = single ? _frameLength(changes.front()) : 0;
    const std::optional<std::uint32_t> streamed =
        single && _streams(changes.front(), measured)
            ? std::optional(static_cast<std::uint32_t>(measured))
            : std::nullopt;
    std::vector<std::uint8_t> buffer;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> frames;
    frames.reserve(changes.size());
    // A streamed change has its place fixed in advance, at the present end of the file; the loop
    // below is then skipped.
    if (streamed) frames.emplace_back(_end, *streamed);
    for (std::size_t i = 0; i < changes.size() && !streamed; ++i) {
        const std::size_t start = buffer.size();
        // measured is above 0 only for a single put, so it cannot be applied to the wrong change.
        _encodeFrame(buffer, changes[i], measured);
        // Offsets are those the frames will have if appended: with _end at 1000, a second frame
        // behind a first of 40 bytes lies at 1040.
        frames.emplace_back(_end + start, static_cast<std::uint32_t>(buffer.size() - start));
    }
    const std::uint64_t added = streamed ? *streamed : buffer.size();

    // Remember what the memory held, to put it back when the disk refuses the write.
    std::vector<std::pair<BoxKey, std::optional<Entry>>> undo;
    undo.reserve(changes.size());
    const auto deletedBefore = _deletedEntries;
    const auto highestBefore = _highestIntKey;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const auto found = _entries.find(changes[i].key);
        undo.emplace_back(changes[i].key,
                          found == _entries.end() ? std::nullopt : std::optional(found->second));
        const bool isPut = changes[i].value.has_value();
        _apply(changes[i].key, std::move(changes[i].value), frames[i].first, frames[i].second);
        // Keep only the kind of change: listeners read the value from the box.
        changes[i].value.reset();
        // An empty Value stands for "was put"; _notify looks only at whether there is one.
        if (isPut) changes[i].value.emplace();
    }

    // A change that would leave more dead bytes than live ones goes straight into a compacted
    // file: the same bytes written as an append, and the file never holds a third copy.
    const std::uint64_t liveAfter = liveBytes();
    // Memory already holds the change, so liveBytes counts the new frames and no longer those they
    // replace.
    const std::uint64_t deadAfter = _end + added - liveAfter;
    const bool compacted = deadAfter > liveAfter && deadAfter >= kCompactionDeadBytes;
    bool rewritten = false;
    try {
        if (streamed) {
            const BoxKey& key = changes.front().key;
            // The value was moved into the entry above and is read from there.
            _streamFrame(key, _entries.at(key).value, *streamed);
            _data.sync();
        } else if (_data.isDeleted()) {
            // Writes the box from memory, which already includes the changes, so buffer is not
            // needed.
            _replaceDeletedFiles(false);
            rewritten = true;
        } else if (compacted) {
            // Passing _end as the base tells _rewrite that entries at or beyond it are to be taken
            // from buffer, not from the file.
            _rewrite(buffer, _end);
            rewritten = true;
        } else {
            _data.writeAt(_end, buffer.data(), buffer.size());
            _data.sync();
        }
    } catch (...) {
        try {
            // Cuts off a partly written append, so that the file ends at _end again.
            _data.truncate(_end);
        } catch (const BoxError&) {
            // The next opening cuts off whatever part of the frames did arrive.
        }
        // Goes backwards because a key may occur twice in a batch: its first record holds the
        // state before the batch and must be put back last.
        for (auto it = undo.rbegin(); it != undo.rend(); ++it) {
            if (it->second) {
                _entries.insert_or_assign(it->first, std::move(*it->second));
            } else {
                _entries.erase(it->first);
            }
        }
        _deletedEntries = deletedBefore;
        _highestIntKey = highestBefore;
        throw;
    }
    // A rewrite has set _end itself, to the size of the new file.
    if (!rewritten) _end += added;
    // Listeners hear of a change only after it has been written and synced.
    _notify(changes);
    _compactIfNeeded();
}

// The file is emptied and synced before memory is touched, so an error leaves the entries in
// place. Returns how many there were.
std::size_t Box::clear() {
    _ensureOpen();
    if (_data.isDeleted()) {
        _replaceDeletedFiles(true);
    } else {
        _data.truncate(0);
        _data.sync();
    }
    _end = 0;
    std::vector<Change> removed;
    removed.reserve(_entries.size());
    for (const auto& entry : _entries) removed.push_back(Change{entry.first, std::nullopt});
    _entries.clear();
    _deletedEntries = 0;
    // Numbering starts again, so the next add uses key 0.
    _highestIntKey = -1;
    _notify(removed);
    return removed.size();
}

// Adds up the frame lengths of the present entries by walking all of them. Frames of deletions
// belong to no entry and so count as dead.
std::uint64_t Box::liveBytes() const {
    std::uint64_t bytes = 0;
    for (const auto& entry : _entries) bytes += entry.second.length;
    return bytes;
}

void Box::_compactIfNeeded() {
    const auto live = _entries.size();
    // Two separate reasons to compact: many dead entries in relation to the live ones, or more
    // dead bytes than live ones. The test for live == 0 comes first to avoid dividing by zero.
    const bool manyDead =
        _deletedEntries > kCompactionDeletedEntries &&
        (live == 0 ||
         static_cast<double>(_deletedEntries) / static_cast<double>(live) > kCompactionRatio);
    const std::uint64_t liveSize = liveBytes();
    const std::uint64_t deadSize = _end - liveSize;
    const bool mostlyDead = deadSize > liveSize && deadSize >= kCompactionDeadBytes;
    if (!manyDead && !mostlyDead) return;
    try {
        compact();
    } catch (const BoxError& failure) {
        // The write itself is safe on the disk; a compaction that failed is tried again after
        // the next write, and its leftover file goes at the next opening.
        if (_messages)
            _messages(std::string("Could not compact box ") + _name + ": " + failure.what());
    }
}

void Box::compact() {
    _ensureOpen();
    // With no entry replaced or removed there is nothing to drop.
    if (_compacting || _deletedEntries == 0) return;
    // No entry lies at or beyond _end here, so everything is copied from the data file.
    _rewrite({}, _end);
}

// Copies the live frames, byte for byte and without decoding, into the compaction file and renames
// it over the data file. Offsets change only after the new file is in place, so an error before
// that leaves entries that still match the old file.
void Box::_rewrite(const std::vector<std::uint8_t>& fresh, std::uint64_t freshBase) {
    _compacting = true;
    struct Reset {
        bool& flag;
        // Clears the flag on every way out, including an exception; otherwise compact would do
        // nothing from then on.
        ~Reset() { flag = false; }
    } reset{_compacting};

    std::vector<Entry*> live;
    live.reserve(_entries.size());
    for (auto& entry : _entries) live.push_back(&entry.second);
    // In file order the old file is read from front to back, and the frames keep the sequence in
    // which they were written.
    std::sort(live.begin(), live.end(),
              [](const Entry* a, const Entry* b) { return a->offset < b->offset; });

    {
        BoxFile target(_files.compaction, BoxFile::Mode::createTruncateWrite);
        std::vector<std::uint8_t> chunk(kCopyBufferSize);
        std::vector<std::uint8_t> pending;
        pending.reserve(kCopyBufferSize);
        std::uint64_t written = 0;
        const auto flush = [&] {
            target.writeAt(written, pending.data(), pending.size());
            written += pending.size();
            pending.clear();
        };
        for (const Entry* entry : live) {
            if (entry->offset >= freshBase) {
                // Not in the data file yet: its frame is in `fresh`.
                flush();
                // With freshBase at 1000, an entry at 1040 starts at byte 40 of fresh.
                target.writeAt(written, fresh.data() + (entry->offset - freshBase), entry->length);
                written += entry->length;
                continue;
            }
            std::uint64_t copied = 0;
            // A frame of 150000 bytes is copied as 64000, 64000 and 22000. Short frames gather in
            // pending, so that many of them share one write.
            while (copied < entry->length) {
                const auto want = static_cast<std::size_t>(
                    std::min<std::uint64_t>(kCopyBufferSize, entry->length - copied));
                if (_data.readAt(entry->offset + copied, chunk.data(), want) != want) {
                    throw BoxError("Could not compact box: Unexpected EOF.");
                }
                pending.insert(pending.end(), chunk.begin(),
                               chunk.begin() + static_cast<long>(want));
                if (pending.size() >= kCopyBufferSize) flush();
                copied += want;
            }
        }
        flush();
        // The content must be on the disk before the rename, or the data file's name could come to
        // stand for a file that is not complete.
        target.sync();
    }

    // Rename over the data file: at every moment one whole file, old or new, is at its name.
    // The data file is closed first, as Windows will not replace a file that is open.
    _data.close();
    std::error_code error;
    std::filesystem::rename(_files.compaction, _files.data, error);
    try {
        // Reopens whichever file now has the name, before the rename's error is looked at: if the
        // rename failed, the box goes on with the old file.
        _data = BoxFile(_files.data, BoxFile::Mode::readWrite);
    } catch (const BoxError&) {
        // Without a handle on the data file the box cannot go on.
        close();
        throw;
    }
    if (error) {
        throw BoxError("Could not compact box: cannot rename " + _files.compaction.string() + ": " +
                       error.message());
    }
    std::uint64_t offset = 0;
    for (Entry* entry : live) {
        // The frames were copied in this order without gaps, so adding up the lengths gives their
        // new places.
        entry->offset = offset;
        offset += entry->length;
    }
    _end = offset;
    _deletedEntries = 0;
    BoxFile::syncFolder(_files.data.parent_path());
}

// Creates folder, lock and data file again after they were deleted and fills the file from memory,
// or leaves it empty for clear. The members are replaced only after the sync, so an error before
// that leaves the entries' offsets and lengths as they were.
void Box::_replaceDeletedFiles(bool empty) {
    namespace fs = std::filesystem;
    const fs::path folder = _files.data.parent_path();
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        throw BoxError("Cannot create the box folder " + folder.string() + ": " + error.message(),
                       error.message());
    }
    // The old lock went with the folder: a second opening would not see it any more.
    LockFile lock(_files.lock);
    BoxFile data(_files.data, BoxFile::Mode::createReadWrite);
    data.truncate(0);

    std::vector<std::uint8_t> buffer;
    // Holds the new frame lengths aside until the file is complete.
    std::vector<std::pair<Entry*, std::uint32_t>> placed;
    if (!empty) {
        placed.reserve(_entries.size());
        for (auto& [key, entry] : _entries) {
            const std::size_t start = buffer.size();
            // Encodes the value again, since the old frame can no longer be relied on as a source;
            // the new one may differ in length, which is why length is set below too.
            _encodeFrame(buffer, Change{key, entry.value});
            placed.emplace_back(&entry, static_cast<std::uint32_t>(buffer.size() - start));
        }
    }
    data.writeAt(0, buffer.data(), buffer.size());
    data.sync();
    BoxFile::syncFolder(folder);

    _lock = std::move(lock);
    _data = std::move(data);
    std::uint64_t offset = 0;
    for (auto& [entry, length] : placed) {
        entry->offset = offset;
        entry->length = length;
        offset += length;
    }
    _end = offset;
    _deletedEntries = 0;
    if (_messages) _messages("Box " + _name + " was written anew in " + folder.string() + ".");
}

// Closes the data file before giving up the lock, so the next holder does not find it still open
// here. A second call does nothing. The entries stay in memory.
void Box::close() {
    if (!_open) return;
    _open = false;
    _data.close();
    _lock.release();
}

int Box::listen(Listener listener) {
    // Ids only count up, so the id of a removed listener is not given out again.
    _listeners.emplace_back(++_lastListenerId, std::move(listener));
    return _lastListenerId;
}

void Box::stopListening(int id) {
    std::erase_if(_listeners, [id](const auto& entry) { return entry.first == id; });
}

void Box::_notify(const std::vector<Change>& changes) {
    if (_listeners.empty()) return;
    // Works on a copy, so a listener may add or remove listeners during the call. One removed in
    // this round is still called until the round ends.
    const auto listeners = _listeners;
    for (const auto& change : changes) {
        for (const auto& entry : listeners) {
            // The value is looked up at the moment of the call: for a key put twice in one batch,
            // both calls see the last value. A null pointer means that the key is gone.
            entry.second(change.key, change.value ? get(change.key) : nullptr);
        }
    }
}

}  // namespace talvora::box
