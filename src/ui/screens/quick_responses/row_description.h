#pragma once

#include <QString>

namespace talvora {

class AppLocalizations;

// What a screen reader says about a row of the tree or the results after its name: its path
// when it has one, its identifier, and its level in the tree (1 for a list; 0: not in a tree).
QString rowDescription(const AppLocalizations& texts, const QString& path,
                       const QString& identifier, int level = 0);

}  // namespace talvora
