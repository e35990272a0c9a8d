#pragma once

#include <QNetworkRequest>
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

private:
    ServiceLocator& _registry;
};

}  // namespace talvora
