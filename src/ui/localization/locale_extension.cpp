/*
 * Turns "en", "pt" and "ru" into emoji flags built from two code points, while another code such
 * as "de" comes back as "de".
 */
#include "ui/localization/locale_extension.h"

namespace talvora {

QString toFlag(const std::string& languageCode) {
    // Regional indicator pairs.
    if (languageCode == "en") return QStringLiteral("\U0001F1FA\U0001F1F8");
    if (languageCode == "pt") return QStringLiteral("\U0001F1F5\U0001F1F9");
    if (languageCode == "ru") return QStringLiteral("\U0001F1F7\U0001F1FA");
    return QString::fromStdString(languageCode);
}

}  // namespace talvora
