#pragma once

#include "services/desktop/update/i_update_dialogs.h"

namespace talvora {

// Message boxes kept above the always-on-top window; none of them blocks the event loop.
class UpdateDialogs final : public IUpdateDialogs {
public:
    QCoro::Task<bool> offerUpdate(const AppcastItem& update, const std::string& current) override;
    void showUpToDate(const std::string& current) override;
    void showCheckFailed() override;
};

}  // namespace talvora
