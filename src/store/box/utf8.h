#pragma once

#include <string_view>

namespace talvora::box {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view text);

// An optional minus sign and at least one decimal digit, nothing else.
bool isDecimal(std::string_view text);

}  // namespace talvora::box
