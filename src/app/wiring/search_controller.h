#pragma once

#include <string>

#include "core/observable.h"

namespace talvora {

// The text of the one search field above the tabs. The field writes it; the library search and
// the AI tab follow it.
class SearchController {
public:
    Observable<std::string>& text() { return _text; }
    const Observable<std::string>& text() const { return _text; }

private:
    Observable<std::string> _text;
};

// The search field's text of this process, made at first use.
inline SearchController& searchController() {
    static SearchController instance;
    return instance;
}

}  // namespace talvora
