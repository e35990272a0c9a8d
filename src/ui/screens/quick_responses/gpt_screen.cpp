/*
 * Shows the state of a GPTCubit as one of four pages: progress, loading error, no bots, or the
 * loaded page with two lists and an answer box, which itself switches between four bodies. User
 * choices go to the cubit, and its notifications lead to _refresh, which reads the whole state
 * anew. Copies of what is on display let _refresh and _fillLists skip what has not changed. The
 * constructor builds the widgets first, since its relabelling step already calls _refresh.
 */
#include "ui/screens/quick_responses/gpt_screen.h"

#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QUrl>
#include <QVBoxLayout>

#include "app/ai/gpt_cubit.h"
#include "core/build_settings.h"
#include "ui/localization/app_localizations.h"
#include "ui/localization/follow_language.h"
#include "ui/screens/quick_responses/row_delegate.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/icons.h"
#include "ui/widgets/circular_progress_indicator.h"
#include "ui/widgets/icon_button.h"
#include "ui/widgets/text_button.h"

namespace talvora {
namespace {

// Plain text keeps markup in an answer or a service message from being interpreted.
QLabel* plainLabel(const QString& text = {}) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

void paintRed(QLabel* label) {
    // QLabel draws its text with WindowText; the rest of the palette is kept.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    label->setPalette(palette);
    label->setAlignment(Qt::AlignCenter);
}

// The equal stretches above and below hold the content in the middle. The page has no parent until
// a layout of the caller adopts it.
QWidget* centred(QWidget* content) {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addStretch(1);
    layout->addWidget(content, 0, Qt::AlignCenter);
    layout->addStretch(1);
    return page;
}

// The rounded box around the answer, in the theme's hover colour.
class HoverBox final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(currentTheme(this).hoverColor());
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
    }
};

// The holder's own fallback texts in the interface language; the service's messages as sent.
QString failureText(const std::string& text, const AppLocalizations& texts) {
    // The cubit's own failures are recognised by their exact text, so a changed constant there
    // still matches here, but a text with anything added to it would be shown untranslated.
    if (text == GPTCubit::kNoConnectionText) return texts.aiNoConnection();
    if (text == GPTCubit::kServiceErrorText) return texts.aiServiceError();
    if (text == GPTCubit::kUnreadableAnswerText) return texts.aiUnreadableAnswer();
    return QString::fromStdString(text);
}

}  // namespace

// A space always follows the name, so "Alpha" with the mark "default" gives "Alpha  (default)"
// with two spaces, and "Alpha " when it is not the default. A model without a name is treated as
// having an empty one.
QString modelLabel(const BotModel& model, const QString& defaultMark) {
    QString label = QString::fromStdString(model.modelName().value_or("")) + " ";
    if (model.defaultModel()) label += " (" + defaultMark + ")";
    return label;
}

