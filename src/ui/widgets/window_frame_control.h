#pragma once

#include <QWidget>

#include <functional>

class QLabel;

namespace talvora {

class ErrorLogButton;
class ErrorLogsCubit;
class IconButton;

// What the frame strip's buttons act on, given by the screen that holds the strip. An empty
// minimise or close acts on the strip's own window; without a log there is no log button.
struct FrameActions {
    std::function<void()> minimize = {};
    std::function<void()> close = {};
    // The settings strip's back arrow.
    std::function<void()> back = {};
    ErrorLogsCubit* errorLogs = nullptr;
};

// The strip of frame controls that every screen carries, since the window has no system
// frame: optionally a back arrow and the centred title "Settings", then the error-log button,
// minimise and close at the end.
class WindowFrameControl : public QWidget {
    Q_OBJECT
public:
    WindowFrameControl(bool withLeftInset, bool isSettings, FrameActions actions = {},
                       QWidget* parent = nullptr);

    ErrorLogButton* errorLogButton() const { return _errorLogButton; }
    IconButton* backButton() const { return _back; }
    IconButton* minimizeButton() const { return _minimize; }
    IconButton* closeButton() const { return _close; }
    QLabel* title() const { return _title; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    FrameActions _actions;
    IconButton* _back = nullptr;
    QLabel* _title = nullptr;
    ErrorLogButton* _errorLogButton = nullptr;
    IconButton* _minimize;
    IconButton* _close;
};

}  // namespace talvora
