#pragma once

#include "platform/desktop/i_url_opener.h"

namespace talvora {

// Hands http(s) addresses to the desktop's browser. Other schemes (file:, custom handlers) are
// refused, so an address from outside cannot start a local program.
class UrlOpener final : public IUrlOpener {
public:
    bool canOpen(const QUrl& url) const override;
    bool open(const QUrl& url) override;

    // The rule canOpen applies, for callers that only need the check.
    static bool isWebAddress(const QUrl& url);
};

}  // namespace talvora
