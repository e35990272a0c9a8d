#pragma once

#include <functional>
#include <memory>

#include "platform/desktop/i_global_key_source.h"
#include "services/desktop/key_event_manager/i_key_event_manager.h"
#include "services/desktop/key_event_manager/key_chord_recognizer.h"
#include "services/desktop/service_lookup.h"
#include "services/desktop/window_manager/i_window_manager.h"

namespace talvora {

// Global keys from a source that reports every key of the desktop, fed through the chord
// recogniser. The window requests run on the next turn of the event loop, outside the source's
// own callback, and are not waited for.
class ChordKeyEventManager : public IKeyEventManager {
public:
    using SourceFactory = std::function<std::unique_ptr<IGlobalKeySource>()>;

    // Creates the source and starts listening. A second init fails: the source is set.
    QCoro::Task<void> init() override;

    int lastKeyCode() const { return _recognizer.lastKeyCode(); }

protected:
    ChordKeyEventManager(SourceFactory makeSource, ServiceLookup<IWindowManager> windows);

private:
    void _onKey(int virtualKey, bool isKeyUp);

    SourceFactory _makeSource;
    ServiceLookup<IWindowManager> _windows;
    std::unique_ptr<IGlobalKeySource> _keyboardEvent;
    KeyChordRecognizer _recognizer;
};

}  // namespace talvora
