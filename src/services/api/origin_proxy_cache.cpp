/*
 * Answers proxy queries from a table keyed by origin, and runs the lookup again when an entry is
 * missing or has reached the maximum age.
 */
#include "services/api/origin_proxy_cache.h"

#include <utility>

namespace talvora {

OriginProxyCache::OriginProxyCache(std::chrono::milliseconds maxAge, Lookup lookup, Clock clock)
    : _maxAge(maxAge), _lookup(std::move(lookup)), _clock(std::move(clock)) {}

QList<QNetworkProxy> OriginProxyCache::queryProxy(const QNetworkProxyQuery& query) {
    const Origin origin{query.queryType(), query.protocolTag().toLower(),
                        query.peerHostName().toLower(), query.peerPort()};
    // Read before the lookup, so its duration counts towards the age.
    const auto now = _clock();
    {
        const std::lock_guard lock(_mutex);
        const auto found = _answers.find(origin);
        if (found != _answers.end() && now - found->second.asked < _maxAge)
            return found->second.proxies;
    }
    // Asked outside the lock: the system's answer may take a while.
    QList<QNetworkProxy> proxies = _lookup(query);
    // Two threads missing at once both ask; the last to store wins.
    const std::lock_guard lock(_mutex);
    _answers.insert_or_assign(origin, Answer{proxies, now});
    return proxies;
}

}  // namespace talvora
