// Renders views of the interface with the stand-in service's demo library to PNG files:
//   ui_gallery --out DIR [--views tree,search,...] [--locales en,pt,ru] [--themes light,dark]
// (files DIR/<view>-<locale>-<theme>.png), or shows one view in a window:
//   ui_gallery <view> [en|pt|ru] [light|dark]
// Views: tree, search, ai, ai-long, splash, empty, no-text, controls, settings-strip, error-log (window
// only).
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <iostream>
#include <memory>

#include "answer_composer.h"
#include "app/ai/gpt_cubit.h"
#include "app/quick_responses/progress_cubit.h"
#include "app/quick_responses/quick_responses_bloc.h"
#include "app/quick_responses/show_item_bloc.h"
#include "core/error_logs_cubit.h"
#include "demo_accounts.h"
#include "fixed_library.h"
#include "library_seed.h"
#include "ui/screens/quick_responses/gpt_screen.h"
#include "ui/screens/quick_responses/quick_responses_screen.h"
#include "ui/screens/quick_responses/quick_responses_search_view.h"
#include "ui/screens/quick_responses/tree_body.h"
#include "ui/shell/app.h"
#include "ui/splash/initial_splash_screen.h"
#include "ui/widgets/custom_check_box.h"
#include "ui/widgets/custom_list_tile.h"
#include "ui/widgets/custom_text_field.h"
#include "ui/widgets/error_log_button.h"
#include "ui/widgets/icon_button.h"
#include "ui/widgets/panel.h"
#include "ui/widgets/side_panel_screen.h"
#include "ui/widgets/text_button.h"
#include "ui/widgets/window_frame_control.h"

using namespace talvora;

