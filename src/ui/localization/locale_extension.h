#pragma once

#include <QString>

#include <string>

namespace talvora {

// The flag shown for an interface language; any other code stands for itself.
QString toFlag(const std::string& languageCode);

}  // namespace talvora
