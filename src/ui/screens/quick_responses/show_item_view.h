#pragma once

#include <QWidget>

#include "domain/quick_responses/quick_response_detailed_data.h"
#include "ui/screens/quick_responses/quick_response_actions.h"

class QLabel;

namespace talvora {

class ShowItemBloc;

// The content of the response pane: the item's name and its whole text, selectable.
class QuickResponseView final : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kMissingText = "Текст быстрого ответа отсутствует.";

    QuickResponseView(QuickResponseDetailedData item, ShowItemBloc& showItem, const DesktopServices& desktop = {},
                      QWidget* parent = nullptr);
    ~QuickResponseView() override;
    QLabel* name() const { return _name; }
    QLabel* text() const { return _text; }

private:
    QuickResponseDetailedData _item;
    QLabel* _name;
    QLabel* _text;
};

// The response pane: follows the item of ShowItemBloc, empty and without space otherwise.
class ShowItemView final : public QWidget {
    Q_OBJECT
public:
    explicit ShowItemView(ShowItemBloc& showItem, DesktopServices desktop = {}, QWidget* parent = nullptr);
    QuickResponseView* content() const { return _content; }

private:
    ShowItemBloc& _showItem;
    DesktopServices _desktop;
    QuickResponseView* _content = nullptr;
};

}  // namespace talvora