namespace {

// Also the default for --views. stage() takes a name missing here, such as controls or error-log,
// as ready once the window is shown. A name added here needs its own branch in stage(), or it
// counts as staged as soon as the library has loaded, the way empty does.
const QStringList kQuickResponseViews{"tree", "search", "ai", "ai-long", "splash", "empty", "no-text"};

// The demo operator's library as the stand-in service seeds it, in flat shape.
std::vector<devserver::LibraryList> demoLibrary() {
    devserver::LibraryStore store;
    devserver::seedDemoLibrary(store, devserver::kDemoUserId);
    return store.lists(devserver::kDemoUserId);
}

// Each item goes through its detail JSON and is parsed back, then takes the enclosing list's id as
// its parent, whatever the JSON said. A list without items stays as a category with no children.
std::vector<QuickResponseCategoryData> flatLists(const std::vector<devserver::LibraryList>& library) {
    std::vector<QuickResponseCategoryData> lists;
    for (const auto& list : library) {
        std::vector<QuickResponseDetailedData> items;
        for (const auto& item : list.items) {
            items.push_back(QuickResponseDetailedData::fromJson(devserver::LibraryStore::itemDetailJson(list, item))
                                .copyWith({.parentCategoryId = list.id}));
        }
        lists.push_back(QuickResponseCategoryData({.id = list.id, .name = list.name,
                                                   .children = QuickResponseCategoryData::List(std::move(items))}));
    }
    return lists;
}

// The demo bot with its two models (the default one first, as the assistant orders them); its
// answers are the stand-in service's.
class DemoBots final : public BotsRepository {
public:
    // `longAnswers`: every answer many times over, to look at one that scrolls.
    explicit DemoBots(bool longAnswers = false) : BotsRepository(nullptr), _library(demoLibrary()), _long(longAnswers) {}
    QCoro::Task<std::vector<Bot>> getBots() override {
        co_return std::vector<Bot>{
            Bot(301, "Sales assistant",
                {BotModel({.id = "talvora-pro", .defaultModel = true, .modelName = "Talvora Pro"}),
                 BotModel({.id = "talvora-lite", .modelName = "Talvora Lite"})}),
        };
    }
    // The bot id is ignored: the answer depends on the prompt, the library held since construction
    // and the model's display name, which is passed as an empty string when the model has none.
    QCoro::Task<std::string> generateMessage(std::int64_t, BotModel model, std::string prompt) override {
        const std::string answer = devserver::AnswerComposer::compose(prompt, _library, model.modelName().value_or(""));
        if (!_long) co_return answer;
        std::string repeated;
        // Thirty numbered paragraphs, from "1. " to "30. ", each ended by a blank line. THE END
        // then marks the bottom, so a picture scrolled to the end can be told from one that
        // stopped short.
        for (int i = 1; i <= 30; ++i) repeated += std::to_string(i) + ". " + answer + "\n\n";
        co_return repeated + "THE END";
    }

private:
    std::vector<devserver::LibraryList> _library;
    bool _long;
};

// What each language's operator looks at: the folders opened in the tree, the response pointed
// at, the search query and the question for the AI.
struct Walk {
    // Titles, not ids: findRow() looks them up one after another in this order, so they must match
    // the seeded library letter for letter.
    QStringList open;
    QString pointed;
    QString query;
    QString question;
};

// A locale other than pt and ru gets the English walk. The library is the same for each language,
// so the locale picks which part of it is looked at, not which data is loaded.
Walk walkFor(const std::string& locale) {
    if (locale == "pt") return {{"Atendimento", "Entrega", "Custos"}, "Preço do frete", "ajudar", "Quanto custa o frete?"};
    if (locale == "ru") return {{"Поддержка", "Оплата"}, "Способы оплаты", "карт", "Как оплатить заказ?"};
    return {{"Sales", "Pricing"}, "Price list", "our", "What is the price of the Pro plan?"};
}

// The condition is tested before the deadline, so one that already holds succeeds even with a
// timeout of 0. Deferred deletes are sent by hand because staging runs outside exec(), where
// processEvents() alone can leave objects passed to deleteLater() alive.
bool spinUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// Handling one event often posts the next, as a layout request leads to a repaint, so a single
// pass is not enough. For places with no condition that spinUntil() could test.
void settle() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Searches depth first, a row before its children and those before the next sibling, so of two
// equal titles the upper one wins. The invalid default parent stands for the root, and an invalid
// result means the title was not found.
QModelIndex findRow(const TreeBody& tree, const QString& title, const QModelIndex& parent = {}) {
    const auto* model = tree.treeModel();
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        if (index.data().toString() == title) return index;
        if (const QModelIndex below = findRow(tree, title, index); below.isValid()) return below;
    }
    return {};
}

// Inserts at the cursor, as typing would, so text already in the field stays. A field whose editor
// is not a QPlainTextEdit gets the focus and no text.
void typeInto(CustomTextField* field, const QString& text) {
    field->editor()->setFocus();
    if (auto* editor = qobject_cast<QPlainTextEdit*>(field->editor())) editor->insertPlainText(text);
}

// The widgets are made without a parent; adding them to the column, which is installed on the
// panel, gives them one. The screen itself is returned without a parent, for the caller to place.
QWidget* controlsPage() {
    auto* screen = new SidePanelScreen;
    auto* column = new QVBoxLayout(screen->panel());
    column->setContentsMargins(16, 0, 16, 16);
    column->addWidget(new WindowFrameControl(false, false));
    CustomTextField::Params search;
    search.hint = QStringLiteral("Search");
    search.multiline = true;
    column->addWidget(new CustomTextField(search));
    CustomTextField::Params email;
    email.hint = QStringLiteral("E-mail");
    email.outlined = true;
    auto* emailField = new CustomTextField(email);
    emailField->setText(QStringLiteral("operator.example"));
    emailField->setErrorText(QStringLiteral("Incorrect email"));
    column->addWidget(emailField);
    CustomTextField::Params password;
    password.hint = QStringLiteral("Password");
    password.outlined = true;
    password.obscure = true;
    password.suffixButton = new IconButton(IconKind::eye);
    auto* passwordField = new CustomTextField(password);
    passwordField->setText(QStringLiteral("secret"));
    column->addWidget(passwordField);
    auto* row = new QHBoxLayout;
    row->addWidget(new TextButton(QStringLiteral("Forgot Password?")));
    row->addStretch(1);
    row->addWidget(new CustomCheckBox(true, QStringLiteral("Remain in the system"), {}));
    column->addLayout(row);
    // The middle row has a title far longer than the others, to show what a tile does with text
    // that does not fit on one line.
    const struct {
        const char* id;
        const char* title;
        const char* subtitle;
    } rows[] = {
        {"12", "Greetings", "root"},
        {"57", "Delivery times and prices for orders outside the city, with the courier's hours and the "
               "weekend surcharge that applies from Friday evening",
         "Greetings > Delivery"},
        {"58", "Refunds", "Greetings > Payments"},
    };
    for (const auto& r : rows) {
        CustomListTile::Params params;
        params.leading = QString::fromUtf8(r.id);
        params.title = QString::fromUtf8(r.title);
        params.subtitle = QString::fromUtf8(r.subtitle);
        params.trailing = new QLabel(QStringLiteral("›"));
        column->addWidget(new CustomListTile(params));
    }
    column->addStretch(1);
    return screen;
}

