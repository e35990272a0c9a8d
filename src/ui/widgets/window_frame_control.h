#pragma once

#include <QWidget>

#include <functional>

class QLabel;

namespace talvora {

class ErrorLogButton;
class IconButton;

// The strip of frame controls that every screen carries, since the window has no system
// frame: optionally a back arrow and the centred title "Settings", then the error-log button,
// minimise and close at the end.
class WindowFrameControl : public QWidget {
    Q_OBJECT
public:
    // What minimise and close do: by default, ask the registry's window manager.
    struct WindowActions {
        std::function<void(QWidget* window)> minimize;
        std::function<void(QWidget* window)> close;
    };
    static void setWindowActions(WindowActions actions);

    explicit WindowFrameControl(bool withLeftInset, bool isSettings, QWidget* parent = nullptr);

    ErrorLogButton* errorLogButton() const { return _errorLogButton; }
    IconButton* backButton() const { return _back; }
    IconButton* minimizeButton() const { return _minimize; }
    IconButton* closeButton() const { return _close; }
    QLabel* title() const { return _title; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    IconButton* _back = nullptr;
    QLabel* _title = nullptr;
    ErrorLogButton* _errorLogButton = nullptr;
    IconButton* _minimize;
    IconButton* _close;
};

}  // namespace talvora
