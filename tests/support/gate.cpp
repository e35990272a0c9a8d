/*
 * Sets the flag before emitting, so a resumed waiter finds the gate open.
 */
#include "gate.h"

namespace talvora::test {

void Gate::open() {
    if (_open) return;
    _open = true;
    emit opened();
}

QCoro::Task<void> Gate::passed() {
    if (!_open) co_await qCoro(this, &Gate::opened);
}

}  // namespace talvora::test
