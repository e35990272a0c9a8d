#include "ui/screens/quick_responses/gpt_screen.h"

#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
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

QLabel* plainLabel(const QString& text = {}) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

void paintRed(QLabel* label) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    label->setPalette(palette);
    label->setAlignment(Qt::AlignCenter);
}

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

}  // namespace

QString modelLabel(const BotModel& model, const QString& defaultMark) {
    QString label = QString::fromStdString(model.modelName().value_or("")) + " ";
    if (model.defaultModel()) label += " (" + defaultMark + ")";
    return label;
}

GPTScreen::GPTScreen(GPTCubit& gpt, QWidget* parent) : QWidget(parent), _gpt(gpt) {
    _pages = new QStackedLayout(this);
    _progress = centred(new CircularProgressIndicator);
    _loadingError = plainLabel();
    paintRed(_loadingError);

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
        connect(instructions, &QPushButton::clicked, this, [] {
            QDesktopServices::openUrl(QUrl(QString::fromStdString(BuildSettings::fromBuild().helpPageUrl)));
        });
        column->addWidget(instructions, 0, Qt::AlignCenter);
        column->addStretch(1);
    }

    // Bots, models and the answer.
    _loaded = new QWidget;
    {
        auto* column = new QVBoxLayout(_loaded);
        auto* row = new QHBoxLayout;
        _bots = new QComboBox;
        _models = new QComboBox;
        for (QComboBox* list : {_bots, _models}) {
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
        _answer->setTextInteractionFlags(Qt::TextSelectableByMouse);
        answerRow->addWidget(_answer, 1);
        auto* copy = new IconButton(IconKind::copy);
        connect(copy, &QToolButton::clicked, this, [this] {
            QGuiApplication::clipboard()->setText(QString::fromStdString(_gpt.answer()));
        });
        answerRow->addWidget(copy, 0, Qt::AlignTop);
        _hint = plainLabel();
        _hint->setAlignment(Qt::AlignCenter);
        for (QWidget* page : {_answerProgress, static_cast<QWidget*>(_answerError), _answerRow,
                              static_cast<QWidget*>(_hint)}) {
            _body->addWidget(page);
        }
        column->addWidget(box);
        column->addStretch(1);
    }
    for (QWidget* page : {_progress, static_cast<QWidget*>(_loadingError), _noBotsPage, _loaded}) {
        _pages->addWidget(page);
    }

    connect(_bots, &QComboBox::activated, this, [this](int index) {
        if (!_filling && index >= 0 && index < int(_gpt.bots().size())) _gpt.selectBot(_gpt.bots()[std::size_t(index)]);
    });
    connect(_models, &QComboBox::activated, this, [this](int index) {
        const auto& bot = _gpt.selectedBot();
        if (_filling || !bot || index < 0 || index >= int(bot->models().size())) return;
        _gpt.selectModel(bot->models()[std::size_t(index)]);
    });

    followLanguage(this, [this, instructions, header] {
        const auto& texts = AppLocalizations::of(this);
        _noBots->setText(texts.noBotsWithModels());
        instructions->setText(texts.setupInstructions());
        _bots->setPlaceholderText(texts.modelHint());
        _models->setPlaceholderText(texts.modelHint());
        header->setText(texts.answerHeader());
        _hint->setText(texts.enterQuestion());
        _refresh();
    });
    _gpt.listen(this, [this](const int&) { _refresh(); });
}

QWidget* GPTScreen::currentPage() const { return _pages->currentWidget(); }

void GPTScreen::_refresh() {
    switch (_gpt.loadingState()) {
        case GptLoadingState::error:
            _loadingError->setText(QString::fromStdString(_gpt.loadingError()));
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
    _pages->setCurrentWidget(_loaded);

    _filling = true;
    _bots->clear();
    int selectedBot = -1;
    for (std::size_t i = 0; i < _gpt.bots().size(); ++i) {
        const auto& bot = _gpt.bots()[i];
        _bots->addItem(QString::fromStdString(bot.name()));
        if (_gpt.selectedBot() && *_gpt.selectedBot() == bot) selectedBot = int(i);
    }
    _bots->setCurrentIndex(selectedBot);
    _models->clear();
    int selectedModel = -1;
    if (const auto& bot = _gpt.selectedBot()) {
        const QString mark = AppLocalizations::of(this).defaultModelMark();
        for (std::size_t i = 0; i < bot->models().size(); ++i) {
            const auto& model = bot->models()[i];
            _models->addItem(modelLabel(model, mark));
            if (_gpt.selectedModel() && *_gpt.selectedModel() == model) selectedModel = int(i);
        }
    }
    _models->setCurrentIndex(selectedModel);
    _filling = false;

    switch (_gpt.answerState()) {
        case AnswerLoadingState::loading:
            _body->setCurrentWidget(_answerProgress);
            return;
        case AnswerLoadingState::error:
            _answerError->setText(QString::fromStdString(_gpt.answerError()));
            _body->setCurrentWidget(_answerError);
            return;
        default:
            break;
    }
    if (_gpt.answer().empty()) {
        _body->setCurrentWidget(_hint);
    } else {
        _answer->setText(QString::fromStdString(_gpt.answer()));
        _body->setCurrentWidget(_answerRow);
    }
}

}  // namespace talvora
