#pragma once

#include <QString>

namespace talvora {

// The system clipboard, plain text only.
class IClipboard {
public:
    virtual ~IClipboard() = default;
    // Refuses an empty text (raises PlainFailure): callers check before copying.
    virtual void setText(const QString& text) = 0;
    virtual QString text() const = 0;
};

}  // namespace talvora
