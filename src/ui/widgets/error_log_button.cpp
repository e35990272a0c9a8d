#include "ui/widgets/error_log_button.h"

#include "core/error_logs_cubit.h"
#include "ui/localization/app_localizations.h"
#include "ui/localization/follow_language.h"
#include "ui/widgets/error_log_panel.h"

namespace talvora {

ErrorLogButton::ErrorLogButton(ErrorLogsCubit& errorLogs, QWidget* parent)
    : IconButton(IconKind::error, parent, QColor(0xE5, 0x39, 0x35)), _errorLogs(errorLogs) {
    // Only ever hidden here: showing a widget without a parent would open a window.
    if (_errorLogs.state().empty()) hide();
    // Read aloud with the number of entries, which the red icon alone does not tell.
    const auto label = [this] {
        setAccessibleName(
            AppLocalizations::of(this).errorLogEntries(int(_errorLogs.state().size())));
    };
    followLanguage(this, label);
    _errorLogs.listen(this, [this, label](const std::vector<std::string>& entries) {
        setVisible(!entries.empty());
        label();
    });
    connect(this, &QToolButton::clicked, this, &ErrorLogButton::openPanel);
}

void ErrorLogButton::openPanel() {
    if (_panel) return;
    _panel = new ErrorLogPanel(_errorLogs, this);
    _panel->popUnder(this);
}

}  // namespace talvora
