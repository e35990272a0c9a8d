/*
 * Shows the library as a tree whose nodes are made here and shared with the TreeModel. A row is
 * known by the address of its node: the set of expanded rows and the current row are both held
 * that way, so an update from the repository matches old nodes by id and changes them in place
 * instead of making new ones. After nodes change or rows collapse, _showRows resets the model and
 * opens the remembered rows again. Clicks and keys lead to activateRow, _expand and _collapseFrom,
 * while a change of the current row fills or empties the pane through ShowItemBloc.
 */
#include "ui/screens/quick_responses/tree_body.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "app/quick_responses/show_item_bloc.h"
#include "services/desktop/focus_service/focus_node.h"
#include "services/desktop/focus_service/i_focus_service.h"
#include "services/library/i_quick_response_repository.h"
#include "ui/localization/app_localizations.h"
#include "ui/localization/follow_language.h"
#include "ui/screens/quick_responses/quick_response_actions.h"
#include "ui/screens/quick_responses/row_delegate.h"
#include "ui/theme/app_theme.h"

namespace talvora {
namespace {

// A response or an empty folder: what the pane shows.
bool isLeafResponse(const TreeNode& node) { return node.quickResponse && !hasSourceChildren(node); }

}  // namespace

TreeBody::TreeBody(std::shared_ptr<IQuickResponseRepository> repository, ShowItemBloc& showItem,
                   DesktopServices desktop, QWidget* parent)
    : QTreeView(parent),
      _repository(std::move(repository)),
      _showItem(showItem),
      _desktop(std::move(desktop)),
      _root(std::make_shared<TreeNode>()) {
    _root->title = "/";
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setAnimated(false);
    // Rows open and close through _expand and _collapseFrom alone, which keep _expanded and
    // _currentLevel in step; Qt's own mouse expansion would bypass both. Calls to expand() from
    // code still work.
    setExpandsOnDoubleClick(false);
    setItemsExpandable(false);
    setRootIsDecorated(false);
    setIndentation(20);
    // The focused row is the highlighted one; a selection would paint over the indentation.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    setItemDelegate(new RowDelegate(TreeModel::LeadingRole, TreeModel::SubtitleRole,
                                    TreeModel::HasChildrenRole, TreeModel::ExpandedRole, this));

    // The lists must be in place before the model is made, because its constructor records the
    // parent of each node it finds under the root.
    _initializeTree(_repository->quickResponsesTree().value(), false);
    _model = new TreeModel(_root, [this](TreeNode& node) { _buildChildren(node); }, this);
    _model->isExpanded = [this](const TreeNode* node) { return isNodeExpanded(node); };
    followLanguage(this, [this] { _model->setTexts(AppLocalizations::of(this)); });
    setModel(_model);

    if (const auto& focus = _desktop.focus) {
        focus->treeScope().attach(this);
        focus->treeScope().setKeyHandler([](const QKeyEvent&) { return KeyEventResult::Ignored; });
        // Every row shares this view's focus; the first list's row stands for it.
        focus->setFirstTreeNode(&focus->treeScope());
    }

    new PointerFocus(this, [this](const QModelIndex& index) { _show(index); });
    new LinkFocus(
        this, [this](const QModelIndex& index) { _openLink(*_model->nodeAt(index)); },
        [this](const QModelIndex& index) {
            return AppLocalizations::of(this).rowIdentifier().arg(
                index.data(TreeModel::LeadingRole).toString());
        });
    connect(this, &QAbstractItemView::clicked, this, &TreeBody::activateRow);

    _treeListenerId = _repository->quickResponsesTree().addListener(
        [this](const QuickResponseTreeData& tree) { _onTree(tree); });
}

// The listener captures this view and the repository is shared, so it may live on; without the
// removal a later update would call into a destroyed view.
TreeBody::~TreeBody() { _repository->quickResponsesTree().removeListener(_treeListenerId); }

// Makes the node of one list without nodes for its children; those are made by _buildChildren when
// the view asks for them. A list without a name gets an empty title.
std::shared_ptr<TreeNode> TreeBody::_listNode(const QuickResponseCategoryData& list) const {
    auto node = std::make_shared<TreeNode>();
    node->category = list;
    node->leading = std::to_string(list.id());
    node->title = list.name().value_or("");
    node->subtitle = "root";
    return node;
}

// Makes the node of one item, again without child nodes even when the item is a folder, so the
// cost does not grow with the depth below it.
std::shared_ptr<TreeNode> TreeBody::_initializeSection(const QuickResponseDetailedData& item) const {
    auto node = std::make_shared<TreeNode>();
    node->quickResponse = item;
    node->parentCategoryId = item.parentCategoryId();
    node->leading = std::to_string(item.id());
    node->title = item.name();
    node->subtitle = item.path();
    return node;
}

