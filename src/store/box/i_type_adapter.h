#pragma once

#include <typeindex>

#include "store/box/value.h"

namespace talvora::box {

class BinaryReader;
class BinaryWriter;

// Encodes the records of one C++ type under one type id (0 to 223). A record is written as the
// tag 32 + id followed by what write() produces; read() gets the bytes after that tag.
class ITypeAdapter {
public:
    virtual ~ITypeAdapter() = default;

    virtual int typeId() const = 0;
    virtual std::type_index type() const = 0;

    // Returns a record value of type(); raises BoxDecodingError on bytes it cannot use.
    virtual Value read(BinaryReader& reader) const = 0;
    // `object` points to an object of type().
    virtual void write(BinaryWriter& writer, const void* object) const = 0;
};

}  // namespace talvora::box
