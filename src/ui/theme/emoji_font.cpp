/*
 * Loads the bundled emoji font and maps the family name used in the code to it.
 */
#include "ui/theme/emoji_font.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>

#include "core/logger.h"

namespace talvora {
namespace {

bool registerOnce() {
    const QString path = QStringLiteral(":/talvora/fonts/NotoColorEmoji.ttf");
    if (!QFile::exists(path)) return false;
    const int id = QFontDatabase::addApplicationFont(path);
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (id < 0 || families.isEmpty()) {
        printToLog("The emoji font could not be loaded; flags use the system font");
        return false;
    }
    // The file carries its own family name, so a substitution leads from kEmojiFontFamily to it.
    QFont::insertSubstitution(kEmojiFontFamily, families.front());
    return true;
}

}  // namespace

bool registerEmojiFont() {
    // Keeps the first result, failure included, so nothing is retried. QGuiApplication must exist
    // by the first call.
    static const bool registered = registerOnce();
    return registered;
}

}  // namespace talvora
