/*
 * Lists the search results by ascending id, or a message when there are none, and keeps the
 * response pane in step with the row in focus. New results go through the view into the model,
 * which shares the records and sorts only an array of places in them. A row that becomes current,
 * or that the pointer reports, is sent to the ShowItemBloc; a tap copies a row's text only when
 * the bloc's current item has the same id. The event filter takes link clicks and a few keys
 * before the list handles them.
 */
#include "ui/screens/quick_responses/quick_responses_search_view.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QStackedLayout>

#include <algorithm>

#include "app/quick_responses/show_item_bloc.h"
#include "services/desktop/focus_service/focus_node.h"
#include "services/desktop/focus_service/focus_scope_node.h"
#include "services/desktop/focus_service/i_focus_service.h"
#include "services/desktop/hotkeys_service/i_hot_keys_service.h"
#include "services/library/i_quick_response_repository.h"
#include "ui/localization/app_localizations.h"
#include "ui/localization/follow_language.h"
#include "ui/screens/quick_responses/quick_response_actions.h"
#include "ui/screens/quick_responses/row_delegate.h"
#include "ui/screens/quick_responses/row_description.h"

namespace talvora {

void SearchResultsModel::setResults(Results results) {
    // Null stands for no results, so _results never becomes null and itemAt can dereference it
    // unchecked.
    if (!results) results = std::make_shared<const std::vector<QuickResponseDetailedData>>();
    // Sorted as (id, place) pairs: equal ids keep their order, and the records are read once.
    std::vector<std::pair<std::int64_t, std::uint32_t>> keyed;
    keyed.reserve(results->size());
    for (std::uint32_t i = 0; i < results->size(); ++i) keyed.emplace_back((*results)[i].id(), i);
    // Ids 7, 3, 7 give the pairs (7,0), (3,1), (7,2); sorted they are (3,1), (7,0), (7,2), so the
    // order is 1, 0, 2.
    std::sort(keyed.begin(), keyed.end());
    std::vector<std::uint32_t> order;
    order.reserve(keyed.size());
    for (const auto& [id, place] : keyed) order.push_back(place);
    // Without a reset the list keeps its current row and scroll position. Both members are
    // replaced before the signal, because the view reads the new rows through them.
    if (results->size() == _results->size()) {
        _results = std::move(results);
        _order = std::move(order);
        // With no rows index(0) would be invalid, so nothing is announced.
        if (!_order.empty()) emit dataChanged(index(0), index(int(_order.size()) - 1));
        return;
    }
    // Records and order must change together inside the reset: an old order over a shorter result
    // vector would point past its end.
    beginResetModel();
    _results = std::move(results);
    _order = std::move(order);
    endResetModel();
}

int SearchResultsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(_order.size());
}

QVariant SearchResultsModel::data(const QModelIndex& index, int role) const {
    // itemAt does no range check, so a row past the end has to be stopped here.
    if (!index.isValid() || index.row() >= int(_order.size())) return {};
    const auto& item = itemAt(index.row());
    switch (role) {
        case Qt::DisplayRole: return QString::fromStdString(item.name());
        case LeadingRole: return QString::number(item.id());
        case SubtitleRole: return QString::fromStdString(item.path().value_or(""));
        case Qt::AccessibleDescriptionRole:
            if (!_texts) return {};
            return rowDescription(*_texts, QString::fromStdString(item.path().value_or("")),
                                  QString::number(item.id()));
        default: return {};
    }
}

QuickResponsesSearchView::QuickResponsesSearchView(std::shared_ptr<IQuickResponseRepository> repository,
                                                   ShowItemBloc& showItem, DesktopServices desktop, QWidget* parent)
    : QWidget(parent),
      _repository(std::move(repository)),
      _showItem(showItem),
      _desktop(std::move(desktop)),
      _model(new SearchResultsModel(this)),
      _list(new QListView),
      _nothing(new QLabel),
      _stack(new QStackedLayout(this)) {
    _nothing->setTextFormat(Qt::PlainText);
    _nothing->setAlignment(Qt::AlignCenter);
    followLanguage(_nothing, [this] {
        _nothing->setText(AppLocalizations::of(this).nothingFoundInTree());
        // The model keeps the address of the texts, not a copy, so it is given the new ones along
        // with the label.
        _model->setTexts(AppLocalizations::of(this));
    });
    _nothing->setWordWrap(true);
    _list->setModel(_model);
    // The two tree roles are negative, which also leaves the titles the 28 pixels (16 + 12) that a
    // chevron and its gap would take.
    _delegate = new RowDelegate(SearchResultsModel::LeadingRole, SearchResultsModel::SubtitleRole,
                                -1, -1, _list);
    _list->setItemDelegate(_delegate);
    // Holds only as long as the delegate's sizeHint gives the same height for each row.
    _list->setUniformItemSizes(true);
    _list->setFrameShape(QFrame::NoFrame);
    _list->viewport()->setAutoFillBackground(false);
    _list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows are never selected, but the current index still moves; it drives the focus wash, the
    // keys and the pane.
    _list->setSelectionMode(QAbstractItemView::NoSelection);
    // Key events arrive at the list and mouse events at its viewport, so the filter watches both.
    _list->installEventFilter(this);
    _list->viewport()->installEventFilter(this);
    // Added first, so the message is the page in front until setResults chooses one.
    _stack->addWidget(_nothing);
    _stack->addWidget(_list);

    if (_desktop.focus) _desktop.focus->searchResultsScope().attach(_list);

    new PointerFocus(_list, [this](const QModelIndex& index) { _show(index.row()); });
    new LinkFocus(
        _list, [this](const QModelIndex& index) { _openLink(_model->itemAt(index.row())); },
        [this](const QModelIndex& index) {
            return AppLocalizations::of(this).rowIdentifier().arg(
                index.data(SearchResultsModel::LeadingRole).toString());
        });
    connect(_list, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) { onTap(index.row()); });
    // Connected after setModel, so the view has dealt with the reset itself before it scrolls.
    // Results of the same number cause no reset and stay where they are.
    connect(_model, &QAbstractItemModel::modelReset, _list, &QAbstractItemView::scrollToTop);
    // The selection model outlives resets; the pane follows the row that gets the focus.
    connect(_list->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // The current index can also become invalid, and itemAt must not be called with
                // row -1.
                if (current.isValid()) _showItem.add(ShowItemEvent{_model->itemAt(current.row())});
            });
}

