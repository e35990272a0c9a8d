#pragma once

#include "core/failure.h"
#include "platform/desktop/i_clipboard.h"

namespace talvora {

// Keeps the text in memory and counts the copies.
class FakeClipboard final : public IClipboard {
public:
    void setText(const QString& text) override {
        if (text.isEmpty()) throw PlainFailure("clipboard refuses an empty text");
        _text = text;
        ++_copies;
    }
    QString text() const override { return _text; }
    int copies() const { return _copies; }

private:
    QString _text;
    int _copies = 0;
};

}  // namespace talvora
