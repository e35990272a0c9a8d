#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "store/box/box.h"
#include "store/box/type_registry.h"

namespace talvora::box {

// The embedded key-value store: one folder of boxes and the record adapters they share.
// Box names are used in lower case.
class BoxStore {
public:
    using MessageSink = Box::MessageSink;

    // Messages ("Recovering corrupted box.") go to standard output unless a sink is set.
    BoxStore();

    // Creates the folder with its parents when needed.
    void init(std::filesystem::path folder);
    bool isInitialised() const { return !_folder.empty(); }
    const std::filesystem::path& folder() const { return _folder; }

    void setMessageSink(MessageSink sink) { _messages = std::move(sink); }

    // Raises BoxError for an id outside 0..223 or one registered already.
    void registerAdapter(std::shared_ptr<const ITypeAdapter> adapter);
    bool isAdapterRegistered(int typeId) const { return _registry.isRegistered(typeId); }
    const TypeRegistry& registry() const { return _registry; }

    // Opens the box, or returns it when it is open already.
    Box& openBox(const std::string& name);
    // A box of its own for the caller, its lock taken and nothing read yet (Box::openUnread), so
    // that it can be read on another thread; this store does not keep it.
    std::unique_ptr<Box> openUnread(const std::string& name);
    // The open box of that name; null when it is not open.
    Box* box(const std::string& name) const;
    bool isBoxOpen(const std::string& name) const { return box(name) != nullptr; }
    void closeBox(const std::string& name);
    // Hands an open box over to a new owner (a writer on a thread of its own), which closes it
    // in the end; this store forgets it. Raises BoxError when it is not open.
    std::unique_ptr<Box> takeBox(const std::string& name);
    void closeAll();

    // Closes the box when it is open, then deletes its data, compaction and lock files.
    void deleteBoxFromDisk(const std::string& name);

    // Renames the data file of a closed box that cannot be decoded to a free name ending in
    // ".unreadable" (then ".unreadable.1", ...), so that an empty box can take its place and
    // nothing is lost. Returns the new path.
    std::filesystem::path setAsideUnreadable(const std::string& name);

    Box::Files filesFor(const std::string& name) const;

private:
    void _ensureInitialised() const;
    static std::string _lower(const std::string& name);

    std::filesystem::path _folder;
    TypeRegistry _registry;
    MessageSink _messages;
    std::map<std::string, std::unique_ptr<Box>> _boxes;
};

// The store of this process (the boxes in the user's documents folder).
BoxStore& boxStore();

}  // namespace talvora::box