void QuickResponsesSearchView::_show(int row) {
    if (row < 0 || row >= _model->rowCount()) return;
    const auto& item = _model->itemAt(row);
    // The state, not currentItem: an emptied pane still remembers its last item.
    const auto* shown = _showItem.state() ? _showItem.state()->as<ShowItemQuickResponseState>() : nullptr;
    // Compares whole records, not ids: a record with the same id but changed contents is sent
    // again.
    if (!shown || !(shown->item() == item)) _showItem.add(ShowItemEvent{item});
}

void QuickResponsesSearchView::setResults(std::vector<QuickResponseDetailedData> results) {
    setResults(std::make_shared<const std::vector<QuickResponseDetailedData>>(std::move(results)));
}

void QuickResponsesSearchView::setHighlight(const QString& query) {
    _delegate->setHighlight(query);
    // The view can't notice a change inside the delegate, so the repaint is asked for here.
    _list->viewport()->update();
}

void QuickResponsesSearchView::setResults(SearchResultsModel::Results results) {
    // Worked out before the move, which leaves `results` null.
    const bool empty = !results || results->empty();
    _model->setResults(std::move(results));
    _stack->setCurrentWidget(empty ? static_cast<QWidget*>(_nothing) : _list);
}

void QuickResponsesSearchView::onTap(int row) {
    // Return without a current row arrives here as -1.
    if (row < 0 || row >= _model->rowCount()) return;
    const auto& item = _model->itemAt(row);
    const auto& shown = _showItem.currentItem();
    if (!shown || shown->id() != item.id()) return;
    _desktop.copyAndMinimize(item.text());
}

// Finds the item again by id among the children of the library's lists, since the address is made
// from the category id held there. The first match decides: if it has no category, nothing is
// opened, and the same holds when no list contains the id.
void QuickResponsesSearchView::_openLink(const QuickResponseDetailedData& item) const {
    const auto lists = _repository->quickResponseLists().value();
    if (!lists) return;
    for (const auto& list : *lists) {
        if (!list.children()) continue;
        for (const auto& member : *list.children()) {
            if (member.id() != item.id()) continue;
            if (!member.parentCategoryId()) return;
            openAddress(linkToQuckResponse(*member.parentCategoryId(), member.id()));
            return;
        }
    }
}

bool QuickResponsesSearchView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _list->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex index = _list->indexAt(mouse->position().toPoint());
        if (index.isValid()) {
            QStyleOptionViewItem option;
            option.initFrom(_list);
            // initFrom fills in the rectangle of the whole list; leadingRect needs that of the
            // row. For a row starting at 0 with an identifier 30 wide, x from 12 to 41 hits the
            // link.
            option.rect = _list->visualRect(index);
            const auto* delegate = static_cast<RowDelegate*>(_list->itemDelegate());
            if (delegate->leadingRect(option, index).contains(mouse->position().toPoint())) {
                _openLink(_model->itemAt(index.row()));
                // Consuming the release keeps the list from emitting clicked, so opening the link
                // doesn't also run onTap.
                return true;
            }
        }
    }
    if (watched == _list && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Left) {
            // The hot keys service gets both press and release. Without it the press alone acts,
            // and the release is swallowed so that the list never sees half a keystroke.
            if (_desktop.hotKeys) {
                _desktop.hotKeys->mainListHandleKey(*key, _list);
            } else if (event->type() == QEvent::KeyPress) {
                _list->scrollToTop();
                _desktop.requestMainFocus();
            }
            return true;
        }
        // Up on the first row leaves the list. With no current row the index is -1, not 0, and the
        // list handles the key itself.
        if (key->key() == Qt::Key_Up && _list->currentIndex().row() == 0) {
            if (event->type() == QEvent::KeyPress) _desktop.requestMainFocus();
            return true;
        }
        if (event->type() == QEvent::KeyPress &&
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space)) {
            onTap(_list->currentIndex().row());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace talvora
