#pragma once

#include <QString>

#include <filesystem>

namespace talvora {

// A file system path from Qt's text, whole on every platform. Through a narrow std::string a
// Windows profile folder such as C:\Users\Иван could be read in the ANSI code page.
inline std::filesystem::path toPath(const QString& text) {
    return std::filesystem::path(text.toStdU16String());
}

}  // namespace talvora