GPTScreen::GPTScreen(GPTCubit& gpt, DesktopServices desktop, QWidget* parent)
    : QWidget(parent), _gpt(gpt), _desktop(std::move(desktop)) {
    _pages = new QStackedLayout(this);
    _progress = centred(new CircularProgressIndicator);
    _loadingError = plainLabel();
    paintRed(_loadingError);

    // Needed only for relabelling, so they are locals; the lambda below copies the pointers and
    // must be created after both are assigned.
    TextButton* instructions = nullptr;
    QLabel* header = nullptr;

    // No bots: the message and the instructions.
    _noBotsPage = new QWidget;
    {
        auto* column = new QVBoxLayout(_noBotsPage);
        column->addStretch(1);
        _noBots = plainLabel();
        _noBots->setAlignment(Qt::AlignCenter);
        column->addWidget(_noBots, 0, Qt::AlignCenter);
        instructions = new TextButton;
        instructions->setLink(true);
        connect(instructions, &QPushButton::clicked, this, [] {
            QDesktopServices::openUrl(QUrl(QString::fromStdString(BuildSettings::fromBuild().helpPageUrl)));
        });
        column->addWidget(instructions, 0, Qt::AlignCenter);
        column->addStretch(1);
    }

    // Bots, models and the answer, scrolling as one page: an answer may be of any length.
    _loaded = new QWidget;
    _scroll = new QScrollArea;
    // The page takes the width of the viewport, so long labels wrap and only the height grows,
    // which is why no horizontal bar is needed.
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->viewport()->setAutoFillBackground(false);
    {
        auto* column = new QVBoxLayout(_loaded);
        auto* row = new QHBoxLayout;
        _bots = new QComboBox;
        _models = new QComboBox;
        for (QComboBox* list : {_bots, _models}) {
            // The width hint comes from eight characters instead of the longest entry, so a long
            // bot or model name can't widen the screen; the equal stretch then shares the row.
            list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            list->setMinimumContentsLength(8);
            row->addWidget(list, 1);
        }
        column->addLayout(row);
        header = plainLabel();
        QFont bold = header->font();
        bold.setBold(true);
        header->setFont(bold);
        column->addSpacing(12);
        column->addWidget(header);
        auto* box = new HoverBox;
        _body = new QStackedLayout(box);
        _answerProgress = centred(new CircularProgressIndicator);
        _answerError = plainLabel();
        paintRed(_answerError);
        _answerRow = new QWidget;
        auto* answerRow = new QHBoxLayout(_answerRow);
        _answer = plainLabel();
        // Changing these flags makes QLabel reset its focus policy, so the policy has to be set
        // after them.
        _answer->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Reachable with Tab and a click; its keys scroll the page (see eventFilter).
        _answer->setFocusPolicy(Qt::StrongFocus);
        _answer->installEventFilter(this);
        answerRow->addWidget(_answer, 1);
        _copy = new IconButton(IconKind::copy);
        // Copies the cubit's whole answer as it is at the click, whatever part of the label is
        // selected.
        connect(_copy, &QToolButton::clicked, this, [this] { _desktop.copyAnswer(_gpt.answer()); });
        answerRow->addWidget(_copy, 0, Qt::AlignTop);
        _hint = plainLabel();
        _hint->setAlignment(Qt::AlignCenter);
        for (QWidget* page : {_answerProgress, static_cast<QWidget*>(_answerError), _answerRow,
                              static_cast<QWidget*>(_hint)}) {
            _body->addWidget(page);
        }
        column->addWidget(box);
        column->addStretch(1);
    }
    _scroll->setWidget(_loaded);
    // setWidget turns the fill on; the page lies on the panel.
    _loaded->setAutoFillBackground(false);
    // QStackedLayout makes the first widget added the current one, so progress is the starting
    // page.
    for (QWidget* page : {_progress, static_cast<QWidget*>(_loadingError), _noBotsPage,
                          static_cast<QWidget*>(_scroll)}) {
        _pages->addWidget(page);
    }

    // QComboBox::activated is sent for a user's choice, not for setCurrentIndex. The index is
    // checked against the cubit's present list, which may differ from the one the entries were
    // made from.
    connect(_bots, &QComboBox::activated, this, [this](int index) {
        if (!_filling && index >= 0 && index < int(_gpt.bots().size())) _gpt.selectBot(_gpt.bots()[std::size_t(index)]);
    });
    connect(_models, &QComboBox::activated, this, [this](int index) {
        const auto& bot = _gpt.selectedBot();
        // Without a selected bot there are no models to index, so the choice is dropped.
        if (_filling || !bot || index < 0 || index >= int(bot->models().size())) return;
        _gpt.selectModel(bot->models()[std::size_t(index)]);
    });

    // Runs at once as well, which makes it the first fill of the screen.
    followLanguage(this, [this, instructions, header] {
        const auto& texts = AppLocalizations::of(this);
        _noBots->setText(texts.noBotsWithModels());
        instructions->setText(texts.setupInstructions());
        _bots->setPlaceholderText(texts.modelHint());
        _models->setPlaceholderText(texts.modelHint());
        _bots->setAccessibleName(texts.botPicker());
        _models->setAccessibleName(texts.modelHint());
        _copy->setAccessibleName(texts.copyAnswer());
        header->setText(texts.answerHeader());
        _hint->setText(texts.enterQuestion());
        _shownMark = texts.defaultModelMark();
        // The model entries contain the translated mark. Forgetting whose models are shown makes
        // _fillLists rebuild them with the new one, even though the bot is the same.
        _shownModelsOf.reset();
        _refresh();
    });
    // The number passed along is ignored; _refresh asks the cubit for everything.
    _gpt.listen(this, [this](const int&) { _refresh(); });
}

QWidget* GPTScreen::currentPage() const { return _pages->currentWidget(); }

QWidget* GPTScreen::currentBody() const { return _body->currentWidget(); }

