#pragma once

#include <QList>

#include "platform/desktop/i_url_opener.h"
#include "platform/desktop/url_opener.h"

namespace talvora {

// Applies the real rule of what may be opened and records what was opened.
class FakeUrlOpener final : public IUrlOpener {
public:
    bool canOpen(const QUrl& url) const override { return UrlOpener::isWebAddress(url); }
    bool open(const QUrl& url) override {
        if (!canOpen(url)) return false;
        _opened.push_back(url);
        return true;
    }
    const QList<QUrl>& opened() const { return _opened; }

private:
    QList<QUrl> _opened;
};

}  // namespace talvora
