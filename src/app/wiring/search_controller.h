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

// The view controllers that outlive every view, so that what one view sets the next one shows:
// the search field's text, the scroll position of that field's own text (in lines), and the
// selected tab of the library view. Made at first use; the start-up controller hands them out.
struct SharedViewControllers {
    SearchController search;
    Observable<int> searchScroll{0};
    Observable<int> selectedTab{0};
};

inline SharedViewControllers& sharedViewControllers() {
    static SharedViewControllers instance;
    return instance;
}

// The search field's text of this process.
inline SearchController& searchController() { return sharedViewControllers().search; }

}  // namespace talvora