// One view in one language and theme, in a window the size the assistant takes on a 1920 x 1080
// display, over a stand-in desktop.
class Scene {
public:
    Scene(const QString& view, const std::string& locale, bool dark)
        : _view(view), _locale(locale), _gpt(std::make_shared<DemoBots>(view == "ai-long")) {
        // The search controller is shared by all scenes, so a query typed by an earlier one would
        // otherwise show up here. The destructor clears it again.
        searchController().text().set("");
        _library->setLists(view == "empty" ? std::vector<QuickResponseCategoryData>{} : flatLists(demoLibrary()));
        if (view == "error-log") {
            // The first and third messages are equal with another between them, so the log can be
            // seen with a repeat that does not directly follow its twin.
            _errorLogs.save("Failed to load the details of response 812: HTTP 500");
            _errorLogs.save("Failed to load the details of response 813: no connection");
            _errorLogs.save("Failed to load the details of response 812: HTTP 500");
        }

        _window.setWindowFlag(Qt::FramelessWindowHint);
        _window.setAutoFillBackground(true);
        QPalette desktop = _window.palette();
        desktop.setColor(QPalette::Window, QColor(0x5A, 0x6E, 0x82));
        _window.setPalette(desktop);
        auto* layout = new QVBoxLayout(&_window);
        layout->setContentsMargins(0, 0, 0, 0);
        // The factory ignores which screen is asked for and builds the scene's own view. Both
        // lambdas hold this, so the scene must outlive the app inside its window.
        _app = new App([this](Screen) { return _build(); }, [this] { return &_errorLogs; }, &_window);
        _app->setLocale(locale);
        _app->setBrightness(dark ? Brightness::dark : Brightness::light);
        // The frame set the application's palette; the stand-in desktop keeps its own colour.
        _window.setPalette(desktop);
        layout->addWidget(_app);
        // Half of 1920 is 960 wide, centred at (1920 - 960) / 2 = 480; 70 percent of 1080 is 756
        // high, centred at (1080 - 756) / 2 = 162.
        _window.setGeometry(480, 162, 960, 756);
    }

    // Runs while the window and its views still exist, since members are destroyed after this
    // body.
    ~Scene() {
        _gpt.close();
        searchController().text().set("");
    }

    QWidget& window() { return _window; }
    App& app() { return *_app; }

