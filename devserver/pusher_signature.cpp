/*
 * Signs and checks messages by the Pusher scheme, with one HMAC helper behind both the channel
 * auth value and the check of API calls. The check rebuilds the signed text from the request, so
 * method, path and query must reach it as the caller signed them.
 */
#include "pusher_signature.h"

#include <QMessageAuthenticationCode>

#include <algorithm>
#include <utility>
#include <vector>

namespace talvora::devserver {

std::string hmacSha256Hex(const std::string& secret, const std::string& message) {
    // Qt takes the message first and the key second; both are byte arrays, so a swap would still
    // compile.
    const QByteArray digest = QMessageAuthenticationCode::hash(QByteArray::fromStdString(message),
                                                               QByteArray::fromStdString(secret),
                                                               QCryptographicHash::Sha256);
    return digest.toHex().toStdString();
}

std::string channelAuth(const std::string& key, const std::string& secret, const std::string& socketId,
                        const std::string& channel) {
    return key + ":" + hmacSha256Hex(secret, socketId + ":" + channel);
}

bool constantTimeEquals(const std::string& a, const std::string& b) {
    // A length mismatch is recorded up front, as the zero padding below would otherwise make "a"
    // equal to "a" plus a NUL byte.
    unsigned char difference = a.size() == b.size() ? 0 : 1;
    const std::string& longer = a.size() >= b.size() ? a : b;
    for (size_t i = 0; i < longer.size(); ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        difference |= static_cast<unsigned char>(x ^ y);
    }
    return difference == 0;
}

bool verifyApiSignature(const std::string& secret, const QByteArray& method, const QString& path,
                        const QUrlQuery& query, QString& error) {
    std::vector<std::pair<QString, QString>> items;
    QString signature;
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (key == "auth_signature") signature = value;
        else items.emplace_back(key, value);
    }
    if (signature.isEmpty()) {
        error = "Missing auth_signature";
        return false;
    }
    // Pairs sort by key, then by value when a key repeats.
    std::sort(items.begin(), items.end());
    QString joined;
    for (const auto& [key, value] : items) {
        if (!joined.isEmpty()) joined += '&';
        joined += key + '=' + value;
    }
    // For a "get" of /apps/1/events with b=2&a=1 this gives GET, /apps/1/events and a=1&b=2,
    // joined by newlines.
    const std::string toSign = method.toUpper().toStdString() + "\n" + path.toStdString() + "\n" + joined.toStdString();
    if (!constantTimeEquals(hmacSha256Hex(secret, toSign), signature.toLower().toStdString())) {
        error = "Invalid signature: you should have sent HmacSHA256Hex(\"" + QString::fromStdString(toSign).replace('\n', "\\n") +
                "\", your_secret_key)";
        return false;
    }
    return true;
}

}  // namespace talvora::devserver
