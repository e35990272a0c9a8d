/*
 * Reports the size given at construction as the primary display size, without asking a screen.
 */
#pragma once

#include "platform/desktop/i_screen_info.h"

namespace talvora {

class FakeScreenInfo final : public IScreenInfo {
public:
    explicit FakeScreenInfo(QSize size) : _size(size) {}
    QSize primaryDisplaySize() const override { return _size; }

private:
    QSize _size;
};

}  // namespace talvora
