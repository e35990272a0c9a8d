#pragma once

#include "account_registry.h"
#include "server_options.h"

#include <nlohmann/json.hpp>

namespace talvora::devserver {

inline constexpr qint64 kDemoUserId = 1542;
inline constexpr qint64 kSuspendedUserId = 1543;
inline constexpr qint64 kSecondUserId = 2087;

// The demo operator, a suspended one and a second operator, with their AI accounts.
void seedAccounts(AccountRegistry& accounts, const ServerOptions& options);

// The models of a licence's AI bot, or null when the licence has no such bot.
nlohmann::ordered_json botModels(const Account& account, qint64 licenseId);

}  // namespace talvora::devserver
