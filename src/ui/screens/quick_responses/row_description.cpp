/*
 * Joins only the parts that are present, so an empty path or identifier, or a level of 0, leaves
 * no stray separator in what is read out.
 */
#include "ui/screens/quick_responses/row_description.h"

#include <QStringList>

#include "ui/localization/app_localizations.h"

namespace talvora {

QString rowDescription(const AppLocalizations& texts, const QString& path,
                       const QString& identifier, int level) {
    QStringList parts;
    if (!path.isEmpty()) parts << texts.rowPath().arg(path);
    if (!identifier.isEmpty()) parts << texts.rowIdentifier().arg(identifier);
    if (level > 0) parts << texts.rowLevel().arg(level);
    return parts.join(QStringLiteral(". "));
}

}  // namespace talvora