// Called by the model for a node that has source children but no nodes for them. That condition
// rules out the root, so either the category or the response is set here. The nodes are appended,
// so a second call on the same node would double its rows.
void TreeBody::_buildChildren(TreeNode& node) const {
    const auto& items = node.category ? node.category->children() : node.quickResponse->children();
    if (!items) return;
    for (const auto& item : *items) node.children.push_back(_initializeSection(item));
}

// Looks for the item's id among the direct children of `within` and updates the node found, which
// keeps its address and so its expanded state. An item that moved to another folder is not found
// there and gets a new, collapsed node.
std::shared_ptr<TreeNode> TreeBody::_reuseSection(const QuickResponseDetailedData& item, TreeNode& within) const {
    std::shared_ptr<TreeNode> reused;
    for (const auto& child : within.children) {
        if (child->quickResponse && child->quickResponse->id() == item.id()) {
            reused = child;
            break;
        }
    }
    if (!reused) return _initializeSection(item);
    // Children without nodes get them from the new item when they are first shown.
    std::vector<std::shared_ptr<TreeNode>> children;
    // For example, an opened folder with items 5 and 6 that now holds 5 and 7 keeps the node of 5,
    // gets a new one for 7 and drops 6. The order is that of the new data.
    if (item.children() && !reused->children.empty()) {
        for (const auto& child : *item.children()) children.push_back(_reuseSection(child, *reused));
    }
    reused->quickResponse = item;
    reused->title = item.name();
    reused->leading = std::to_string(item.id());
    reused->subtitle = item.path();
    reused->parentCategoryId = item.parentCategoryId();
    // Replaced only after the loop, which searches the old children for nodes to reuse. If the
    // folder had no child nodes the list stays empty, and the model builds it from the new item.
    reused->children = std::move(children);
    return reused;
}

// Without `rebuild` the lists are made from nothing, as at construction. With it the old nodes are
// merged with the new data, and lists missing from that data are dropped.
void TreeBody::_initializeTree(const QuickResponseTreeData& tree, bool rebuild) {
    if (!rebuild) {
        _root->children.clear();
        for (const auto& list : tree.categories()) _root->children.push_back(_listNode(list));
        return;
    }
    std::vector<std::shared_ptr<TreeNode>> kept;
    std::vector<std::shared_ptr<TreeNode>> added;
    for (const auto& list : tree.categories()) {
        std::shared_ptr<TreeNode> existing;
        for (const auto& node : _root->children) {
            if (node->category && node->category->id() == list.id()) existing = node;
        }
        if (!existing) {
            added.push_back(_listNode(list));
            continue;
        }
        std::vector<std::shared_ptr<TreeNode>> children;
        if (list.children() && !existing->children.empty()) {
            for (const auto& item : *list.children()) children.push_back(_reuseSection(item, *existing));
        }
        existing->category = list;
        existing->title = list.name().value_or("");
        existing->leading = std::to_string(list.id());
        existing->children = std::move(children);
        kept.push_back(existing);
    }
    // Surviving lists keep their places; new ones go to the end.
    std::vector<std::shared_ptr<TreeNode>> top;
    // Walking the old order keeps the places. Lists 1, 2, 3 updated to 3, 4, 1 give kept = 3, 1
    // and added = 4, and so end as 1, 3, 4. Folders below a list follow the order of the new data
    // instead.
    for (const auto& node : _root->children) {
        if (std::find(kept.begin(), kept.end(), node) != kept.end()) top.push_back(node);
    }
    top.insert(top.end(), added.begin(), added.end());
    _root->children = std::move(top);
}

// Dropped nodes are freed by _initializeTree while the view still holds indexes that point to
// them. Nothing may read those indexes until _showRows has reset the model, so the steps must stay
// together and in this order.
void TreeBody::_onTree(const QuickResponseTreeData& tree) {
    if (!_repository->needsRebuild()) return;
    const TreeNode* current = _model->nodeAt(currentIndex());
    _initializeTree(tree, true);
    _repository->setRebuildDone();
    _showRows();
    if (current) {
        // The old node may be freed by now; indexOf looks up the address without reading the node,
        // and gives an invalid index when it is no longer in the tree. In that case no current row
        // is set.
        const QModelIndex again = _model->indexOf(current);
        if (again.isValid()) setCurrentIndex(again);
    }
}

