/*
 * Hands a URL to the desktop only after one shared check, so open refuses exactly what canOpen
 * refuses.
 */
#include "platform/desktop/url_opener.h"

#include <QDesktopServices>

namespace talvora {

bool UrlOpener::isWebAddress(const QUrl& url) {
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool UrlOpener::canOpen(const QUrl& url) const { return isWebAddress(url); }

bool UrlOpener::open(const QUrl& url) {
    if (!canOpen(url)) return false;
    return QDesktopServices::openUrl(url);
}

}  // namespace talvora
