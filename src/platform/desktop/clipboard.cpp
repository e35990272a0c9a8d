/*
 * Reads and writes text on the system clipboard through Qt; an empty text throws PlainFailure
 * before the clipboard is touched.
 */
#include "platform/desktop/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include "core/failure.h"

namespace talvora {

void Clipboard::setText(const QString& text) {
    if (text.isEmpty()) throw PlainFailure("clipboard refuses an empty text");
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

QString Clipboard::text() const { return QGuiApplication::clipboard()->text(QClipboard::Clipboard); }

}  // namespace talvora
