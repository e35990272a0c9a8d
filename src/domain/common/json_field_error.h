#pragma once

#include <stdexcept>
#include <string>

namespace talvora {

// A JSON value that does not fit the record read from it. Names the field by its path from the
// outermost record ("children[2].parent.name"); the API layer turns it into a decoding failure.
class JsonFieldError : public std::runtime_error {
public:
    JsonFieldError(std::string field, std::string reason);

    const std::string& field() const { return _field; }
    const std::string& reason() const { return _reason; }

    // The same error seen from an enclosing record: "children[2]" + "name" -> "children[2].name".
    JsonFieldError within(const std::string& outerField) const;

private:
    std::string _field;
    std::string _reason;
};

}  // namespace talvora
