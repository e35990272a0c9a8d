#pragma once

#include <stdexcept>
#include <string>

namespace talvora::box {

// Any failure of the box store: input/output, a held lock, a misuse.
class BoxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    // `reason`: the system's own words for what went wrong ("Permission denied"), for messages
    // that name the folder themselves.
    BoxError(const std::string& text, std::string reason)
        : std::runtime_error(text), _reason(std::move(reason)) {}

    // Empty when the failure is not the system's.
    const std::string& reason() const { return _reason; }

private:
    std::string _reason;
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
