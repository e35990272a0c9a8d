#pragma once

#include <QList>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QString>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <tuple>

namespace talvora {

// The proxies a client's requests go through: the application's answer for the request's origin
// (its own proxy settings, else the system's), asked again once older than `maxAge`. The HTTP
// client asks for every request, and the system's answer (libproxy, WinHTTP, macOS's settings)
// costs tens of microseconds each time even without a proxy: seconds of a large download.
class OriginProxyCache final : public QNetworkProxyFactory {
public:
    using Lookup = std::function<QList<QNetworkProxy>(const QNetworkProxyQuery&)>;
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit OriginProxyCache(std::chrono::milliseconds maxAge = std::chrono::seconds(1),
                              Lookup lookup = &QNetworkProxyFactory::proxyForQuery,
                              Clock clock = &std::chrono::steady_clock::now);

    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override;

private:
    // The kind of query, the scheme, the host and the port.
    using Origin = std::tuple<int, QString, QString, int>;
    struct Answer {
        QList<QNetworkProxy> proxies;
        std::chrono::steady_clock::time_point asked;
    };

    std::chrono::milliseconds _maxAge;
    Lookup _lookup;
    Clock _clock;
    // The client asks on its own thread; the lock only guards against a second client's use.
    std::mutex _mutex;
    std::map<Origin, Answer> _answers;
};

}  // namespace talvora