// Brings the view in line with the nodes and _expanded. The reset makes QTreeView forget which
// rows were open and which was current, so the open ones are expanded again here, and the caller
// has to set the current row.
void TreeBody::_showRows() {
    std::set<const TreeNode*> alive;
    std::function<void(const TreeNode&)> walk = [&](const TreeNode& node) {
        for (const auto& child : node.children) {
            alive.insert(child.get());
            walk(*child);
        }
    };
    walk(*_root);
    // Nodes that are gone are removed from the set, as a new node could later get the same address
    // and would then appear expanded.
    std::erase_if(_expanded, [&](const TreeNode* node) { return !alive.contains(node); });
    _model->reset();
    // Parents first, so that every expanded row is visible when it is expanded.
    std::function<void(const TreeNode&)> expandBelow = [&](const TreeNode& node) {
        for (const auto& child : node.children) {
            if (_expanded.contains(child.get())) {
                expand(_model->indexOf(child.get()));
                expandBelow(*child);
            }
        }
    };
    expandBelow(*_root);
}

// Counts the steps up to the top: a list is at level 0, an item directly in it at 1, and an
// invalid index gives -1.
int TreeBody::_level(const QModelIndex& index) const {
    int level = -1;
    for (QModelIndex at = index; at.isValid(); at = at.parent()) ++level;
    return level;
}

// The level of the row opened last becomes the current one, also when the row was open already;
// _collapseFrom relies on it to choose what to close.
void TreeBody::_expand(const QModelIndex& index) {
    _currentLevel = _level(index);
    _expanded.insert(_model->nodeAt(index));
    expand(index);
    // ExpandedRole is answered from _expanded and no dataChanged is sent for it, so the rows are
    // repainted explicitly.
    viewport()->update();
}

// Goes through the whole subtree, so that folders inside a closed one are closed too when it is
// opened again.
void TreeBody::_markCollapsed(const TreeNode* node) {
    _expanded.erase(node);
    for (const auto& child : node->children) _markCollapsed(child.get());
}

// Closes the row itself when it is at the current level or is a list, otherwise its parent. For
// example, with a list open at level 0 and the cursor on an item at level 1, the levels differ, so
// the list closes, _currentLevel becomes -1 and the cursor moves to the list.
void TreeBody::_collapseFrom(const QModelIndex& index) {
    const int level = _level(index);
    QModelIndex target = index;
    if (level != _currentLevel && index.parent().isValid()) target = index.parent();
    --_currentLevel;
    _markCollapsed(_model->nodeAt(target));
    _showRows();
    // The reset has outdated `target`, but its internal pointer still names a living node, since
    // collapsing frees none. A fresh index is made from that node.
    const QModelIndex again = _model->indexOf(_model->nodeAt(target));
    setCurrentIndex(again);
    setFocus(Qt::OtherFocusReason);
}

// A list, even an empty one, and a folder with children toggle; any other item has its text
// copied. An invalid index has no node and does nothing.
void TreeBody::activateRow(const QModelIndex& index) {
    const TreeNode* node = _model->nodeAt(index);
    if (!node) return;
    if (node->category || (node->quickResponse && hasSourceChildren(*node))) {
        if (isNodeExpanded(node)) _collapseFrom(index);
        else _expand(index);
        return;
    }
    if (node->quickResponse) _desktop.copyAndMinimize(node->quickResponse->text());
}

void TreeBody::_openLink(const TreeNode& node) const {
    if (node.category) {
        openAddress(linkToQuckResponse(node.category->id()));
        return;
    }
    bool ok = false;
    // `leading` holds the id as decimal text, so an item 42 in list 3 is linked as 3 and 42; text
    // that is not a number is passed as 0. An item without a parent list opens nothing.
    const std::int64_t itemId = QString::fromStdString(node.leading).toLongLong(&ok);
    if (!node.parentCategoryId) return;
    openAddress(linkToQuckResponse(*node.parentCategoryId, ok ? itemId : 0));
}

// Reached by keyboard moves and by setCurrentIndex in _onTree and _collapseFrom. Unlike _show it
// sends its event without comparing with what the pane has. An invalid current row leaves the pane
// as it is.
void TreeBody::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTreeView::currentChanged(current, previous);
    const TreeNode* node = _model ? _model->nodeAt(current) : nullptr;
    if (!node) return;
    if (isLeafResponse(*node)) _showItem.add(ShowItemEvent{*node->quickResponse});
    else _showItem.add(ShowItemEmptyEvent{});
}

