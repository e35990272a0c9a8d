#pragma once

#include <QUrl>

namespace talvora {

// Opens web addresses in the default browser.
class IUrlOpener {
public:
    virtual ~IUrlOpener() = default;
    // Whether the address may be opened at all: only absolute http and https addresses.
    virtual bool canOpen(const QUrl& url) const = 0;
    // Returns false when the address was refused or the system could not open it.
    virtual bool open(const QUrl& url) = 0;
};

}  // namespace talvora
