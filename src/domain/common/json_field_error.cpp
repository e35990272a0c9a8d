/*
 * Builds the failure text from a field path and a reason, and lengthens the path as the error
 * passes outward through enclosing records.
 */
#include "domain/common/json_field_error.h"

#include <utility>

namespace talvora {
namespace {

std::string describe(const std::string& field, const std::string& reason) {
    return field.empty() ? reason : field + ": " + reason;
}

}  // namespace

// The base is initialized first, so the text is composed before the strings are moved.
JsonFieldError::JsonFieldError(std::string field, std::string reason)
    : std::runtime_error(describe(field, reason)),
      _field(std::move(field)),
      _reason(std::move(reason)) {}

JsonFieldError JsonFieldError::within(const std::string& outerField) const {
    if (_field.empty()) return JsonFieldError(outerField, _reason);
    if (outerField.empty()) return *this;
    const char joint = _field.front() == '[' ? '\0' : '.';
    return JsonFieldError(joint ? outerField + joint + _field : outerField + _field, _reason);
}

}  // namespace talvora
