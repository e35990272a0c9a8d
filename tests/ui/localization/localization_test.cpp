/*
 * Checks the interface texts at three levels: the text objects for en, pt and ru, the delegate
 * that decides which locales are served, and a running App whose visible labels must follow a
 * language change. The fixed texts are compared through a table that pairs each accessor with its
 * three expected strings, while the count-dependent text has its own cases. Lookup and delegate
 * differ on an unsupported language: lookup throws, the delegate resolves to English, and the App
 * is expected to end up in English too.
 */
#include <gtest/gtest.h>

#include <QLabel>

#include "core/failure.h"
#include "test_support.h"
#include "ui/localization/app_localizations.h"
#include "ui/localization/app_localizations_delegate.h"
#include "ui/shell/app.h"
#include "ui/widgets/window_frame_control.h"

namespace talvora {
namespace {

// One row ties an accessor to its expected text in each language. The accessor is a pointer to
// member, so the same row can be called on three different text objects, and removing or renaming
// an accessor breaks the build instead of leaving a row that tests nothing.
struct TextRow {
    // Used only as a label in failure messages. No lookup goes through it, so it has to be kept in
    // step with the accessor by hand.
    const char* key;
    // Fits accessors that take no argument. Texts with %1 or %2 are therefore compared with their
    // placeholders still in place, and errorLogEntries(), which takes a count, is tested apart
    // from the table.
    QString (AppLocalizations::*text)() const;
    // UTF-16 literals, the encoding QString uses inside, so fromUtf16() reads them up to the
    // terminating zero with no conversion from an 8-bit encoding. A column added for another
    // language needs a matching lookup and comparison in the loop below.
    const char16_t* en;
    const char16_t* pt;
    const char16_t* ru;
};

// Every key of the text set in the three languages, letter for letter.
const TextRow kTexts[] = {
        {"forgotPassword", &AppLocalizations::forgotPassword, u"Forgot Password?", u"Esqueceu sua senha?", u"Забыли пароль?"},
        {"logIn", &AppLocalizations::logIn, u"Log In", u"Conecte-se", u"Войти"},
        {"remainInTheSystem", &AppLocalizations::remainInTheSystem, u"Remain in the system", u"Permaneça no sistema", u"Оставаться в системе"},
        {"passwordHint", &AppLocalizations::passwordHint, u"Password", u"Senha", u"Пароль"},
        {"searchHint", &AppLocalizations::searchHint, u"Search", u"Procurar", u"Поиск"},
        {"quickResponsesLabel", &AppLocalizations::quickResponsesLabel, u"Quick Responses", u"Respostas rápidas", u"Быстрые ответы"},
        {"neuralNetwork", &AppLocalizations::neuralNetwork, u"Neural network", u"Rede neural", u"Нейросеть"},
        {"noQuickAnswersYet", &AppLocalizations::noQuickAnswersYet, u"No quick answers yet", u"Ainda não há respostas rápidas", u"Eще нет быстрых ответов"},
        {"editLink", &AppLocalizations::editLink, u"Edit", u"Editar", u"Редактировать"},
        {"nothingFoundInTree", &AppLocalizations::nothingFoundInTree, u"Nothing was found in the tree for the request", u"Nada foi encontrado na árvore para a solicitação", u"В древе БО ничего не найдено по запросу"},
        {"initializing", &AppLocalizations::initializing, u"Initializing", u"Inicializando", u"Инициализация"},
        {"loadingLabel", &AppLocalizations::loadingLabel, u"Loading", u"\u0421arregando", u"Загрузка"},
        {"categoriesLabel", &AppLocalizations::categoriesLabel, u"Categories", u"Categorias", u"Категории"},
        {"countOf", &AppLocalizations::countOf, u" of ", u" de ", u" из "},
        {"settingsTitle", &AppLocalizations::settingsTitle, u"Settings", u"Configurações", u"Настройки"},
        {"updateCategories", &AppLocalizations::updateCategories, u"Update categories", u"Atualizar categorias", u"Обновить категории"},
        {"checkUpdate", &AppLocalizations::checkUpdate, u"Check update", u"Checar atualização", u"Проверить обновление"},
        {"logOut", &AppLocalizations::logOut, u"Log Out", u"Sair", u"Выйти"},
        {"currentVersion", &AppLocalizations::currentVersion, u"Current version", u"Versão Atual", u"Текущая версия"},
        {"openApp", &AppLocalizations::openApp, u"Open App", u"Abrir aplicativo", u"Открыть приложение"},
        {"closeApp", &AppLocalizations::closeApp, u"Close App", u"Fechar aplicativo", u"Закрыть приложение"},
        {"answerHeader", &AppLocalizations::answerHeader, u"Answer", u"Responder", u"Ответ"},
        {"noBotsWithModels", &AppLocalizations::noBotsWithModels, u"No bots with neural network models", u"Não há bots com modelos de redes neurais", u"Нет ботов с моделями нейросети"},
        {"setupInstructions", &AppLocalizations::setupInstructions, u"Setup instructions", u"Instruções de configuração", u"Инструкция по настройке"},
        {"enterQuestion", &AppLocalizations::enterQuestion, u"Enter a question for a neural network\nand press Enter", u"Insira uma pergunta para a rede neural\ne pressione Enter", u"Введите вопрос для нейросети\nи нажмите Enter"},
        {"modelHint", &AppLocalizations::modelHint, u"Model", u"Modelo", u"Модель"},
        {"defaultModelMark", &AppLocalizations::defaultModelMark, u"Default", u"Padrão", u"По умолчанию"},
        {"liveUpdatesPaused", &AppLocalizations::liveUpdatesPaused, u"Live updates paused", u"Atualizações ao vivo pausadas", u"Обновления приостановлены"},
        {"liveUpdatesPausedHint", &AppLocalizations::liveUpdatesPausedHint, u"Live updates are paused: the connection to the service is down. Changes made meanwhile are fetched when it is back.", u"As atualizações ao vivo estão pausadas: a conexão com o serviço caiu. As alterações feitas nesse meio tempo serão buscadas quando ela voltar.", u"Обновления в реальном времени приостановлены: нет связи с сервисом. Изменения, сделанные за это время, будут загружены, когда связь восстановится."},
        {"retry", &AppLocalizations::retry, u"Retry", u"Tentar novamente", u"Повторить"},
        {"libraryNotDownloaded", &AppLocalizations::libraryNotDownloaded, u"The library could not be downloaded", u"Não foi possível baixar a biblioteca", u"Не удалось загрузить библиотеку"},
        {"libraryNotUpdated", &AppLocalizations::libraryNotUpdated, u"The library could not be updated", u"Não foi possível atualizar a biblioteca", u"Не удалось обновить библиотеку"},
        {"savedCopyShown", &AppLocalizations::savedCopyShown, u"the saved copy is shown", u"a cópia salva é exibida", u"показана сохранённая копия"},
        {"libraryIncomplete", &AppLocalizations::libraryIncomplete, u"The library is incomplete", u"A biblioteca está incompleta", u"Библиотека загружена не полностью"},
        {"itemsNotDownloaded", &AppLocalizations::itemsNotDownloaded, u"items not downloaded: %1", u"itens não baixados: %1", u"не загружено элементов: %1"},
        {"downloadServiceError", &AppLocalizations::downloadServiceError, u"the service answered with error %1", u"o serviço respondeu com o erro %1", u"сервис ответил ошибкой %1"},
        {"downloadBadAnswer", &AppLocalizations::downloadBadAnswer, u"the service's answer could not be read", u"não foi possível ler a resposta do serviço", u"не удалось прочитать ответ сервиса"},
        {"serviceDidNotAnswer", &AppLocalizations::serviceDidNotAnswer, u"the service did not answer", u"o serviço não respondeu", u"сервис не ответил"},
        {"storeCannotBeOpened", &AppLocalizations::storeCannotBeOpened,
         u"Talvora Assistant cannot open its data in the folder \"%1\": %2. Make the folder available, then start the assistant again.",
         u"O Talvora Assistant não consegue abrir seus dados na pasta \"%1\": %2. Deixe a pasta disponível e inicie o assistente novamente.",
         u"Talvora Assistant не может открыть свои данные в папке «%1»: %2. Сделайте папку доступной и запустите ассистент снова."},
        {"storeInUse", &AppLocalizations::storeInUse, u"another running copy of the assistant is using the folder",
         u"outra cópia do assistente em execução está usando a pasta", u"её использует другая запущенная копия ассистента"},
        {"startFailed", &AppLocalizations::startFailed, u"Talvora Assistant could not start: %1",
         u"O Talvora Assistant não conseguiu iniciar: %1", u"Не удалось запустить Talvora Assistant: %1"},
        {"updateTitle", &AppLocalizations::updateTitle, u"Talvora Assistant update", u"Atualização do Talvora Assistant", u"Обновление Talvora Assistant"},
        {"upToDate", &AppLocalizations::upToDate, u"Talvora Assistant is up to date (version %1).", u"O Talvora Assistant está atualizado (versão %1).", u"Установлена последняя версия Talvora Assistant (%1)."},
        {"newVersionAvailable", &AppLocalizations::newVersionAvailable, u"Version %1 of Talvora Assistant is available (this is %2).\nOpen its download page?", u"A versão %1 do Talvora Assistant está disponível (esta é a %2).\nAbrir a página de download?", u"Доступна версия %1 Talvora Assistant (установлена %2).\nОткрыть страницу загрузки?"},
        {"openDownloadPage", &AppLocalizations::openDownloadPage, u"Open", u"Abrir", u"Открыть"},
        {"notNow", &AppLocalizations::notNow, u"Not now", u"Agora não", u"Не сейчас"},
        {"okButton", &AppLocalizations::okButton, u"OK", u"OK", u"ОК"},
        {"updateCheckFailed", &AppLocalizations::updateCheckFailed, u"The update information could not be read. Please try again later.", u"Não foi possível ler as informações de atualização. Tente novamente mais tarde.", u"Не удалось прочитать сведения об обновлении. Попробуйте позже."},
        {"aiNoConnection", &AppLocalizations::aiNoConnection, u"The service cannot be reached. Check the connection and try again.", u"Não foi possível acessar o serviço. Verifique a conexão e tente novamente.", u"Сервис недоступен. Проверьте подключение и повторите попытку."},
        {"aiServiceError", &AppLocalizations::aiServiceError, u"The service could not complete the request. Try again later.", u"O serviço não conseguiu concluir a solicitação. Tente novamente mais tarde.", u"Сервис не смог выполнить запрос. Попробуйте позже."},
        {"aiUnreadableAnswer", &AppLocalizations::aiUnreadableAnswer, u"The service sent an answer that cannot be read. Try again later.", u"O serviço enviou uma resposta que não pode ser lida. Tente novamente mais tarde.", u"Сервис прислал ответ, который не удаётся прочитать. Попробуйте позже."},
        {"startAtLogin", &AppLocalizations::startAtLogin, u"Start at login", u"Iniciar ao entrar no sistema", u"Запускать при входе в систему"},
        {"startAtLoginOffer", &AppLocalizations::startAtLoginOffer, u"Start the assistant when you log in? It waits in the tray until Left Shift then Space.", u"Iniciar o assistente ao entrar no sistema? Ele espera na bandeja até Shift esquerdo e depois Espaço.", u"Запускать ассистент при входе в систему? Он будет ждать в трее до нажатия левого Shift и затем пробела."},
        {"yes", &AppLocalizations::yes, u"Yes", u"Sim", u"Да"},
        {"globalKeysUnavailable", &AppLocalizations::globalKeysUnavailable, u"This desktop does not let the assistant see Left Shift then Space. Bind the command talvora-assistant --toggle to a key in the desktop's keyboard settings.", u"Este ambiente não deixa o assistente ver Shift esquerdo e depois Espaço. Associe o comando talvora-assistant --toggle a uma tecla nas configurações de teclado do ambiente.", u"Эта среда рабочего стола не даёт ассистенту видеть левый Shift и затем пробел. Назначьте команду talvora-assistant --toggle на клавишу в настройках клавиатуры среды."},
        {"emailField", &AppLocalizations::emailField, u"E-mail", u"E-mail", u"Электронная почта"},
        {"showPassword", &AppLocalizations::showPassword, u"Show password", u"Mostrar senha", u"Показать пароль"},
        {"hidePassword", &AppLocalizations::hidePassword, u"Hide password", u"Ocultar senha", u"Скрыть пароль"},
        {"minimizeWindow", &AppLocalizations::minimizeWindow, u"Minimize", u"Minimizar", u"Свернуть"},
        {"closeWindow", &AppLocalizations::closeWindow, u"Close", u"Fechar", u"Закрыть"},
        {"goBack", &AppLocalizations::goBack, u"Back", u"Voltar", u"Назад"},
        {"languagePicker", &AppLocalizations::languagePicker, u"Language", u"Idioma", u"Язык"},
        {"botPicker", &AppLocalizations::botPicker, u"Bot", u"Bot", u"Бот"},
        {"copyAnswer", &AppLocalizations::copyAnswer, u"Copy answer", u"Copiar resposta", u"Копировать ответ"},
        {"rowPath", &AppLocalizations::rowPath, u"Path: %1", u"Caminho: %1", u"Путь: %1"},
        {"rowIdentifier", &AppLocalizations::rowIdentifier, u"Identifier %1", u"Identificador %1", u"Идентификатор %1"},
        {"rowLevel", &AppLocalizations::rowLevel, u"Level %1", u"Nível %1", u"Уровень %1"},
};

// Goes through the table once and calls each accessor on all three text objects. The 67 rows make
// 67 x 3 = 201 comparisons, and since they are EXPECT checks, one run reports every text that
// differs and does not stop at the first.
TEST(AppLocalizations, EveryKeyReadsAsWrittenInEachLanguage) {
    const AppLocalizations& en = lookupAppLocalizations("en");
    const AppLocalizations& pt = lookupAppLocalizations("pt");
    const AppLocalizations& ru = lookupAppLocalizations("ru");
    for (const TextRow& row : kTexts) {
        // The comparisons sit on the same three source lines for each row, so without the key in
        // the trace a failure would not say at once which text it concerns.
        SCOPED_TRACE(row.key);
        EXPECT_EQ((en.*row.text)(), QString::fromUtf16(row.en));
        EXPECT_EQ((pt.*row.text)(), QString::fromUtf16(row.pt));
        EXPECT_EQ((ru.*row.text)(), QString::fromUtf16(row.ru));
    }
    // Guards against a row being dropped unnoticed, since a missing row would simply not be
    // compared. A row added to or taken from the table has to change this number too. The u suffix
    // keeps both sides unsigned, as std::size() returns an unsigned type.
    EXPECT_EQ(std::size(kTexts), 67u);
}

// The counts are chosen around the edges of the plural rules. English and Portuguese have two
// forms here, one for 1 and one for the other counts. Russian has three, chosen by the last digit,
// except that counts ending in 11 to 14 take the third form whatever their last digit is.
TEST(AppLocalizations, TheErrorLogCountTakesEachLanguagesPluralForm) {
    struct Case {
        const char* locale;
        int count;
        const char16_t* text;
    };
    // Traced for Russian: 21 ends in 1 and 21 % 100 is 21, so it reads like 1; 22 ends in 2 and
    // reads like 3. 11, 12, 111 and 114 leave 11, 12, 11 and 14 after % 100, so they read like 5.
    // English 11 shows that its last digit does not make it singular.
    const Case cases[] = {
        {"en", 1, u"Error log: 1 entry"},
        {"en", 2, u"Error log: 2 entries"},
        {"en", 11, u"Error log: 11 entries"},
        {"pt", 1, u"Registro de erros: 1 entrada"},
        {"pt", 2, u"Registro de erros: 2 entradas"},
        {"ru", 1, u"Журнал ошибок: 1 запись"},
        {"ru", 3, u"Журнал ошибок: 3 записи"},
        {"ru", 5, u"Журнал ошибок: 5 записей"},
        {"ru", 11, u"Журнал ошибок: 11 записей"},
        {"ru", 12, u"Журнал ошибок: 12 записей"},
        {"ru", 21, u"Журнал ошибок: 21 запись"},
        {"ru", 22, u"Журнал ошибок: 22 записи"},
        {"ru", 111, u"Журнал ошибок: 111 записей"},
        {"ru", 114, u"Журнал ошибок: 114 записей"},
    };
    for (const Case& c : cases) {
        // Gives a label such as "ru 21". The locale alone would be ambiguous, because each
        // language has several cases.
        SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(c.count));
        // The whole sentence is compared, so the number in the text is checked along with the word
        // form.
        EXPECT_EQ(lookupAppLocalizations(c.locale).errorLogEntries(c.count), QString::fromUtf16(c.text));
    }
}

// Two texts begin with a letter from the other alphabet that looks the same on screen. The table
// compares them as well, but a retyped letter is invisible there and could be changed in both
// places at once; the code points spelled out here would still catch it.
TEST(AppLocalizations, TheTwoMixedAlphabetTextsKeepTheirForeignFirstLetter) {
    const QString loading = lookupAppLocalizations("pt").loadingLabel();
    EXPECT_EQ(loading.front().unicode(), 0x0421);  // Cyrillic Es, not Latin C
    // The rest is in Latin letters, so the first letter is the only foreign one.
    EXPECT_EQ(loading.mid(1), QStringLiteral("arregando"));
    const QString empty = lookupAppLocalizations("ru").noQuickAnswersYet();
    EXPECT_EQ(empty.front().unicode(), 0x0045);  // Latin E, not Cyrillic Ie
    // The second letter is Cyrillic shcha, which shows that the text carries on in Cyrillic right
    // after the Latin letter.
    EXPECT_EQ(empty.mid(1, 1).front().unicode(), 0x0449);
}

// Both separators are covered, the underscore in pt_BR and the hyphen in ru-RU, and localeName()
// gives the bare language back. An unsupported language is an error for the lookup but not for the
// delegate, which is asked first or resolves to a language that exists.
TEST(AppLocalizations, LookupIgnoresRegionAndRejectsOtherLanguages) {
    EXPECT_EQ(lookupAppLocalizations("pt_BR").localeName(), "pt");
    EXPECT_EQ(lookupAppLocalizations("ru-RU").localeName(), "ru");
    EXPECT_EQ(lookupAppLocalizations("en").localeName(), "en");
    // Written as try and catch because the message is examined as well as the type. FAIL() is
    // reached only if the lookup returns normally; an exception of another type is not caught here
    // and fails the test through the framework.
    try {
        lookupAppLocalizations("de");
        FAIL() << "an unsupported locale must not load";
    } catch (const PlainFailure& failure) {
        // The message must name the rejected locale in quotes, so that whoever reads the error can
        // tell which value was asked for.
        EXPECT_NE(std::string(failure.what()).find("\"de\""), std::string::npos) << failure.what();
    }

    const AppLocalizationsDelegate delegate;
    EXPECT_TRUE(delegate.isSupported("pt_PT"));
    EXPECT_FALSE(delegate.isSupported("de"));
    EXPECT_FALSE(delegate.shouldReload());
    // Unlike the lookup above, resolve() does not throw: de becomes en, and ru_RU loses its region
    // and becomes ru. Its result can therefore be passed on to the lookup in both cases.
    EXPECT_EQ(AppLocalizationsDelegate::resolve("de"), "en");
    EXPECT_EQ(AppLocalizationsDelegate::resolve("ru_RU"), "ru");
}

// Drives one App through en, ru, de and pt and reads the same title label after each step. The
// event loop is not run in between, so the new text has to be in place by the time setLocale()
// returns; a relabel posted as a queued event would fail here.
TEST(AppLocalizations, ALanguageChangeRelabelsTheShownViewsAtOnce) {
    // The factory gives the same kind of widget for whichever screen is asked for, so the test
    // does not depend on where the App starts.
    App app([](Screen) -> QWidget* { return new WindowFrameControl(true, true); });
    app.resize(600, 400);
    app.show();
    auto* frame = qobject_cast<WindowFrameControl*>(app.navigator().currentScreen());
    // ASSERT and not EXPECT, because the lines below dereference the pointer; a screen of another
    // type makes the cast null and ends the test here.
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->title()->text(), QStringLiteral("Settings"));

    app.setLocale("ru");
    // The frame pointer is not fetched again, so the change has to reach the existing widget. The
    // check after it covers the other way to the texts, the lookup that starts from a widget.
    EXPECT_EQ(frame->title()->text(), QString::fromUtf16(u"Настройки"));
    EXPECT_EQ(AppLocalizations::of(frame).localeName(), "ru");

    // A language the frame does not offer shows the English texts.
    app.setLocale("de");
    // The App reports the language it fell back to, not the one requested. Coming from Russian
    // makes the step telling: staying on the previous language would leave the Russian title in
    // place.
    EXPECT_EQ(app.locale(), "en");
    EXPECT_EQ(frame->title()->text(), QStringLiteral("Settings"));

    // One more change after the fallback shows that an unsupported request does not leave the App
    // stuck in English.
    app.setLocale("pt");
    EXPECT_EQ(frame->title()->text(), QString::fromUtf16(u"Configurações"));
}

}  // namespace
}  // namespace talvora
