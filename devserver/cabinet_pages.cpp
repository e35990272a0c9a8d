/*
 * Serves the HTML side of the service: sign-in, the user's lists, an item editor, a help page and
 * the update feed. handle matches path and method and returns no value for what it does not serve,
 * leaving the answer to its caller. Signing in stores a session under a random id that travels in
 * a cookie, and pages with user data find it again through _session. Sign-out and editor forms
 * carry the session's csrf value, which is compared before anything is changed. Reads come from
 * the store, changes go through the editor, and a successful change ends in a redirect to the
 * list.
 */
#include "cabinet_pages.h"

#include "pusher_signature.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>

#include <functional>
#include <set>

namespace talvora::devserver {

using json = nlohmann::ordered_json;

namespace {

// Both paths serve for matching and for building links. The second ends in a slash so that a list
// id can be appended directly.
const QString kListsPath = QStringLiteral("/businesses/v2/quick-response");
const QString kRedactorPath = QStringLiteral("/businesses/v2/quick-response/redactor/");

// Session ids and form tokens must not be guessable, so the digits come from the operating
// system's generator and not from a seeded one. Each digit holds 4 bits: 40 digits make 160 bits.
std::string randomHex(int length) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < length; ++i) text.push_back(digits[QRandomGenerator::system()->bounded(16)]);
    return text;
}

// Library text may contain markup characters. It has to pass through here before it goes into a
// page, or a name with an angle bracket would break the HTML.
QString e(const std::string& text) { return htmlEscape(QString::fromStdString(text)); }

// Eighteen digits always fit a qint64. An empty value gives no id, which is how the editor form's
// "top of the list" choice comes to mean no parent.
std::optional<qint64> idOf(const QString& text) {
    static const QRegularExpression digits(R"(^\d{1,18}$)");
    if (!digits.match(text).hasMatch()) return std::nullopt;
    return text.toLongLong();
}

// Only a local path may follow a sign-in, never another site.
QString safeNext(const QString& next) {
    // Two leading slashes would name another host, and browsers read a backslash as a slash, so
    // both are refused. "/download" is kept; "" and "//host/x" lead to the lists page.
    if (next.startsWith('/') && !next.startsWith(QStringLiteral("//")) && !next.contains('\\')) return next;
    return kListsPath;
}

}  // namespace

CabinetPages::CabinetPages(const ServerOptions& options, AccountRegistry& accounts, LibraryStore& store,
                           LibraryEditor& editor)
    : _options(options), _accounts(accounts), _store(store), _editor(editor) {}

// Some paths answer 405 for a wrong method; others, such as /login, fall through to the end and
// get the caller's 404.
std::optional<HttpResponse> CabinetPages::handle(const HttpRequest& request) {
    const QString& path = request.path;
    const QByteArray& m = request.method;
    if (path == "/" && m == "GET") return _index();
    if (path == "/login") {
        // The target is cleaned before it goes into the form, and _login cleans it again because
        // the browser sends it back as an ordinary field.
        if (m == "GET") return _loginForm(safeNext(request.query.queryItemValue("next", QUrl::FullyDecoded)), {});
        if (m == "POST") return _login(request);
    }
    if (path == "/logout" && m == "POST") return _logout(request);
    if (path == "/forgot-password") return _forgotPassword(request);
    // Compared as a whole and not as a prefix, because the editor's paths begin with the same
    // text.
    if (path == kListsPath || path == kListsPath + '/') return m == "GET" ? _lists(request) : HttpResponse::error(405, "Method not allowed.");
    if (path.startsWith(kRedactorPath)) {
        // Skipping empty parts makes a trailing slash harmless. "12/items/7/delete" becomes 12,
        // items, 7 and delete; the first is the list and the others go to _redactorAction.
        const QStringList rest = path.mid(kRedactorPath.size()).split('/', Qt::SkipEmptyParts);
        const auto listId = rest.isEmpty() ? std::nullopt : idOf(rest.first());
        if (!listId) return HttpResponse::html(404, "<!doctype html><title>Not found</title><p>Not found.</p>");
        if (rest.size() == 1 && m == "GET") return _redactor(request, *listId);
        if (m == "POST") return _redactorAction(request, *listId, std::vector<QString>(rest.begin() + 1, rest.end()));
        return HttpResponse::error(405, "Method not allowed.");
    }
    if ((path == "/ru/help/gpt-in-assistant/" || path == "/ru/help/gpt-in-assistant") && m == "GET") return _help();
    if (path == "/update.xml" && m == "GET") return _appcast();
    if (path == "/download" && m == "GET") return _download();
    return std::nullopt;
}

