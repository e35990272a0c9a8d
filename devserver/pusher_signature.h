#pragma once

#include <QByteArray>
#include <QUrlQuery>

#include <string>

namespace talvora::devserver {

// Lower-case hex HMAC-SHA256 of `message` under `secret`.
std::string hmacSha256Hex(const std::string& secret, const std::string& message);

// The "auth" value of a private-channel subscription: key ":" HMAC of "socket_id:channel".
std::string channelAuth(const std::string& key, const std::string& secret, const std::string& socketId,
                        const std::string& channel);

// Compares without stopping at the first difference, so timing tells nothing about a secret.
bool constantTimeEquals(const std::string& a, const std::string& b);

// Checks the signature of a call of the HTTP trigger API: the query without auth_signature,
// sorted by key, joined raw, after "METHOD\nPATH\n".
bool verifyApiSignature(const std::string& secret, const QByteArray& method, const QString& path,
                        const QUrlQuery& query, QString& error);

}  // namespace talvora::devserver
