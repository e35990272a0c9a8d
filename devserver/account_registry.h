#pragma once

#include <QtGlobal>

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace talvora::devserver {

struct Account {
    qint64 userId = 0;
    std::string email;
    std::string password;
    bool suspended = false;  // signs in, but the service answers without success
    bool admin = false;
    qint64 companyId = 0;
    nlohmann::ordered_json licenses = nlohmann::ordered_json::array();  // LicenseData objects
};

struct IssuedTokens {
    qint64 userId = 0;
    std::string accessToken;
    qint64 accessTokenEndTime = 0;
    std::string refreshToken;
    qint64 refreshTokenEndTime = 0;
};

enum class TokenCheck { valid, unknown, expired };

// Accounts and the tokens handed out to them. Tokens are random, kept in memory only, and
// compared by value; nothing here is ever logged.
class AccountRegistry {
public:
    using Clock = std::function<qint64()>;  // seconds since the epoch

    AccountRegistry(qint64 accessSeconds, qint64 refreshSeconds, Clock clock = {});

    void add(Account account);
    const Account* findByEmail(const std::string& email) const;
    const Account* findById(qint64 userId) const;
    const std::vector<Account>& accounts() const { return _accounts; }

    IssuedTokens issue(qint64 userId);
    // Exchanges a refresh token for a new pair; the old pair stops working.
    std::optional<IssuedTokens> refresh(const std::string& refreshToken, TokenCheck* why = nullptr);
    TokenCheck check(const std::string& accessToken, qint64* userId = nullptr) const;
    void revokeAll(qint64 userId);

    qint64 now() const;

private:
    static std::string _randomToken();

    qint64 _accessSeconds;
    qint64 _refreshSeconds;
    Clock _clock;
    std::vector<Account> _accounts;
    std::map<std::string, IssuedTokens> _byAccess;
    std::map<std::string, std::string> _accessByRefresh;
};

}  // namespace talvora::devserver
