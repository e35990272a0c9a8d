/*
 * Turns an update feed into a list of releases and picks the newest one for a system. parse()
 * walks the rss, channel and item elements with a streaming reader, and readItem() gathers the
 * fields of one item from its elements and its enclosure. newest() then works on that list alone.
 * XML errors merely end the loops, so parse() checks for them once after the walk.
 */
#include "services/desktop/update/appcast_reader.h"

#include <QXmlStreamReader>

#include "core/failure.h"
#include "services/desktop/update/version_compare.h"

namespace talvora {
namespace {

const QString kSparkle = QStringLiteral("http://www.andymatuschak.org/xml-namespaces/sparkle");

bool isSparkle(const QXmlStreamReader& xml, QLatin1String name) {
    // Compared by namespace address, so a feed may bind any prefix to it.
    return xml.namespaceUri() == kSparkle && xml.name() == name;
}

QString sparkleAttribute(const QXmlStreamAttributes& attributes, QLatin1String name) {
    return attributes.value(kSparkle, name).toString().trimmed();
}

// Expects the reader on the item's start tag and leaves it on the matching end tag, so the
// caller's loop goes on with the next sibling. A nested element inside one of the texts is a
// reader error, which parse() reports.
AppcastItem readItem(QXmlStreamReader& xml) {
    AppcastItem item;
    QString version;
    QString shortVersion;
    QString link;
    QString enclosure;
    while (xml.readNextStartElement()) {
        if (xml.namespaceUri().isEmpty() && xml.name() == QLatin1String("title")) {
            item.title = xml.readElementText().trimmed().toStdString();
        } else if (xml.namespaceUri().isEmpty() && xml.name() == QLatin1String("link")) {
            link = xml.readElementText().trimmed();
        } else if (isSparkle(xml, QLatin1String("version"))) {
            version = xml.readElementText().trimmed();
        } else if (isSparkle(xml, QLatin1String("shortVersionString"))) {
            shortVersion = xml.readElementText().trimmed();
        } else if (isSparkle(xml, QLatin1String("os"))) {
            item.os = xml.readElementText().trimmed().toStdString();
        } else if (xml.namespaceUri().isEmpty() && xml.name() == QLatin1String("enclosure")) {
            const auto attributes = xml.attributes();
            enclosure = attributes.value(QLatin1String("url")).toString().trimmed();
            // The attribute only fills a gap. An element that comes after the enclosure overwrites
            // it, so a non-empty element wins in either order.
            if (version.isEmpty()) version = sparkleAttribute(attributes, QLatin1String("version"));
            if (shortVersion.isEmpty()) {
                shortVersion = sparkleAttribute(attributes, QLatin1String("shortVersionString"));
            }
            const QString os = sparkleAttribute(attributes, QLatin1String("os"));
            if (!os.isEmpty()) item.os = os.toStdString();
            xml.skipCurrentElement();
        } else {
            xml.skipCurrentElement();
        }
    }
    // Each version stands in for the other when one is absent. With version 120 and short version
    // 1.2, 120 is compared and 1.2 is shown; with only 1.2, it serves for both.
    item.version = (version.isEmpty() ? shortVersion : version).toStdString();
    item.displayVersion = (shortVersion.isEmpty() ? version : shortVersion).toStdString();
    item.downloadPage = (link.isEmpty() ? enclosure : link).toStdString();
    return item;
}

}  // namespace

std::vector<AppcastItem> AppcastReader::parse(const QByteArray& document) {
    QXmlStreamReader xml(document);
    std::vector<AppcastItem> items;
    bool channel = false;
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("rss")) {
        // Malformed XML can also end up in this branch; it is left to the check below, which gives
        // the more exact message.
        if (!xml.hasError()) throw DecodingFailure("update feed is not an RSS document");
    } else {
        while (xml.readNextStartElement()) {
            if (xml.name() != QLatin1String("channel")) {
                xml.skipCurrentElement();
                continue;
            }
            channel = true;
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("item")) {
                    AppcastItem item = readItem(xml);
                    // An item whose version has no leading number, such as "beta", could not be
                    // ranked and is dropped.
                    if (!versionParts(item.version).empty()) items.push_back(std::move(item));
                } else {
                    xml.skipCurrentElement();
                }
            }
        }
    }
    // Comes before the checks for content: a document that breaks off halfway fails as a whole,
    // even if some items were read.
    if (xml.hasError()) {
        throw DecodingFailure("update feed is not well-formed XML: " + xml.errorString().toStdString());
    }
    if (!channel) throw DecodingFailure("update feed has no channel");
    if (items.empty()) throw DecodingFailure("update feed offers no version");
    return items;
}

std::optional<AppcastItem> AppcastReader::newest(const std::vector<AppcastItem>& items,
                                                 const std::string& os) {
    std::optional<AppcastItem> best;
    for (const auto& item : items) {
        if (!item.os.empty() && item.os != os) continue;
        // Strictly greater, so the first of equal versions stays: 1.2 followed by 1.2.0 keeps 1.2.
        if (!best || compareVersions(item.version, best->version) > 0) best = item;
    }
    return best;
}

}  // namespace talvora
