#pragma once

#include "account_registry.h"
#include "http_exchange.h"
#include "library_editor.h"
#include "library_store.h"
#include "server_options.h"

#include <map>
#include <optional>
#include <string>

namespace talvora::devserver {

// The web cabinet pages the assistant opens in a browser, with a cookie session so that a
// signed-in person can edit the items of a list; plus the help page and the update feed.
class CabinetPages {
public:
    CabinetPages(const ServerOptions& options, AccountRegistry& accounts, LibraryStore& store, LibraryEditor& editor);

    void setBaseUrl(const QString& baseUrl) { _baseUrl = baseUrl; }

    // The answer when the path is one of ours, nothing otherwise.
    std::optional<HttpResponse> handle(const HttpRequest& request);

private:
    struct Session {
        qint64 userId = 0;
        std::string csrf;
    };

    const Session* _session(const HttpRequest& request) const;
    HttpResponse _needSignIn(const HttpRequest& request) const;
    HttpResponse _page(const QString& title, const QString& body, int status = 200) const;

    HttpResponse _index();
    HttpResponse _loginForm(const QString& next, const QString& problem);
    HttpResponse _login(const HttpRequest& request);
    HttpResponse _logout(const HttpRequest& request);
    HttpResponse _forgotPassword(const HttpRequest& request);
    HttpResponse _lists(const HttpRequest& request);
    HttpResponse _redactor(const HttpRequest& request, qint64 listId);
    HttpResponse _redactorAction(const HttpRequest& request, qint64 listId, const std::vector<QString>& rest);
    HttpResponse _help();
    HttpResponse _appcast();
    HttpResponse _download();

    const ServerOptions& _options;
    AccountRegistry& _accounts;
    LibraryStore& _store;
    LibraryEditor& _editor;
    QString _baseUrl;
    std::map<std::string, Session> _sessions;
};

}  // namespace talvora::devserver
