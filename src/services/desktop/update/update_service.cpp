/*
 * Checks the update feed for a newer version and offers its download page. init() arranges a first
 * check after the first frame and one each hour; these and the checks asked for by the operator
 * all run through getUpdate(). That fetches the feed, compares versions and chooses a dialog,
 * staying quiet in the background unless there is something new. The service may be destroyed
 * while a check is suspended, so getUpdate() tests a guarded pointer before it touches members
 * again.
 */
#include "services/desktop/update/update_service.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QScopeGuard>
#include <QUrl>

#include "core/async.h"
#include "core/failure.h"
#include "core/first_frame.h"
#include "core/logger.h"
#include "platform/desktop/url_opener.h"
#include "services/api/reply_finished.h"
#include "services/desktop/update/appcast_reader.h"
#include "services/desktop/update/repeating_timer.h"
#include "services/desktop/update/update_dialogs.h"
#include "services/desktop/update/version_compare.h"

namespace talvora {
namespace {

constexpr qint64 kMaxFeedBytes = qint64{1024} * 1024;
constexpr int kFeedTimeoutMs = 30000;

}  // namespace

UpdateService::UpdateService(const BuildSettings& build)
    : UpdateService(Settings{build.updateFeedUrl, build.version, feedOsFor(build.environment.name)},
                    std::make_shared<UpdateDialogs>(), std::make_shared<UrlOpener>(),
                    std::make_unique<RepeatingTimer>()) {}

UpdateService::UpdateService(Settings settings, std::shared_ptr<IUpdateDialogs> dialogs,
                             std::shared_ptr<IUrlOpener> browser,
                             std::unique_ptr<IRepeatingTimer> timer)
    : _settings(std::move(settings)),
      _dialogs(std::move(dialogs)),
      _browser(std::move(browser)),
      _timer(std::move(timer)),
      _network(new QNetworkAccessManager(this)) {}

UpdateService::~UpdateService() = default;

std::string UpdateService::feedOsFor(const std::string& environment) {
    if (environment == "win") return "windows";
    if (environment == "mac") return "macos";
    if (environment == "nix") return "linux";
    // Other names pass through unchanged, so they match only feed items that carry the same name
    // or none.
    return environment;
}

QCoro::Task<void> UpdateService::init() {
    const QUrl feed(QString::fromStdString(_settings.feedUrl));
    // A build with a broken feed address still runs; it only never hears of updates.
    if (!UrlOpener::isWebAddress(feed)) {
        printToLog("Update checks are off: the update feed address is not an http(s) address");
        co_return;
    }
    // Started, not waited for, and only once the window is on the screen: neither a slow feed
    // nor the network stack's own start holds up the first frame.
    FirstFrame::after([self = QPointer<UpdateService>(this)] {
        if (self) detach(self->getUpdate(true));
    });
    // The timer belongs to this service and ticks only while it exists, so the plain pointer is
    // enough here.
    _timer->start(checkPeriod, [this] { detach(getUpdate(true)); });
    co_return;
}

QCoro::Task<void> UpdateService::getUpdate(bool inBackground) {
    QPointer<UpdateService> self(this);
    std::optional<AppcastItem> newest;
    try {
        newest = co_await _fetchNewest();
    } catch (const std::exception& failure) {
        // The failure may be the result of the service going away, so this test comes before any
        // use of the dialogs.
        if (!self) co_return;
        printToLog(std::string("Update check failed: ") + failure.what());
        if (!inBackground) _dialogs->showCheckFailed();
        co_return;
    }
    if (!self) co_return;

    // Equal counts as up to date, and so does a feed that is behind this build.
    if (compareVersions(newest->version, _settings.currentVersion) <= 0) {
        if (!inBackground) _dialogs->showUpToDate(_settings.currentVersion);
        co_return;
    }
    // An hourly check does not stack offers, nor repeat one the operator turned down.
    if (inBackground && (_offerShown || newest->version == _declinedVersion)) co_return;

    _offerShown = true;
    const bool open = co_await _dialogs->offerUpdate(*newest, _settings.currentVersion);
    if (!self) co_return;
    _offerShown = false;
    if (!open) {
        // Kept in memory only, so a declined version is offered again after a restart.
        _declinedVersion = newest->version;
        co_return;
    }
    if (!_browser->open(QUrl(QString::fromStdString(newest->downloadPage)))) {
        printToLog("The download page of the update is not a web address; not opened");
    }
}

QCoro::Task<AppcastItem> UpdateService::_fetchNewest() {
    QNetworkRequest request(QUrl(QString::fromStdString(_settings.feedUrl)));
    request.setTransferTimeout(kFeedTimeoutMs);
    // Redirects are followed, but not from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    // The manager owns the reply; it goes once this check is done with it.
    QPointer<QNetworkReply> reply = _network->get(request);
    // Runs on every way out, including the throws below. The reply may already be gone with its
    // manager, hence the guarded pointer.
    const auto release = qScopeGuard([reply] {
        if (reply) reply->deleteLater();
    });
    co_await replyFinished(reply.data());
    if (!reply) throw PlainFailure("update check was cancelled");

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (reply->error() != QNetworkReply::NoError) {
        // The error text names the address; the status or error kind is enough here.
        throw PlainFailure(status.isValid()
                               ? "update feed answered HTTP " + std::to_string(status.toInt())
                               : "update feed unreachable (network error " +
                                     std::to_string(static_cast<int>(reply->error())) + ")");
    }
    // One byte more than the limit is asked for: a feed of exactly 1048576 bytes passes, while
    // 1048577 bytes read prove that it is too large.
    const QByteArray body = reply->read(kMaxFeedBytes + 1);
    if (body.size() > kMaxFeedBytes) throw PlainFailure("update feed is too large");
    const auto items = AppcastReader::parse(body);
    auto newest = AppcastReader::newest(items, _settings.os);
    // The feed did hold versions, but each was marked for another system.
    if (!newest) throw DecodingFailure("update feed offers no version for this system");
    co_return *newest;
}

}  // namespace talvora
