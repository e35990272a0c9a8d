#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

#include "domain/quick_responses/quick_response_detailed_data.h"
#include "ui/screens/quick_responses/quick_response_actions.h"

class QStackedLayout;
class QLabel;

namespace talvora {

class AppLocalizations;
class IQuickResponseRepository;
class RowDelegate;
class ShowItemBloc;

class SearchResultsModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { LeadingRole = Qt::UserRole + 1, SubtitleRole };
    using QAbstractListModel::QAbstractListModel;

    using Results = std::shared_ptr<const std::vector<QuickResponseDetailedData>>;

    // Shown by ascending id. Same number of rows: the rows change in place; another number: the
    // list starts afresh.
    void setResults(Results results);
    const QuickResponseDetailedData& itemAt(int row) const { return (*_results)[_order[std::size_t(row)]]; }
    // The language of the rows' descriptions for screen readers; without it they have none.
    void setTexts(const AppLocalizations& texts) { _texts = &texts; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    // Shared with the state that found them; only the order is the model's own.
    Results _results = std::make_shared<const std::vector<QuickResponseDetailedData>>();
    std::vector<std::uint32_t> _order;
    const AppLocalizations* _texts = nullptr;
};

// The search results, by ascending id; a result that the pointer reaches is shown in the pane.
class QuickResponsesSearchView final : public QWidget {
    Q_OBJECT
public:
    QuickResponsesSearchView(std::shared_ptr<IQuickResponseRepository> repository, ShowItemBloc& showItem,
                             DesktopServices desktop = {}, QWidget* parent = nullptr);

    void setResults(SearchResultsModel::Results results);
    void setResults(std::vector<QuickResponseDetailedData> results);
    // Marks the matches of the query in the rows' titles.
    void setHighlight(const QString& query);
    QListView* list() const { return _list; }
    SearchResultsModel* resultsModel() const { return _model; }
    QLabel* nothingFound() const { return _nothing; }

    // The click action of a row: copies only the item the pane shows.
    void onTap(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _openLink(const QuickResponseDetailedData& item) const;
    // Shows the row's item in the pane unless the pane shows it already.
    void _show(int row);

    std::shared_ptr<IQuickResponseRepository> _repository;
    ShowItemBloc& _showItem;
    DesktopServices _desktop;
    SearchResultsModel* _model;
    QListView* _list;
    RowDelegate* _delegate = nullptr;
    QLabel* _nothing;
    QStackedLayout* _stack;
};

}  // namespace talvora