// Only the title is escaped here. The body goes in as finished HTML, so each caller must escape
// the values it puts there.
HttpResponse CabinetPages::_page(const QString& title, const QString& body, int status) const {
    return HttpResponse::html(status,
                              "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>" + htmlEscape(title) +
                                  " — Talvora</title><style>body{font-family:sans-serif;max-width:56em;margin:2em auto}"
                                  "textarea{width:100%;min-height:4em}.selected{background:#fff4c2}"
                                  "li{margin:.4em 0}</style></head><body><h1>" +
                                  htmlEscape(title) + "</h1>" + body + "</body></html>");
}

// Returns a pointer into _sessions, or null if no cookie names a known session. The pointer must
// not be used after its entry is erased.
const CabinetPages::Session* CabinetPages::_session(const HttpRequest& request) const {
    const QString cookies = QString::fromLatin1(request.header("cookie"));
    for (const QString& part : cookies.split(';')) {
        const QString cookie = part.trimmed();
        if (!cookie.startsWith(QStringLiteral("talvora_session="))) continue;
        // 16 is the length of "talvora_session=", so the rest is the id. An unknown id does not
        // end the search; a later cookie of the same name can still match.
        auto it = _sessions.find(cookie.mid(16).toStdString());
        if (it != _sessions.end()) return &it->second;
    }
    return nullptr;
}

// Sends the visitor to sign in and keeps the page asked for, including its query, so that a link
// to a selected item still works afterwards. The target is percent-encoded as a whole; otherwise
// an ampersand in it would end the next value early.
HttpResponse CabinetPages::_needSignIn(const HttpRequest& request) const {
    QString target = request.path;
    if (!request.query.isEmpty()) target += '?' + request.query.toString(QUrl::FullyEncoded);
    return HttpResponse::redirect("/login?next=" + QString::fromLatin1(QUrl::toPercentEncoding(target)));
}

HttpResponse CabinetPages::_index() {
    return _page("Talvora stand-in service",
                 "<ul><li><a href=\"" + kListsPath + "\">Quick responses</a></li>"
                 "<li><a href=\"/forgot-password\">Forgot password</a></li>"
                 "<li><a href=\"/ru/help/gpt-in-assistant/\">AI in the assistant</a></li>"
                 "<li><a href=\"/update.xml\">Update feed</a></li></ul>");
}

// Shows the form for both a first visit and a failed attempt. A problem text adds the alert and
// changes the status from 200 to 401.
HttpResponse CabinetPages::_loginForm(const QString& next, const QString& problem) {
    QString body;
    if (!problem.isEmpty()) body += "<p role=\"alert\">" + htmlEscape(problem) + "</p>";
    body += "<form method=\"post\" action=\"/login\"><input type=\"hidden\" name=\"next\" value=\"" + htmlEscape(next) +
            "\"><p><label>E-mail <input name=\"email\" type=\"email\" required></label></p>"
            "<p><label>Password <input name=\"password\" type=\"password\" required></label></p>"
            "<p><button type=\"submit\">Sign in</button> <a href=\"/forgot-password\">Forgot password?</a></p></form>";
    return _page("Sign in", body, problem.isEmpty() ? 200 : 401);
}

HttpResponse CabinetPages::_login(const HttpRequest& request) {
    const QUrlQuery form = request.form();
    const QString next = safeNext(form.queryItemValue("next", QUrl::FullyDecoded));
    // The address is trimmed, but the password is compared as typed, since spaces can belong to
    // it.
    const Account* account = _accounts.findByEmail(form.queryItemValue("email", QUrl::FullyDecoded).trimmed().toStdString());
    // The null test must come first, as the later parts read the account. A suspended account gets
    // the same message as a wrong password, unlike in the JSON sign-in.
    if (!account || account->suspended ||
        !constantTimeEquals(account->password, form.queryItemValue("password", QUrl::FullyDecoded).toStdString()))
        return _loginForm(next, "Wrong e-mail or password.");
    // Each sign-in adds a session of its own, so one user can be signed in from several browsers.
    const std::string id = randomHex(40);
    // The form token is separate from the session id because it is written into the pages, while
    // the id stays in the cookie.
    _sessions[id] = Session{account->userId, randomHex(32)};
    HttpResponse response = HttpResponse::redirect(next);
    // HttpOnly hides the cookie from scripts, and SameSite=Strict keeps browsers from sending it
    // with requests started by other sites. Without a lifetime it ends with the browser session.
    response.headers.emplace_back("Set-Cookie", "talvora_session=" + QByteArray::fromStdString(id) +
                                                    "; Path=/; HttpOnly; SameSite=Strict");
    return response;
}

