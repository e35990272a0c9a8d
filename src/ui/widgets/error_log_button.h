#pragma once

#include <QPointer>

#include "ui/widgets/error_log_panel.h"
#include "ui/widgets/icon_button.h"

namespace talvora {

class ErrorLogsCubit;

// The red error button of the frame strip. Hidden, taking no space, while the error log is
// empty; otherwise it opens the error log panel under itself.
class ErrorLogButton : public IconButton {
    Q_OBJECT
public:
    explicit ErrorLogButton(ErrorLogsCubit& errorLogs, QWidget* parent = nullptr);

    // The open panel, if any.
    ErrorLogPanel* panel() const { return _panel; }
    void openPanel();

private:
    ErrorLogsCubit& _errorLogs;
    QPointer<ErrorLogPanel> _panel;
};

}  // namespace talvora
