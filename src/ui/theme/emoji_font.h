#pragma once

#include <QString>

namespace talvora {

// The family that the language flags are drawn with.
inline const QString kEmojiFontFamily = QStringLiteral("NotoEmoji");

// Registers the emoji font shipped with the assistant under kEmojiFontFamily, once per process.
// Without it (a build that found none) the flags fall back to the system's fonts; returns
// whether the shipped font is in use.
bool registerEmojiFont();

}  // namespace talvora
