#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "store/box/value.h"

namespace talvora::box {

class TypeRegistry;

// Reads the box encoding from a byte range it does not own. Every shortfall raises
// BoxDecodingError("Not enough bytes available."); every other undecodable input raises
// BoxDecodingError as well.
class BinaryReader {
public:
    BinaryReader(const std::uint8_t* data, std::size_t size, const TypeRegistry& registry)
        : _data(data), _size(size), _registry(registry) {}

    std::size_t position() const { return _position; }
    std::size_t remaining() const { return _size - _position; }

    std::uint8_t readByte();
    std::uint32_t readUint32();
    double readDouble();
    // An integer payload: a double converted back, so precision beyond 2^53 is gone.
    std::int64_t readIntPayload();
    // `byteCount` bytes of UTF-8.
    std::string readUtf8(std::size_t byteCount);

    // A tag and its payload.
    Value read();

private:
    void _need(std::size_t count) const;
    // Guards allocation: `count` elements of at least `elementSize` bytes must fit what is left.
    void _needElements(std::uint32_t count, std::size_t elementSize) const;
    Value _readTagged(std::uint8_t tag);

    const std::uint8_t* _data;
    std::size_t _size;
    std::size_t _position = 0;
    int _depth = 0;
    const TypeRegistry& _registry;
};

}  // namespace talvora::box
