/*
 * Keeps a map from lower-case box name to the Box it owns, and turns names into files under one
 * folder. A folder must be set through init before a box is opened or its files are named; lookups
 * and closing work without one and find an empty map. Each name passes through _lower first, so
 * "Notes" and "notes" reach the same entry. References handed out by openBox last until the entry
 * is closed, replaced or cleared.
 */
#include "store/box/box_store.h"

#include <iostream>

#include "store/box/box_error.h"

namespace talvora::box {

BoxStore::BoxStore()
    : _messages([](const std::string& message) { std::cout << message << std::endl; }) {}

void BoxStore::init(std::filesystem::path folder) {
    // "folder/" and "folder" name the same place; the boxes' paths should not differ by it.
    if (folder.has_filename() == false && folder.has_parent_path()) folder = folder.parent_path();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        throw BoxError("Cannot create the box folder " + folder.string() + ": " + error.message(),
                       error.message());
    }
    // Assigned last, so a failed init leaves the store with the folder it had before, or still
    // uninitialised.
    _folder = std::move(folder);
}

void BoxStore::_ensureInitialised() const {
    if (!isInitialised()) throw BoxError("The box store has not been initialised with a folder.");
}

// Folds ASCII letters only and rejects other characters: "Notes-1" becomes "notes-1", while "a.b"
// and "a/b" raise BoxError. Applying it to its own result changes nothing, so passing on an
// already lowered name is harmless.
std::string BoxStore::_lower(const std::string& name) {
    std::string lower = name;
    for (auto& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        // The name becomes a file name: nothing that could lead out of the folder.
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!allowed) throw BoxError("Box names are letters, digits, '_' and '-': " + name);
    }
    if (lower.empty()) throw BoxError("A box needs a name.");
    return lower;
}

Box::Files BoxStore::filesFor(const std::string& name) const {
    _ensureInitialised();
    return Box::filesFor(_folder, _lower(name));
}

void BoxStore::registerAdapter(std::shared_ptr<const ITypeAdapter> adapter) {
    _registry.registerAdapter(std::move(adapter));
}

Box& BoxStore::openBox(const std::string& name) {
    _ensureInitialised();
    const std::string lower = _lower(name);
    // An entry may remain whose box is no longer open; it counts as absent here and is replaced
    // below.
    if (const auto found = _boxes.find(lower); found != _boxes.end() && found->second->isOpen()) {
        return *found->second;
    }
    auto opened = Box::open(_folder, lower, _registry, _messages);
    // The reference is taken before the pointer moves into the map; the Box itself stays where it
    // is. If Box::open throws, the map is unchanged.
    Box& box = *opened;
    _boxes[lower] = std::move(opened);
    return box;
}

std::unique_ptr<Box> BoxStore::openUnread(const std::string& name) {
    _ensureInitialised();
    const std::string lower = _lower(name);
    // The returned box never enters _boxes, so isBoxOpen does not report it and closeAll does not
    // reach it.
    if (isBoxOpen(lower)) throw BoxError("Box " + lower + " is open already.");
    return Box::openUnread(_folder, lower, _registry, _messages);
}

Box* BoxStore::box(const std::string& name) const {
    const auto found = _boxes.find(_lower(name));
    return found != _boxes.end() && found->second->isOpen() ? found->second.get() : nullptr;
}

void BoxStore::closeBox(const std::string& name) { _boxes.erase(_lower(name)); }

std::unique_ptr<Box> BoxStore::takeBox(const std::string& name) {
    const auto found = _boxes.find(_lower(name));
    if (found == _boxes.end() || !found->second->isOpen()) {
        throw BoxError("Box " + _lower(name) + " is not open.");
    }
    // Ownership has to leave the map before the erase, which would otherwise destroy the box.
    auto box = std::move(found->second);
    _boxes.erase(found);
    return box;
}

void BoxStore::closeAll() { _boxes.clear(); }

void BoxStore::deleteBoxFromDisk(const std::string& name) {
    // Resolved first, so a bad name or a missing folder raises before the box is closed.
    const auto files = filesFor(name);
    closeBox(name);
    std::error_code error;
    for (const auto& path : {files.data, files.compaction, files.lock}) {
        // A file that does not exist is no error here; the first real failure ends the loop with
        // the later files untouched.
        std::filesystem::remove(path, error);
        if (error) throw BoxError("Cannot delete " + path.string() + ": " + error.message());
    }
}

std::filesystem::path BoxStore::setAsideUnreadable(const std::string& name) {
    const auto files = filesFor(name);
    if (isBoxOpen(name)) throw BoxError("Box " + _lower(name) + " is open; close it first.");
    std::filesystem::path target = files.data;
    target += ".unreadable";
    std::error_code error;
    for (int n = 1; std::filesystem::exists(target, error); ++n) {
        // Each round starts again from the data path, so suffixes do not pile up: with
        // ".unreadable" and ".unreadable.1" taken, the result ends in ".unreadable.2".
        target = files.data;
        target += ".unreadable." + std::to_string(n);
    }
    std::filesystem::rename(files.data, target, error);
    if (error) throw BoxError("Cannot move " + files.data.string() + " aside: " + error.message());
    BoxFile::syncFolder(_folder);
    return target;
}

BoxStore& boxStore() {
    // Built on the first call, which the language makes safe across threads; the methods
    // themselves take no lock.
    static BoxStore store;
    return store;
}

}  // namespace talvora::box