    // Brings the view to what the picture shows; false when it did not get there.
    bool stage() {
        // Shown and activated first, because the steps below set the keyboard focus and read sizes
        // that the layout settles only for a visible window.
        _window.show();
        _window.activateWindow();
        settle();
        if (!kQuickResponseViews.contains(_view)) return true;
        const Walk walk = walkFor(_locale);
        if (_view == "splash") {
            // This branch returns before the loading event below is sent, so the picture is of the
            // wait and not of a loaded library.
            _progress.setProgress(DownloadProgress(4, 1, 12345, 1500));
            // Lets the waiting indicator turn a little, as it is seen.
            QDeadlineTimer turned(400);
            spinUntil([&] { return turned.hasExpired(); });
            return true;
        }
        runTask(_gpt.start());
        _quickResponses.add(QuickResponsesInitialLoadingEvent{});
        // The body appears some time after the event is added, so each pointer on the way to it is
        // tested on every pass.
        if (!spinUntil([this] { return _screen && _screen->view() && _screen->view()->body(); })) return false;
        QuickResponsesView* view = _screen->view();
        if (_view == "tree" || _view == "no-text") {
            auto* tree = qobject_cast<TreeBody*>(view->body());
            if (!tree) return false;
            const bool noText = _view == "no-text";
            for (const QString& title : noText ? QStringList{"Sales"} : walk.open) {
                // Each title is looked up after the previous activation, since an index kept from
                // before could be stale if the model changed.
                tree->activateRow(findRow(*tree, title));
            }
            tree->setFocus();
            tree->setCurrentIndex(findRow(*tree, noText ? QStringLiteral("Callback request") : walk.pointed));
            return spinUntil([this] { return _showItem.currentItem().has_value(); });
        }
        if (_view == "search") {
            typeInto(view->searchField(), walk.query);
            QuickResponsesSearchView* results = nullptr;
            // The body is fetched anew on each pass: until the search view takes its place the
            // cast gives null, and an empty result list does not count as arrived.
            if (!spinUntil([&] {
                    results = qobject_cast<QuickResponsesSearchView*>(view->body());
                    return results && results->resultsModel()->rowCount() > 0;
                })) {
                return false;
            }
            results->list()->setFocus();
            // Picks the second result, or the first when there is just one: 5 rows give min(1, 4)
            // = 1, 1 row gives min(1, 0) = 0. The wait above ruled out 0 rows, which would give
            // -1.
            results->list()->setCurrentIndex(results->resultsModel()->index(std::min(1, results->resultsModel()->rowCount() - 1)));
            return spinUntil([this] { return _showItem.currentItem().has_value(); });
        }
        if (_view == "ai" || _view == "ai-long") {
            typeInto(view->searchField(), walk.question);
            view->tabs()->setCurrentIndex(1);
            // Typing only fills the field for the picture; the question is sent here directly. The
            // answer is checked separately below, because runTask() does not report a timeout.
            runTask(_gpt.generateMessage(walk.question.toStdString()));
            if (!spinUntil([this] { return !_gpt.answer().empty(); })) return false;
            if (_view == "ai") return true;
            // Scrolled to its last line.
            auto* tab = _screen->findChild<GPTScreen*>();
            if (!tab) return false;
            // The bar's maximum follows from the laid-out height of the answer, so the layout has
            // to catch up before it is read. A maximum of 0 means there was nothing to scroll,
            // which counts as not staged.
            settle();
            QScrollBar* bar = tab->scrollArea()->verticalScrollBar();
            bar->setValue(bar->maximum());
            return bar->maximum() > 0;
        }
        return true;  // empty
    }

private:
    QWidget* _build() {
        if (_view == "controls") return controlsPage();
        if (_view == "settings-strip") {
            auto* screen = new SidePanelScreen;
            auto* column = new QVBoxLayout(screen->panel());
            column->setContentsMargins(0, 0, 0, 0);
            column->addWidget(new WindowFrameControl(true, true, {.errorLogs = &_errorLogs}));
            column->addStretch(1);
            return screen;
        }
        // Both names show the splash screen on its own, outside the library screen; splash-empty
        // is the one without progress.
        if (_view == "splash-empty" || _view == "error-log") {
            auto* splash = new InitialSplashScreen({.errorLogs = &_errorLogs});
            if (_view != "splash-empty") splash->setProgress(DownloadProgress(4, 1, 12345, 1500));
            return splash;
        }
        _screen = new QuickResponsesScreen({.quickResponses = _quickResponses,
                                            .showItem = _showItem,
                                            .gpt = _gpt,
                                            .progress = _progress,
                                            .repository = _library,
                                            .frame = {.errorLogs = &_errorLogs}});
        return _screen;
    }

