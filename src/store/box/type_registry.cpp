/*
 * Looks adapters up by type id through an array and by C++ type through a hash map. The array owns
 * the adapters and the map holds plain pointers to them, so an entry must stay in the array as
 * long as the map refers to it.
 */
#include "store/box/type_registry.h"

#include <string>

#include "store/box/box_error.h"

namespace talvora::box {

void TypeRegistry::registerAdapter(std::shared_ptr<const ITypeAdapter> adapter) {
    const int id = adapter->typeId();
    if (id < 0 || id > kMaxTypeId) {
        throw BoxError("TypeId " + std::to_string(id) +
                       " not allowed. Type ids must be in the range 0 <= typeId <= 223.");
    }
    if (_byId[id]) {
        throw BoxError("There is already a TypeAdapter for typeId " + std::to_string(id) + ".");
    }
    // Must come before the move below, which empties adapter.
    _byType[adapter->type()] = adapter.get();
    _byId[id] = std::move(adapter);
}

bool TypeRegistry::isRegistered(int typeId) const {
    // The range test comes first because it guards the array index; findById relies on it too.
    return typeId >= 0 && typeId <= kMaxTypeId && _byId[typeId] != nullptr;
}

const ITypeAdapter* TypeRegistry::findById(int typeId) const {
    return isRegistered(typeId) ? _byId[typeId].get() : nullptr;
}

const ITypeAdapter* TypeRegistry::findByType(std::type_index type) const {
    const auto found = _byType.find(type);
    return found == _byType.end() ? nullptr : found->second;
}

}  // namespace talvora::box
