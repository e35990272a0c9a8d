#include "ui/shell/talvora_assistant.h"

#include <QVBoxLayout>

#include "app/wiring/bloc_wrapper.h"
#include "ui/shell/app.h"

namespace talvora {

TalvoraAssistant::TalvoraAssistant(ServiceLocator& registry, QWidget* parent)
    : QWidget(parent), _blocs(std::make_unique<BlocWrapper>(registry)) {
    setWindowTitle(QStringLiteral("Talvora Assistant"));
    setWindowFlag(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _app = new App({}, [blocs = _blocs.get()] { return &blocs->errorLogsCubit(); }, this);
    _app->setBlocs(_blocs.get());
    _app->followSettings(_blocs->settingsCubit());
    layout->addWidget(_app);
}

TalvoraAssistant::~TalvoraAssistant() {
    // The views go before the holders they listen to.
    delete _app;
}

}  // namespace talvora