HttpResponse CabinetPages::_logout(const HttpRequest& request) {
    if (const Session* session = _session(request)) {
        if (constantTimeEquals(request.form().queryItemValue("csrf").toStdString(), session->csrf)) {
            // The session is known only by its address, while erase needs an iterator, so the
            // matching entry is searched for. The loop must stop after erasing, because the
            // iterator and the session pointer are then invalid.
            for (auto it = _sessions.begin(); it != _sessions.end(); ++it) {
                if (&it->second == session) {
                    _sessions.erase(it);
                    break;
                }
            }
        }
    }
    HttpResponse response = HttpResponse::redirect("/login");
    // Max-Age=0 makes the browser drop the cookie. The path has to equal the one set at sign-in,
    // or the old cookie would stay.
    response.headers.emplace_back("Set-Cookie", "talvora_session=; Path=/; Max-Age=0; HttpOnly; SameSite=Strict");
    return response;
}

HttpResponse CabinetPages::_forgotPassword(const HttpRequest& request) {
    if (request.method == "POST") {
        // The same answer whether or not the address is known, so the page reveals no accounts.
        return _page("Forgot password",
                     "<p>If an account exists for that address, a link to set a new password is on its way.</p>"
                     "<p><a href=\"/login\">Back to sign-in</a></p>");
    }
    if (request.method != "GET") return HttpResponse::error(405, "Method not allowed.");
    return _page("Forgot password",
                 "<form method=\"post\" action=\"/forgot-password\"><p><label>E-mail "
                 "<input name=\"email\" type=\"email\" required></label></p>"
                 "<p><button type=\"submit\">Send a reset link</button></p></form>");
}

// Shows the lists of the session's user. The sign-out form carries the csrf value that _logout
// compares.
HttpResponse CabinetPages::_lists(const HttpRequest& request) {
    const Session* session = _session(request);
    if (!session) return _needSignIn(request);
    QString body = "<ul>";
    for (const auto& list : _store.lists(session->userId)) {
        body += "<li><a href=\"" + kRedactorPath + QString::number(list.id) + "\">" + e(list.name) + "</a> (" +
                QString::number(list.items.size()) + " items)</li>";
    }
    body += "</ul><form method=\"post\" action=\"/logout\"><input type=\"hidden\" name=\"csrf\" value=\"" +
            QString::fromStdString(session->csrf) + "\"><button type=\"submit\">Sign out</button></form>";
    return _page("Quick responses", body);
}

