#pragma once

#include <QAbstractItemModel>

#include <functional>
#include <memory>
#include <unordered_map>

#include "domain/quick_responses/tree_node.h"

namespace talvora {

class AppLocalizations;

// Whether the list or item behind a node has children, whether or not their nodes exist yet.
bool hasSourceChildren(const TreeNode& node);

// The library's nodes as rows; the nodes are owned by TreeBody and updated in place. A node's
// children get their nodes when the view first asks for them: a collapsed tree of any size
// costs one node per list.
class TreeModel final : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role { LeadingRole = Qt::UserRole + 1, SubtitleRole, HasChildrenRole, ExpandedRole };

    // `buildChildren` gives a node whose children have no nodes yet its child nodes.
    TreeModel(std::shared_ptr<TreeNode> root, std::function<void(TreeNode&)> buildChildren,
              QObject* parent = nullptr);

    // The nodes changed: every row is shown afresh.
    void reset();
    TreeNode* nodeAt(const QModelIndex& index) const;
    QModelIndex indexOf(const TreeNode* node) const;
    std::function<bool(const TreeNode*)> isExpanded;
    // The language of the rows' descriptions for screen readers; without it they have none.
    void setTexts(const AppLocalizations& texts) { _texts = &texts; }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    void _collectParents(const TreeNode* node) const;
    const TreeNode& _withChildren(const QModelIndex& parent) const;

    std::shared_ptr<TreeNode> _root;
    std::function<void(TreeNode&)> _buildChildren;
    const AppLocalizations* _texts = nullptr;
    mutable std::unordered_map<const TreeNode*, const TreeNode*> _parents;
};

}  // namespace talvora
