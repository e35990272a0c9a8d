#pragma once

#include <QCoroTask>

#include <string>

#include "services/desktop/update/appcast_item.h"

namespace talvora {

// What the update check shows the operator.
class IUpdateDialogs {
public:
    virtual ~IUpdateDialogs() = default;
    // A newer version exists; completes with true when the operator wants its download page.
    virtual QCoro::Task<bool> offerUpdate(const AppcastItem& update, const std::string& current) = 0;
    virtual void showUpToDate(const std::string& current) = 0;
    virtual void showCheckFailed() = 0;
};

}  // namespace talvora
