#pragma once

#include <QtCore/qnamespace.h>

#include <functional>

namespace talvora {

// The system's registry of global shortcuts (key plus modifiers, seen in every program).
class IGlobalShortcuts {
public:
    virtual ~IGlobalShortcuts() = default;
    // Raises a Failure when the system refuses the shortcut.
    virtual void registerShortcut(Qt::Key key, Qt::KeyboardModifiers modifiers,
                                  std::function<void()> callback) = 0;
};

}  // namespace talvora
