#pragma once

#include <array>
#include <memory>
#include <typeindex>
#include <unordered_map>

#include "store/box/i_type_adapter.h"

namespace talvora::box {

// The record adapters known to a box store, by type id and by C++ type.
class TypeRegistry {
public:
    static constexpr int kMaxTypeId = 223;

    // Raises BoxError for an id outside 0..223 or one that is registered already.
    void registerAdapter(std::shared_ptr<const ITypeAdapter> adapter);
    bool isRegistered(int typeId) const;

    const ITypeAdapter* findById(int typeId) const;
    const ITypeAdapter* findByType(std::type_index type) const;

private:
    std::array<std::shared_ptr<const ITypeAdapter>, kMaxTypeId + 1> _byId;
    std::unordered_map<std::type_index, const ITypeAdapter*> _byType;
};

}  // namespace talvora::box
