#pragma once

#include "services/desktop/focus_service/focus_node.h"
#include "services/desktop/focus_service/focus_scope_node.h"

namespace talvora {

// The focus nodes that several views share, alive for the whole process. Views attach them to
// their controls and request the focus for them; nothing here ever releases them.
//
// Who carries what:
// - searchResultsScope: the search result list attaches it to the widget around its rows.
// - treeScope: the tree body attaches it to the widget around the tree.
// - mainNode: the search field of the quick-responses view. Arrow Left on a result, Arrow Up on
//   the first result or the first tree row and Arrow Left at the tree's top level bring the
//   operator back to typing; Arrow Down in the search field goes into the tree (its last focused
//   row, else its first), or to the next control when no tree is shown.
// - responseViewNode: the response pane, with quickResponseViewHandleKey as its handler.
// - sectionScope: no view carries it; Backspace in the pane asks for it.
// - firstTreeNode: set by the tree body to the focus node of its first list row.
class IFocusService {
public:
    virtual ~IFocusService() = default;

    virtual FocusScopeNode& searchResultsScope() = 0;
    virtual FocusScopeNode& sectionScope() = 0;
    virtual FocusScopeNode& treeScope() = 0;
    virtual FocusNode& mainNode() = 0;
    virtual FocusNode& responseViewNode() = 0;

    virtual FocusNode* firstTreeNode() const = 0;
    virtual void setFirstTreeNode(FocusNode* node) = 0;
};

}  // namespace talvora