void TreeBody::_show(const QModelIndex& index) {
    const TreeNode* node = _model->nodeAt(index);
    if (!node) return;
    // The state, not currentItem: an emptied pane still remembers its last item.
    const auto* shown = _showItem.state() ? _showItem.state()->as<ShowItemQuickResponseState>() : nullptr;
    if (isLeafResponse(*node)) {
        if (!shown || !(shown->item() == *node->quickResponse)) _showItem.add(ShowItemEvent{*node->quickResponse});
    } else if (shown) {
        _showItem.add(ShowItemEmptyEvent{});
    }
}

// A release over the leading part of a row opens its link. Returning true keeps the event from
// QTreeView, which would otherwise emit clicked and so toggle the row or copy its text.
bool TreeBody::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex index = indexAt(mouse->position().toPoint());
        if (index.isValid()) {
            QStyleOptionViewItem option;
            initViewItemOption(&option);
            // initViewItemOption fills in the view's general options but not the place of a row,
            // and leadingRect needs that place. The cast below holds because the constructor
            // installs a RowDelegate.
            option.rect = visualRect(index);
            const auto* delegate = static_cast<RowDelegate*>(itemDelegate());
            if (delegate->leadingRect(option, index).contains(mouse->position().toPoint())) {
                _openLink(*_model->nodeAt(index));
                return true;
            }
        }
    }
    return QTreeView::viewportEvent(event);
}

void TreeBody::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const {
    // Thin lines from each row to its parent, and through the levels whose folders go on below.
    const int indent = indentation();
    const int level = _level(index);
    if (level <= 0) return;
    painter->save();
    painter->setPen(QPen(currentTheme(this).dividerColor(), 1));
    const int top = rect.top();
    const int bottom = rect.bottom();
    const int middle = rect.center().y();
    // The line of a level runs through the middle of its indentation step. With rect.left() 0 and
    // an indent of 20, level 1 is at x = 10 and level 2 at x = 30, whose horizontal stroke ends at
    // 40, where the row's content begins.
    const auto lineX = [&](int atLevel) { return rect.left() + (atLevel - 1) * indent + indent / 2; };
    const bool last = index.row() == _model->rowCount(index.parent()) - 1;
    const int x = lineX(level);
    // The last child's line stops at the middle and forms a corner; for the others it runs on to
    // meet the next sibling.
    painter->drawLine(x, top, x, last ? middle : bottom);
    painter->drawLine(x, middle, rect.left() + level * indent, middle);
    QModelIndex ancestor = index.parent();
    for (int at = level - 1; at >= 1 && ancestor.isValid(); --at, ancestor = ancestor.parent()) {
        // An ancestor with a later sibling needs its line carried through this row, or the line
        // between the two siblings would have a gap.
        if (ancestor.row() < _model->rowCount(ancestor.parent()) - 1) {
            painter->drawLine(lineX(at), top, lineX(at), bottom);
        }
    }
    painter->restore();
}

void TreeBody::keyPressEvent(QKeyEvent* event) {
    const QModelIndex index = currentIndex();
    const TreeNode* node = _model->nodeAt(index);
    switch (event->key()) {
        case Qt::Key_Right:
        // Both keys act on release, in keyReleaseEvent. The press is taken here so that QTreeView
        // does not move or scroll by its own rules.
        case Qt::Key_Left:
            event->accept();
            return;
        case Qt::Key_Up:
            // From the first list there is no row above, so Up hands the focus back to the main
            // part of the window.
            if (node && !index.parent().isValid() && index.row() == 0) {
                _desktop.requestMainFocus();
                event->accept();
                return;
            }
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (node) {
                // Held down, a list or folder toggles once; a response may be copied again.
                if (!event->isAutoRepeat() || !(node->category || hasSourceChildren(*node))) activateRow(index);
                event->accept();
                return;
            }
            break;
        default:
            break;
    }
    QTreeView::keyPressEvent(event);
}

void TreeBody::keyReleaseEvent(QKeyEvent* event) {
    const QModelIndex index = currentIndex();
    const TreeNode* node = _model->nodeAt(index);
    // Right on an item without children falls through to the base class, so _currentLevel does not
    // move to a row that cannot open.
    if (node && event->key() == Qt::Key_Right && hasSourceChildren(*node)) {
        _expand(index);
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Left) {
        event->accept();
        // A level below 0 means there is nothing left to close by this count, so one more Left
        // leaves the tree.
        if (_currentLevel < 0) _desktop.requestMainFocus();
        else if (node) _collapseFrom(index);
        return;
    }
    QTreeView::keyReleaseEvent(event);
}

}  // namespace talvora
