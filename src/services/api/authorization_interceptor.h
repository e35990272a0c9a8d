#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QNetworkRequest>
#include <string>
#include <string_view>

namespace talvora {

class ServiceLocator;

// The request hook of every ApiService: adds the operator's access token, as received, to every
// request except sign-in and refresh. Reads the token from memory only.
class AuthorizationInterceptor {
public:
    explicit AuthorizationInterceptor(ServiceLocator& registry);

    // `path` is the operation's path below the API base URL.
    void onRequest(std::string_view path, QNetworkRequest& request) const;

    // The service answered 401 to a request sent with `sentToken`: true when the session holds
    // another token now, after one refresh at most, so the request is worth sending once more.
    // Never touches the interceptor after it suspends, so its client may go away meanwhile.
    QCoro::Task<bool> renewAfterRefusal(std::string path, QByteArray sentToken) const;

private:
    ServiceLocator& _registry;
};

}  // namespace talvora
