#pragma once

#include <QWidget>

#include "domain/quick_responses/quick_response_detailed_data.h"
#include "ui/screens/quick_responses/quick_response_actions.h"
#include "ui/widgets/plain_text_view.h"

namespace talvora {

class ShowItemBloc;

// The content of the response pane: the item's name and its whole text, selectable, with the
// matches of the search query marked in both.
class QuickResponseView final : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kMissingText = "Текст быстрого ответа отсутствует.";

    QuickResponseView(QuickResponseDetailedData item, ShowItemBloc& showItem, const DesktopServices& desktop = {},
                      QWidget* parent = nullptr);
    ~QuickResponseView() override;
    PlainTextView* name() const { return _name; }
    PlainTextView* text() const { return _text; }
    void setHighlight(const QString& query);

private:
    QuickResponseDetailedData _item;
    PlainTextView* _name;
    PlainTextView* _text;
};

// The response pane: follows the item of ShowItemBloc, empty and without space otherwise.
class ShowItemView final : public QWidget {
    Q_OBJECT
public:
    explicit ShowItemView(ShowItemBloc& showItem, DesktopServices desktop = {}, QWidget* parent = nullptr);
    QuickResponseView* content() const { return _content; }
    // The search query whose matches every item shown is marked with; empty for none.
    void setHighlight(const QString& query);

private:
    ShowItemBloc& _showItem;
    DesktopServices _desktop;
    QString _highlight;
    QuickResponseView* _content = nullptr;
};

}  // namespace talvora
