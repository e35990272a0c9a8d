/*
 * Answers IScreenInfo from Qt's primary screen, asked anew each time.
 */
#pragma once

#include "platform/desktop/i_screen_info.h"

namespace talvora {

class ScreenInfo final : public IScreenInfo {
public:
    QSize primaryDisplaySize() const override;
};

}  // namespace talvora