// Draws the items of one list as nested forms, followed by a form for a new item. Each form posts
// to a path that _redactorAction takes apart, so the two must change together.
HttpResponse CabinetPages::_redactor(const HttpRequest& request, qint64 listId) {
    const Session* session = _session(request);
    if (!session) return _needSignIn(request);
    const LibraryList* list = _store.findList(session->userId, listId);
    if (!list) return _page("Not found", "<p>This list does not exist or is not yours.</p>", 404);
    // Optional: it marks the item to highlight, as set by the redirect after a save. A malformed
    // value highlights nothing.
    const auto noteId = idOf(request.query.queryItemValue("noteId"));
    const QString base = kRedactorPath + QString::number(listId);
    const QString csrf = "<input type=\"hidden\" name=\"csrf\" value=\"" + QString::fromStdString(session->csrf) + "\">";

    // Ids of items that have children, collected once so that render knows where to open a nested
    // list.
    std::set<qint64> folders;
    for (const auto& item : list->items) {
        if (item.parentId) folders.insert(*item.parentId);
    }
    QString options = "<option value=\"\">(top of the list)</option>";
    // The folder choices are the items without text, which includes folders that are still empty
    // and so missing from the set above.
    for (const auto& item : list->items) {
        if (!item.text) options += "<option value=\"" + QString::number(item.id) + "\">" + e(item.name) + "</option>";
    }

    // A std::function is used because the lambda has to call itself by name. Each call goes
    // through all items and draws those with the given parent. If item 2 lies in folder 1 and item
    // 3 has no parent, the first call draws 1, a nested call draws 2 inside it, and then 3
    // follows.
    std::function<QString(std::optional<qint64>)> render = [&](std::optional<qint64> parent) {
        QString html;
        for (const auto& item : list->items) {
            // Both sides are optionals, and two empty ones compare equal, so the first call, with
            // no parent, picks the top-level items.
            if (item.parentId != parent) continue;
            const QString id = QString::number(item.id);
            const bool selected = noteId && *noteId == item.id;
            html += "<li id=\"item-" + id + "\"" + (selected ? " class=\"selected\"" : QString()) + ">";
            // A folder shows an empty text box here, just like an item whose text is empty;
            // _redactorAction tells them apart when saving.
            html += "<form method=\"post\" action=\"" + base + "/items/" + id + "\">" + csrf +
                    "<label>Name <input name=\"name\" value=\"" + e(item.name) + "\" required></label> "
                    "<label>Text <textarea name=\"text\">" + e(item.text.value_or("")) + "</textarea></label>"
                    "<button type=\"submit\">Save</button></form>";
            html += "<form method=\"post\" action=\"" + base + "/items/" + id + "/delete\">" + csrf +
                    "<button type=\"submit\">Delete</button></form>";
            if (folders.count(item.id)) html += "<ul>" + render(item.id) + "</ul>";
            html += "</li>";
        }
        return html;
    };

    QString body = "<p><a href=\"" + kListsPath + "\">All lists</a></p><h2>" + e(list->name) + "</h2><ul>" +
                   render(std::nullopt) + "</ul>";
    body += "<h2>New item</h2><form method=\"post\" action=\"" + base + "/items\">" + csrf +
            "<p><label>Name <input name=\"name\" required></label></p>"
            "<p><label>Text <textarea name=\"text\"></textarea></label></p>"
            "<p><label>Folder <select name=\"parentId\">" + options + "</select></label></p>"
            "<p><label><input type=\"checkbox\" name=\"folder\" value=\"1\"> A folder (no text)</label></p>"
            "<p><button type=\"submit\">Create</button></p></form>";
    return _page("Editor", body);
}

// Handles the editor's posts. The part of the path after the list id is "items" to create,
// "items/7" to save and "items/7/delete" to delete. Without a session it answers 401 and not with
// the sign-in redirect, which would lose the posted fields.
HttpResponse CabinetPages::_redactorAction(const HttpRequest& request, qint64 listId, const std::vector<QString>& rest) {
    const Session* session = _session(request);
    if (!session) return HttpResponse::html(401, "<!doctype html><title>Sign in</title><p>Please sign in again.</p>");
    const QUrlQuery form = request.form();
    // Must stay ahead of the editor calls: a request without the token from this session's pages
    // is refused before it can change anything.
    if (!constantTimeEquals(form.queryItemValue("csrf").toStdString(), session->csrf))
        return HttpResponse::html(403, "<!doctype html><title>Refused</title><p>The form has expired; reload the page.</p>");
    const qint64 userId = session->userId;
    const auto field = [&form](const char* name) { return form.queryItemValue(name, QUrl::FullyDecoded).toStdString(); };
    // Browsers send CR LF inside a textarea; the library keeps plain line feeds.
    const auto text = [&field] { return QString::fromStdString(field("text")).replace("\r\n", "\n").toStdString(); };

    LibraryEditor::Result result;
    std::optional<qint64> focus;
    if (rest.size() == 1 && rest[0] == "items") {
        json fields{{"name", field("name")}};
        // Leaving the text key out is what makes a folder. An item with an empty text still sends
        // the key.
        if (field("folder") != "1") fields["text"] = text();
        // The top-level choice sends an empty value, which gives no id, so the key is left out.
        if (const auto parent = idOf(QString::fromStdString(field("parentId")))) fields["parentId"] = *parent;
        result = _editor.createItem(userId, listId, fields);
        // The new id is known only from the returned record; it lets the redirect highlight the
        // new item.
        if (result.ok) focus = result.record["id"].get<qint64>();
    } else if (rest.size() >= 2 && rest[0] == "items") {
        const auto itemId = idOf(rest[1]);
        if (!itemId) return HttpResponse::html(404, "<!doctype html><title>Not found</title><p>Not found.</p>");
        if (rest.size() == 2) {
            json fields{{"name", field("name")}};
            // The stored item is needed because a folder and an emptied text both arrive as an
            // empty field. Clearing an item that had "Hi" sends an empty text, while saving a
            // folder sends none.
            const LibraryItem* item = _store.findItem(userId, listId, *itemId);
            // A folder keeps having no text unless someone typed one.
            if (item && (item->text || !text().empty())) fields["text"] = text();
            result = _editor.editItem(userId, listId, *itemId, fields);
            focus = itemId;
        } else if (rest.size() == 3 && rest[2] == "delete") {
            // No focus is set after a deletion, as there is no item left to highlight.
            result = _editor.destroyItem(userId, listId, *itemId);
        }
    } else {
        return HttpResponse::html(404, "<!doctype html><title>Not found</title><p>Not found.</p>");
    }
    // The editor's message is shown with the editor's own status, and the link leads back to the
    // list.
    if (!result.ok)
        return _page("Not saved", "<p>" + e(result.message) + "</p><p><a href=\"" + kRedactorPath +
                                      QString::number(listId) + "\">Back</a></p>",
                     result.status);
    // Saving item 7 of list 12 leads to the editor path followed by "12?noteId=7". Redirecting
    // also means that reloading the page does not post the form again.
    QString target = kRedactorPath + QString::number(listId);
    if (focus) target += "?noteId=" + QString::number(*focus);
    return HttpResponse::redirect(target);
}