bool GPTScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _answer && event->type() == QEvent::KeyPress) {
        QScrollBar* bar = _scroll->verticalScrollBar();
        switch (static_cast<QKeyEvent*>(event)->key()) {
            // A key handled here returns true and goes no further, so the label never sees it.
            // Others, such as Tab, fall through to the base class.
            case Qt::Key_PageDown: bar->triggerAction(QAbstractSlider::SliderPageStepAdd); return true;
            case Qt::Key_PageUp: bar->triggerAction(QAbstractSlider::SliderPageStepSub); return true;
            case Qt::Key_Down: bar->triggerAction(QAbstractSlider::SliderSingleStepAdd); return true;
            case Qt::Key_Up: bar->triggerAction(QAbstractSlider::SliderSingleStepSub); return true;
            case Qt::Key_Home: bar->triggerAction(QAbstractSlider::SliderToMinimum); return true;
            case Qt::Key_End: bar->triggerAction(QAbstractSlider::SliderToMaximum); return true;
            default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void GPTScreen::_fillLists() {
    _filling = true;
    // Rebuilding clears the current entry, so the selection is worked out afresh below in either
    // case.
    if (_shownBots != _gpt.bots()) {
        _bots->clear();
        for (const auto& bot : _gpt.bots()) _bots->addItem(QString::fromStdString(bot.name()));
        _shownBots = _gpt.bots();
    }
    // With bots A and B and B selected the index is 1; -1 means no selection and leaves the list
    // without a current entry. Among equal bots the last one wins.
    int selectedBot = -1;
    for (std::size_t i = 0; i < _shownBots.size(); ++i) {
        if (_gpt.selectedBot() && *_gpt.selectedBot() == _shownBots[i]) selectedBot = int(i);
    }
    if (_bots->currentIndex() != selectedBot) _bots->setCurrentIndex(selectedBot);

    const auto& bot = _gpt.selectedBot();
    // The second test covers a language change followed by the loss of the bot: both optionals are
    // then empty and compare equal, yet the old entries are still in the list.
    if (_shownModelsOf != bot || (!bot && _models->count() > 0)) {
        _models->clear();
        if (bot) {
            for (const auto& model : bot->models()) _models->addItem(modelLabel(model, _shownMark));
        }
        _shownModelsOf = bot;
    }
    // Works as for the bots, within the selected bot's models; without a bot it stays at -1.
    int selectedModel = -1;
    if (bot) {
        for (std::size_t i = 0; i < bot->models().size(); ++i) {
            if (_gpt.selectedModel() && *_gpt.selectedModel() == bot->models()[i]) selectedModel = int(i);
        }
    }
    if (_models->currentIndex() != selectedModel) _models->setCurrentIndex(selectedModel);
    _filling = false;
}

void GPTScreen::_refresh() {
    // The loading state comes first: until the data is there, the lists and the answer are left as
    // they were and only the page changes.
    switch (_gpt.loadingState()) {
        case GptLoadingState::error:
            _loadingError->setText(failureText(_gpt.loadingError(), AppLocalizations::of(this)));
            _pages->setCurrentWidget(_loadingError);
            return;
        case GptLoadingState::initial:
        case GptLoadingState::loading:
            _pages->setCurrentWidget(_progress);
            return;
        case GptLoadingState::data:
            break;
    }
    if (_gpt.bots().empty()) {
        _pages->setCurrentWidget(_noBotsPage);
        return;
    }
    _pages->setCurrentWidget(_scroll);
    // Comes before the answer is looked at, so the lists stay current while an answer is loading
    // or has failed.
    _fillLists();

    switch (_gpt.answerState()) {
        case AnswerLoadingState::loading:
            _body->setCurrentWidget(_answerProgress);
            return;
        case AnswerLoadingState::error:
            _answerError->setText(failureText(_gpt.answerError(), AppLocalizations::of(this)));
            _body->setCurrentWidget(_answerError);
            return;
        default:
            break;
    }
    // No error and no text means nothing has been answered yet, so the hint to enter a question is
    // shown.
    if (_gpt.answer().empty()) {
        _body->setCurrentWidget(_hint);
        return;
    }
    const QString answer = QString::fromStdString(_gpt.answer());
    // A new answer is read from its top; an unchanged one keeps its place and any selection.
    const bool fresh = answer != _shownAnswer || _body->currentWidget() != _answerRow;
    // QLabel::setText would drop a selection, so it is skipped for an equal text. If the same
    // answer arrives again after the progress body, "fresh" is still true through its second test,
    // and the page scrolls to the top without a new text. "fresh" has to be computed before
    // _shownAnswer is updated.
    if (answer != _shownAnswer) {
        _answer->setText(answer);
        _shownAnswer = answer;
    }
    if (fresh) _scroll->verticalScrollBar()->setValue(0);
    _body->setCurrentWidget(_answerRow);
}

}  // namespace talvora
