#pragma once

#include <QWidget>

#include <functional>
#include <memory>

namespace talvora {

class App;
class BlocWrapper;
class CompositorWatch;
class ServiceLocator;

// The root view: the assistant's one window, frameless and see-through outside its panels.
// It holds the state holders of the views and, under them, the application frame.
class TalvoraAssistant : public QWidget {
    Q_OBJECT
public:
    explicit TalvoraAssistant(ServiceLocator& registry, QWidget* parent = nullptr);
    // `compositorProbe`: whether a compositing manager runs; the system's by default.
    TalvoraAssistant(ServiceLocator& registry, std::function<bool()> compositorProbe, QWidget* parent = nullptr);
    ~TalvoraAssistant() override;

    App& app() const { return *_app; }
    BlocWrapper& blocs() const { return *_blocs; }

protected:
    // The first one tells FirstFrame that the window is on the screen.
    void paintEvent(QPaintEvent* event) override;

private:
    std::unique_ptr<BlocWrapper> _blocs;
    App* _app;
    CompositorWatch* _compositor;
};

}  // namespace talvora
