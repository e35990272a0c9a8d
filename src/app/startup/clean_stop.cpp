/*
 * Holds back the application's quit while the push channel is left, then closes the stores and
 * ends the loop. A quit event leads to request(), which starts a single-shot timer, and its
 * timeout runs _finish().
 */
#include "app/startup/clean_stop.h"

#include <QCoreApplication>
#include <QEvent>

#include "core/async.h"
#include "core/locator.h"
#include "core/logger.h"
#include "services/push/i_pusher_service.h"
#include "store/box/box_store.h"
#include "store/quick_resp_store/i_quick_response_store.h"
#include "store/quick_responses_tree_store/i_quick_responses_tree_store.h"

namespace talvora {

CleanStop::CleanStop(ServiceLocator& registry, box::BoxStore& boxes,
                     std::chrono::milliseconds grace, Exit exit)
    : _registry(registry), _boxes(boxes), _grace(grace), _exit(std::move(exit)) {
    _graceTimer.setSingleShot(true);
    connect(&_graceTimer, &QTimer::timeout, this, &CleanStop::_finish);
}

CleanStop::~CleanStop() {
    // The application object may already be gone when this is destroyed.
    if (_installed && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

void CleanStop::install() {
    if (_installed) return;
    QCoreApplication::instance()->installEventFilter(this);
    _installed = true;
}

bool CleanStop::eventFilter(QObject* watched, QEvent* event) {
    // QCoreApplication::quit() arrives as this event; left alone it would end the loop at once.
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) {
        request();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void CleanStop::request() {
    // Without this check a second quit would restart the grace period and put off the end.
    if (_requested) return;
    _requested = true;
    printToLog("Stopping");
    if (_registry.isRegistered<IPusherService>()) detach(_registry.get<IPusherService>()->clear());
    // The loop keeps running during the grace period, 300 ms by default, which lets the detached
    // clear() proceed.
    _graceTimer.start(_grace);
}

void CleanStop::_finish() {
    // The library boxes belong to their stores' writers, not to the box store.
    if (_registry.isRegistered<IQuickResponsesTreeStore>())
        _registry.get<IQuickResponsesTreeStore>()->close();
    if (_registry.isRegistered<IQuickResponseStore>()) _registry.get<IQuickResponseStore>()->close();
    _boxes.closeAll();
    printToLog("Stopped");
    // Last, after everything is closed. The default exit ends the loop directly and sends no Quit
    // event, so it does not come back through the filter.
    _exit(0);
}

}  // namespace talvora
