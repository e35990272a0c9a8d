/*
 * Holds the shared focus nodes by value and hands out references to them, so those references last
 * exactly as long as the service. The main node's key handler works on the tree scope of the same
 * object.
 */
#pragma once

#include <QPointer>

#include "services/desktop/focus_service/i_focus_service.h"

namespace talvora {

class FocusService final : public IFocusService {
public:
    FocusService();

    FocusScopeNode& searchResultsScope() override { return _searchResultsScope; }
    FocusScopeNode& sectionScope() override { return _sectionScope; }
    FocusScopeNode& treeScope() override { return _treeScope; }
    FocusNode& mainNode() override { return _mainNode; }
    FocusNode& responseViewNode() override { return _responseViewNode; }

    FocusNode* firstTreeNode() const override { return _firstTreeNode; }
    void setFirstTreeNode(FocusNode* node) override { _firstTreeNode = node; }

private:
    KeyEventResult _mainNodeHandleKey(const QKeyEvent& event);

    FocusScopeNode _searchResultsScope;
    FocusScopeNode _sectionScope;
    FocusScopeNode _treeScope;
    FocusNode _mainNode;
    FocusNode _responseViewNode;
    // Not owned: the pointer turns null when the node is destroyed, so firstTreeNode() may return
    // null even after a set.
    QPointer<FocusNode> _firstTreeNode;
};

}  // namespace talvora
