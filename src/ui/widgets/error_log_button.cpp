#include "ui/widgets/error_log_button.h"

#include "core/error_logs_cubit.h"
#include "ui/widgets/error_log_panel.h"

namespace talvora {

ErrorLogButton::ErrorLogButton(ErrorLogsCubit& errorLogs, QWidget* parent)
    : IconButton(IconKind::error, parent, QColor(0xE5, 0x39, 0x35)), _errorLogs(errorLogs) {
    // Only ever hidden here: showing a widget without a parent would open a window.
    if (_errorLogs.state().empty()) hide();
    _errorLogs.listen(this, [this](const std::vector<std::string>& entries) { setVisible(!entries.empty()); });
    connect(this, &QToolButton::clicked, this, &ErrorLogButton::openPanel);
}

void ErrorLogButton::openPanel() {
    if (_panel) return;
    _panel = new ErrorLogPanel(_errorLogs, this);
    _panel->popUnder(this);
}

}  // namespace talvora
