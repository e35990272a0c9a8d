#pragma once

#include "ui/screens/quick_responses/quick_response_actions.h"

#include <QWidget>

#include "domain/ai/bot_model.h"

#include <optional>
#include <vector>

#include "domain/ai/bot.h"

class QComboBox;
class QLabel;
class QScrollArea;
class QStackedLayout;
class QToolButton;

namespace talvora {

class GPTCubit;

// A model's label in the model list: the default model carries the mark in parentheses.
QString modelLabel(const BotModel& model, const QString& defaultMark);

// The Neural network tab: bot and model choice and the answer to the last prompt.
class GPTScreen final : public QWidget {
    Q_OBJECT
public:
    // The copy button pastes where the operator came from too when `desktop` says so.
    explicit GPTScreen(GPTCubit& gpt, DesktopServices desktop = {}, QWidget* parent = nullptr);

    QComboBox* botList() const { return _bots; }
    QComboBox* modelList() const { return _models; }
    QLabel* answer() const { return _answer; }
    QLabel* noBots() const { return _noBots; }
    QLabel* loadingError() const { return _loadingError; }
    QLabel* answerError() const { return _answerError; }
    QLabel* hint() const { return _hint; }
    QToolButton* copyButton() const { return _copy; }
    QScrollArea* scrollArea() const { return _scroll; }
    QWidget* currentPage() const;
    // What the answer box shows: progress, error, answer or hint.
    QWidget* currentBody() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _refresh();
    void _fillLists();


    GPTCubit& _gpt;
    DesktopServices _desktop;
    QStackedLayout* _pages;
    QWidget* _progress;
    QLabel* _loadingError;
    QWidget* _noBotsPage;
    QLabel* _noBots;
    QScrollArea* _scroll;
    QWidget* _loaded;
    QComboBox* _bots;
    QComboBox* _models;
    QStackedLayout* _body;
    QWidget* _answerProgress;
    QLabel* _answerError;
    QWidget* _answerRow;
    QLabel* _answer;
    QLabel* _hint;
    QToolButton* _copy;
    bool _filling = false;
    // What the lists and the answer show now: only what changed is rebuilt, so an open list,
    // the chosen entries and a selection in progress survive an unrelated update.
    std::vector<Bot> _shownBots;
    std::optional<Bot> _shownModelsOf;
    QString _shownMark;
    QString _shownAnswer;
};

}  // namespace talvora
