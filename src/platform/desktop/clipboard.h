#pragma once

#include "platform/desktop/i_clipboard.h"

namespace talvora {

// The application's clipboard through Qt (X11 selection, Windows and macOS pasteboards).
class Clipboard final : public IClipboard {
public:
    void setText(const QString& text) override;
    QString text() const override;
};

}  // namespace talvora
