#pragma once

#include <QString>

#include <functional>

#include "app/startup/start_failure.h"

namespace talvora {

class AppLocalizations;

// The one readable sentence of a start that failed: the folder and the reason for the store,
// the failure's text otherwise.
QString startFailureMessage(const StartFailure& failure, const AppLocalizations& texts);

// Shows that sentence in a window of its own, in the system's language when it is one of the
// three, else in English; `closed` runs once the operator has closed it, however.
void showStartFailure(const StartFailure& failure, std::function<void()> closed);

}  // namespace talvora
