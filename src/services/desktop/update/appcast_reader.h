#pragma once

#include <QByteArray>

#include <optional>
#include <string>
#include <vector>

#include "services/desktop/update/appcast_item.h"

namespace talvora {

// Reads an appcast: an RSS 2.0 document whose <channel> holds <item>s with Sparkle's version
// elements (or the same as attributes of <enclosure>):
//   <item><title>..</title><sparkle:version>1.2.0</sparkle:version>
//         <sparkle:shortVersionString>1.2</sparkle:shortVersionString>
//         <link>https://example.com/download</link>
//         <enclosure url="https://example.com/setup.exe" sparkle:os="windows"/></item>
class AppcastReader {
public:
    // Every item with a version. Raises DecodingFailure for a document that is not XML, not an
    // RSS channel, or holds no item with a version.
    static std::vector<AppcastItem> parse(const QByteArray& document);

    // The highest version among the items for the system (items without a system count for
    // every system).
    static std::optional<AppcastItem> newest(const std::vector<AppcastItem>& items,
                                             const std::string& os);
};

}  // namespace talvora
