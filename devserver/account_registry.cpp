/*
 * Keeps accounts and their tokens in memory. Issuing stores the pair under its access token and
 * links the refresh token to that access token, so a refresh goes through both maps to reach the
 * user. Each method that adds or removes a pair changes both maps together, and refresh relies on
 * that when it uses the record without a check.
 */
#include "account_registry.h"

#include <QDateTime>
#include <QRandomGenerator>

namespace talvora::devserver {

AccountRegistry::AccountRegistry(qint64 accessSeconds, qint64 refreshSeconds, Clock clock)
    : _accessSeconds(accessSeconds), _refreshSeconds(refreshSeconds), _clock(std::move(clock)) {}

qint64 AccountRegistry::now() const {
    return _clock ? _clock() : QDateTime::currentSecsSinceEpoch();
}

void AccountRegistry::add(Account account) { _accounts.push_back(std::move(account)); }

// The pointer goes into the vector, so a later add may invalidate it.
const Account* AccountRegistry::findByEmail(const std::string& email) const {
    for (const auto& account : _accounts) {
        if (QString::fromStdString(account.email).compare(QString::fromStdString(email), Qt::CaseInsensitive) == 0)
            return &account;
    }
    return nullptr;
}

const Account* AccountRegistry::findById(qint64 userId) const {
    for (const auto& account : _accounts) {
        if (account.userId == userId) return &account;
    }
    return nullptr;
}

std::string AccountRegistry::_randomToken() {
    static const char digits[] = "0123456789abcdef";
    std::string token;
    token.reserve(48);
    auto* random = QRandomGenerator::system();
    for (int i = 0; i < 48; ++i) token.push_back(digits[random->bounded(16)]);
    return token;
}

IssuedTokens AccountRegistry::issue(qint64 userId) {
    const qint64 t = now();
    IssuedTokens tokens{userId, _randomToken(), t + _accessSeconds, _randomToken(), t + _refreshSeconds};
    _byAccess[tokens.accessToken] = tokens;
    _accessByRefresh[tokens.refreshToken] = tokens.accessToken;
    return tokens;
}

std::optional<IssuedTokens> AccountRegistry::refresh(const std::string& refreshToken, TokenCheck* why) {
    auto link = _accessByRefresh.find(refreshToken);
    if (link == _accessByRefresh.end()) {
        if (why) *why = TokenCheck::unknown;
        return std::nullopt;
    }
    auto record = _byAccess.find(link->second);
    // Copied, because the erase below destroys the record. The pair is removed before its end time
    // is looked at, so an expired refresh token is reported as expired once and as unknown
    // afterwards.
    const IssuedTokens old = record->second;
    _byAccess.erase(record);
    _accessByRefresh.erase(link);
    if (old.refreshTokenEndTime <= now()) {
        if (why) *why = TokenCheck::expired;
        return std::nullopt;
    }
    if (why) *why = TokenCheck::valid;
    return issue(old.userId);
}

TokenCheck AccountRegistry::check(const std::string& accessToken, qint64* userId) const {
    auto record = _byAccess.find(accessToken);
    if (accessToken.empty() || record == _byAccess.end()) return TokenCheck::unknown;
    // The end time itself is already too late: issued at 1000 for 60 seconds, a token is valid
    // through 1059. The expired record stays, since refresh still needs it.
    if (record->second.accessTokenEndTime <= now()) return TokenCheck::expired;
    if (userId) *userId = record->second.userId;
    return TokenCheck::valid;
}

void AccountRegistry::revokeAll(qint64 userId) {
    for (auto it = _byAccess.begin(); it != _byAccess.end();) {
        if (it->second.userId == userId) {
            _accessByRefresh.erase(it->second.refreshToken);
            it = _byAccess.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace talvora::devserver
