#pragma once

#include <QWidget>

#include "domain/ai/bot_model.h"

class QComboBox;
class QLabel;
class QStackedLayout;

namespace talvora {

class GPTCubit;

// A model's label in the model list: the default model carries the mark in parentheses.
QString modelLabel(const BotModel& model, const QString& defaultMark);

// The Neural network tab: bot and model choice and the answer to the last prompt.
class GPTScreen final : public QWidget {
    Q_OBJECT
public:
    explicit GPTScreen(GPTCubit& gpt, QWidget* parent = nullptr);

    QComboBox* botList() const { return _bots; }
    QComboBox* modelList() const { return _models; }
    QLabel* answer() const { return _answer; }
    QLabel* noBots() const { return _noBots; }
    QWidget* currentPage() const;

private:
    void _refresh();

    GPTCubit& _gpt;
    QStackedLayout* _pages;
    QWidget* _progress;
    QLabel* _loadingError;
    QWidget* _noBotsPage;
    QLabel* _noBots;
    QWidget* _loaded;
    QComboBox* _bots;
    QComboBox* _models;
    QStackedLayout* _body;
    QWidget* _answerProgress;
    QLabel* _answerError;
    QWidget* _answerRow;
    QLabel* _answer;
    QLabel* _hint;
    bool _filling = false;
};

}  // namespace talvora
