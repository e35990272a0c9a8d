#pragma once

#include <typeinfo>

#include "store/box/i_type_adapter.h"

namespace talvora::box {

// The typed side of an adapter: subclasses read and write one T.
template <typename T>
class TypeAdapter : public ITypeAdapter {
public:
    std::type_index type() const final { return typeid(T); }

    Value read(BinaryReader& reader) const final { return Value::record(readRecord(reader)); }
    void write(BinaryWriter& writer, const void* object) const final {
        writeRecord(writer, *static_cast<const T*>(object));
    }

    virtual T readRecord(BinaryReader& reader) const = 0;
    virtual void writeRecord(BinaryWriter& writer, const T& record) const = 0;
};

}  // namespace talvora::box
