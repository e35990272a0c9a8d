/*
 * Answers Qt's questions about rows from the shared TreeNode tree, with the node's address as the
 * internal pointer of each index. Nodes do not know their parents, so _parents records them and
 * must cover each node that has an index. Asking for a row count or an index may create child
 * nodes through _buildChildren, which are recorded at once. After nodes are replaced from outside,
 * reset() must be called, or indexes and _parents may point to freed nodes.
 */
#include "ui/screens/quick_responses/tree_model.h"

#include "ui/screens/quick_responses/row_description.h"

namespace talvora {
namespace {

// Children that exist but have no nodes yet; a node with nodes for its children keeps them.
bool childrenPending(const TreeNode& node) {
    return node.children.empty() && hasSourceChildren(node);
}

}  // namespace

// A list or item is judged by its data, where absent and empty children both count as none. The
// root has no data behind it and is judged by its nodes.
bool hasSourceChildren(const TreeNode& node) {
    if (node.category) return node.category->children() && node.category->children()->size() > 0;
    if (node.quickResponse)
        return node.quickResponse->children() && node.quickResponse->children()->size() > 0;
    return !node.children.empty();
}

TreeModel::TreeModel(std::shared_ptr<TreeNode> root, std::function<void(TreeNode&)> buildChildren,
                     QObject* parent)
    : QAbstractItemModel(parent), _root(std::move(root)), _buildChildren(std::move(buildChildren)) {
    _collectParents(_root.get());
}

void TreeModel::_collectParents(const TreeNode* node) const {
    for (const auto& child : node->children) {
        _parents[child.get()] = node;
        _collectParents(child.get());
    }
}

// Child nodes are made before a count is returned, so the view learns of them as rows that were
// there from the start and no insertion has to be announced. The new nodes' parents are recorded
// right away, as parent() would otherwise report them as top rows.
const TreeNode& TreeModel::_withChildren(const QModelIndex& parent) const {
    TreeNode* owner = parent.isValid() ? nodeAt(parent) : _root.get();
    if (childrenPending(*owner) && _buildChildren) {
        _buildChildren(*owner);
        _collectParents(owner);
    }
    return *owner;
}

void TreeModel::reset() {
    beginResetModel();
    _parents.clear();
    _collectParents(_root.get());
    endResetModel();
}

TreeNode* TreeModel::nodeAt(const QModelIndex& index) const {
    return index.isValid() ? static_cast<TreeNode*>(index.internalPointer()) : nullptr;
}

// The row number is found by searching the siblings, so it stays right after they are reordered in
// place. The root has no recorded parent and gives an invalid index.
QModelIndex TreeModel::indexOf(const TreeNode* node) const {
    const auto found = _parents.find(node);
    if (found == _parents.end()) return {};
    const auto& siblings = found->second->children;
    for (std::size_t row = 0; row < siblings.size(); ++row) {
        if (siblings[row].get() == node)
            return createIndex(int(row), 0, const_cast<TreeNode*>(node));
    }
    return {};
}

QModelIndex TreeModel::index(int row, int column, const QModelIndex& parent) const {
    const TreeNode& owner = _withChildren(parent);
    if (column != 0 || row < 0 || row >= int(owner.children.size())) return {};
    return createIndex(row, 0, owner.children[std::size_t(row)].get());
}

QModelIndex TreeModel::parent(const QModelIndex& child) const {
    const auto found = _parents.find(nodeAt(child));
    // Lists hang from the hidden root, which has no index, so they are reported as having no
    // parent.
    if (found == _parents.end() || found->second == _root.get()) return {};
    return indexOf(found->second);
}

int TreeModel::rowCount(const QModelIndex& parent) const {
    // By Qt's convention children belong to column 0. The invalid index that stands for the root
    // has column -1 and passes.
    if (parent.column() > 0) return 0;
    return int(_withChildren(parent).children.size());
}

int TreeModel::columnCount(const QModelIndex&) const { return 1; }

bool TreeModel::hasChildren(const QModelIndex& parent) const {
    if (parent.column() > 0) return false;
    // Asked for every row shown; answered without making nodes.
    return hasSourceChildren(parent.isValid() ? *nodeAt(parent) : *_root);
}

QVariant TreeModel::data(const QModelIndex& index, int role) const {
    const TreeNode* node = nodeAt(index);
    if (!node) return {};
    switch (role) {
        case Qt::DisplayRole:
            return QString::fromStdString(node->title);
        case LeadingRole:
            return QString::fromStdString(node->leading);
        case SubtitleRole:
            return QString::fromStdString(node->subtitle.value_or(""));
        case HasChildrenRole:
            return hasSourceChildren(*node);
        case ExpandedRole:
            return isExpanded ? isExpanded(node) : false;
        case Qt::AccessibleDescriptionRole: {
            // The name is the title; whether the row is expanded the view tells by itself.
            if (!_texts) return {};
            // Counted from 1 for the description: a list is level 1 and an item directly in it
            // level 2.
            int level = 1;
            for (QModelIndex above = parent(index); above.isValid(); above = parent(above)) ++level;
            return rowDescription(*_texts, QString::fromStdString(node->subtitle.value_or("")),
                                  QString::fromStdString(node->leading), level);
        }
        default:
            return {};
    }
}

}  // namespace talvora