HttpResponse CabinetPages::_help() {
    return HttpResponse::html(
        200,
        "<!doctype html><html lang=\"ru\"><head><meta charset=\"utf-8\"><title>Нейросеть в ассистенте</title></head>"
        "<body><h1>Нейросеть в ассистенте</h1><ol>"
        "<li>Подключите к аккаунту приложение с ИИ-ботом.</li>"
        "<li>Добавьте боту хотя бы одну модель и отметьте модель по умолчанию.</li>"
        "<li>В ассистенте откройте вкладку «Нейросеть», выберите бота и модель, введите вопрос и нажмите Enter.</li>"
        "</ol></body></html>");
}

// Builds an RSS feed with Sparkle's extra elements for update clients. The links start with the
// base address that ApiServer::start sets, so they follow the port in use.
HttpResponse CabinetPages::_appcast() {
    // Escaped once here because the version goes into both element text and attribute values
    // below.
    const QString version = htmlEscape(QString::fromStdString(_options.appcastVersion));
    const QString download = _baseUrl + "/download";
    HttpResponse response;
    response.contentType = "application/rss+xml; charset=utf-8";
    // The text is encoded as UTF-8 to agree with the XML declaration and the content type.
    response.body = QString(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<rss version=\"2.0\" xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">\n"
        "  <channel>\n"
        "    <title>Talvora Assistant</title>\n"
        "    <link>" + download + "</link>\n"
        "    <description>Updates of the Talvora Assistant</description>\n"
        "    <language>en</language>\n"
        "    <item>\n"
        "      <title>Version " + version + "</title>\n"
        "      <pubDate>Mon, 01 Dec 2025 10:00:00 +0000</pubDate>\n"
        "      <sparkle:version>" + version + "</sparkle:version>\n"
        "      <sparkle:shortVersionString>" + version + "</sparkle:shortVersionString>\n"
        "      <link>" + download + "</link>\n"
        "      <sparkle:releaseNotesLink>" + download + "</sparkle:releaseNotesLink>\n"
        "      <enclosure url=\"" + download + "?version=" + version + "\" sparkle:version=\"" + version +
        "\" sparkle:os=\"linux\" length=\"0\" type=\"application/octet-stream\"/>\n"
        "    </item>\n"
        "  </channel>\n"
        "</rss>\n").toUtf8();
    return response;
}

HttpResponse CabinetPages::_download() {
    // The version is escaped here because _page inserts the body unchanged.
    return _page("Download", "<p>Version " + e(_options.appcastVersion) +
                                 " of the assistant. Builds for this stand-in service are made from source.</p>");
}

}  // namespace talvora::devserver
