#pragma once

#include <stdexcept>
#include <string>

namespace talvora::box {

// Any failure of the box store: input/output, a held lock, a misuse.
class BoxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Bytes whose checksum is right but that cannot be decoded (an unknown type id, a record that
// lacks a required field, malformed UTF-8). Opening a box fails with it and leaves the file.
class BoxDecodingError : public BoxError {
public:
    using BoxError::BoxError;
};

// Another process (or another opening in this one) holds the box.
class BoxLockedError : public BoxError {
public:
    using BoxError::BoxError;
};

}  // namespace talvora::box
