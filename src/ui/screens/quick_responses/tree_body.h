/*
 * Declares the tree view together with the state it keeps beside Qt's own. The nodes belong to the
 * view, the model reads the same nodes, and _expanded and _currentLevel describe what is open.
 * Whatever replaces or frees nodes must be followed by _showRows, which brings the model, the view
 * and _expanded back in line.
 */
#pragma once

#include <QTreeView>

#include <functional>
#include <memory>
#include <set>

#include "domain/quick_responses/quick_response_tree_data.h"
#include "domain/quick_responses/tree_node.h"
#include "ui/screens/quick_responses/quick_response_actions.h"
#include "ui/screens/quick_responses/tree_model.h"

namespace talvora {

class IQuickResponseRepository;
class ShowItemBloc;

// The library as a tree of lists, folders and responses.
class TreeBody final : public QTreeView {
    Q_OBJECT
public:
    TreeBody(std::shared_ptr<IQuickResponseRepository> repository, ShowItemBloc& showItem,
             DesktopServices desktop = {}, QWidget* parent = nullptr);
    ~TreeBody() override;

    // A click, Enter or Space on the row.
    void activateRow(const QModelIndex& index);
    int currentLevel() const { return _currentLevel; }
    bool isNodeExpanded(const TreeNode* node) const { return _expanded.contains(node); }
    TreeModel* treeModel() const { return _model; }
    const std::shared_ptr<TreeNode>& root() const { return _root; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    bool viewportEvent(QEvent* event) override;
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;

private:
    void _initializeTree(const QuickResponseTreeData& tree, bool rebuild);
    std::shared_ptr<TreeNode> _listNode(const QuickResponseCategoryData& list) const;
    std::shared_ptr<TreeNode> _initializeSection(const QuickResponseDetailedData& item) const;
    // Searches the direct children of `within` alone, not the whole tree.
    std::shared_ptr<TreeNode> _reuseSection(const QuickResponseDetailedData& item, TreeNode& within) const;
    void _buildChildren(TreeNode& node) const;
    void _onTree(const QuickResponseTreeData& tree);
    void _showRows();
    void _expand(const QModelIndex& index);
    void _collapseFrom(const QModelIndex& index);
    void _markCollapsed(const TreeNode* node);
    int _level(const QModelIndex& index) const;
    void _openLink(const TreeNode& node) const;
    // Shows the row's item in the pane (or empties it) unless the pane shows that already.
    void _show(const QModelIndex& index);

    std::shared_ptr<IQuickResponseRepository> _repository;
    ShowItemBloc& _showItem;
    DesktopServices _desktop;
    // Has neither a category nor a response and is not shown as a row; its children are the lists.
    std::shared_ptr<TreeNode> _root;
    // A QObject child of this view, which deletes it.
    TreeModel* _model;
    // Addresses without ownership, compared but not followed; _showRows removes those of nodes
    // that have left the tree.
    std::set<const TreeNode*> _expanded;
    // The level of the row opened last, lowered by one with each collapse; -1 until a row is
    // opened.
    int _currentLevel = -1;
    int _treeListenerId = 0;
};

}  // namespace talvora