    // Bridges a coroutine to plain code by pumping events until the task sets the flag. The task
    // and the flag are parameters and not captures: parameters are kept in the coroutine's frame,
    // while captures would vanish with the temporary lambda at the end of the statement.
    void runTask(QCoro::Task<void> task) {
        bool done = false;
        auto runner = [](QCoro::Task<void> t, bool& flag) -> QCoro::Task<void> {
            co_await std::move(t);
            flag = true;
        }(std::move(task), done);
        spinUntil([&] { return done; });
    }

    QString _view;
    std::string _locale;
    // Declaration order matters here. The library comes before the bloc built from it, and the
    // window comes after the state objects, so it is destroyed first and its views go while the
    // objects they refer to still exist.
    std::shared_ptr<test::FixedLibrary> _library = std::make_shared<test::FixedLibrary>();
    QuickResponsesBloc _quickResponses{_library};
    ShowItemBloc _showItem;
    ProgressCubit _progress;
    GPTCubit _gpt;
    ErrorLogsCubit _errorLogs;
    QWidget _window;
    App* _app = nullptr;
    // Set by _build() for the library views only and null for the others; QPointer also turns null
    // if the app deletes the screen.
    QPointer<QuickResponsesScreen> _screen;
};

// Falls back when the option is absent or is the last argument. Empty parts are skipped:
// "tree,,ai" gives tree and ai, and "," gives an empty list, so nothing is rendered.
QStringList listArgument(const QStringList& args, const QString& name, const QStringList& fallback) {
    const int at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args[at + 1].split(',', Qt::SkipEmptyParts) : fallback;
}

int renderAll(const QStringList& args) {
    const QString out = args[args.indexOf("--out") + 1];
    QDir().mkpath(out);
    const QStringList views = listArgument(args, "--views", kQuickResponseViews);
    const QStringList locales = listArgument(args, "--locales", {"en", "pt", "ru"});
    const QStringList themes = listArgument(args, "--themes", {"light", "dark"});
    int failures = 0;
    for (const QString& view : views) {
        for (const QString& locale : locales) {
            for (const QString& theme : themes) {
                // The four values go in with one arg() call, so a percent sign in the directory is
                // not taken for a placeholder. An example is DIR/tree-en-light.png.
                const QString file = QStringLiteral("%1/%2-%3-%4.png").arg(out, view, locale, theme);
                // A fresh scene for each picture, destroyed before the next begins, keeps state
                // from carrying over. The defaults make 7 x 3 x 2 = 42 files.
                Scene scene(view, locale.toStdString(), theme == "dark");
                const bool staged = scene.stage();
                settle();
                // A view that was not staged is not saved, and the run goes on to the next one; a
                // single failure is enough for exit status 1.
                if (!staged || !scene.window().grab().save(file)) {
                    std::cerr << "ui_gallery: could not render " << file.toStdString() << "\n";
                    ++failures;
                    continue;
                }
                std::cout << file.toStdString() << "\n";
            }
        }
    }
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (args.contains("--out")) return renderAll(args);

    const QString view = args.value(1, QStringLiteral("splash"));
    // Only the exact word dark gives the dark theme; a missing or different third argument gives
    // the light one.
    Scene scene(view, args.value(2, QStringLiteral("en")).toStdString(), args.value(3) == QStringLiteral("dark"));
    if (!scene.stage()) std::cerr << "ui_gallery: the view did not reach its picture\n";
    if (view == QStringLiteral("error-log")) {
        // The timer fires only once exec() below runs, when the window has had time to appear. The
        // scene is a local of main() and so outlives the loop, which makes the reference valid.
        QTimer::singleShot(300, [&scene] {
            if (auto* button = scene.app().findChild<ErrorLogButton*>()) button->openPanel();
        });
    }
    return application.exec();
}
