/*
 * Assembles the top window in order of dependence: the state holders, the frame that reads them,
 * then the compositor watch that decides whether the frame's margin is filled. Destruction has to
 * run the other way round for the first two.
 */
#include "ui/shell/talvora_assistant.h"

#include <QVBoxLayout>

#include "app/wiring/bloc_wrapper.h"
#include "core/first_frame.h"
#include "platform/desktop/compositor_watch.h"
#include "ui/shell/app.h"

namespace talvora {

namespace {

// How soon a compositing manager that starts or stops is noticed.
constexpr std::chrono::seconds kCompositorCheck{2};

}  // namespace

TalvoraAssistant::TalvoraAssistant(ServiceLocator& registry, QWidget* parent)
    : TalvoraAssistant(registry, CompositorWatch::systemProbe(), parent) {}

TalvoraAssistant::TalvoraAssistant(ServiceLocator& registry, std::function<bool()> compositorProbe,
                                   QWidget* parent)
    : QWidget(parent), _blocs(std::make_unique<BlocWrapper>(registry)) {
    setWindowTitle(QStringLiteral("Talvora Assistant"));
    setWindowFlag(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The empty factory selects buildScreen. The state holders are passed to the constructor, not
    // set afterwards, because the sign-in screen is built inside it.
    _app = new App({}, [blocs = _blocs.get()] { return &blocs->errorLogsCubit(); }, this, _blocs.get());
    _app->followSettings(_blocs->settingsCubit());
    layout->addWidget(_app);
    _compositor = new CompositorWatch(std::move(compositorProbe), kCompositorCheck, this);
    _app->setSolidMargin(!_compositor->isComposited());
    // With the frame as context object, the connection ends when the frame is deleted, before the
    // watch itself goes.
    connect(_compositor, &CompositorWatch::changed, _app, [this](bool composited) { _app->setSolidMargin(!composited); });
}

void TalvoraAssistant::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    FirstFrame::shown();
}

// Left to QWidget, the frame would be deleted only after the members, and so after _blocs.
TalvoraAssistant::~TalvoraAssistant() {
    // The views go before the holders they listen to.
    delete _app;
}

}  // namespace talvora
