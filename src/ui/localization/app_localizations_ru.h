/*
 * Gives the Russian wording for the same keys, again without fields and with %1 and %2 left for
 * the caller. What sets it apart is errorLogEntries(), which has to choose among three noun forms
 * where the other two sets need two. itemsNotDownloaded() also shows a number but avoids that
 * choice by its wording.
 */
#pragma once

#include "ui/localization/app_localizations.h"

namespace talvora {

class AppLocalizationsRu final : public AppLocalizations {
public:
    // The bare code, as languageCode() leaves it: "ru_RU" and "RU" both end up at this set.
    std::string localeName() const override { return "ru"; }

    QString forgotPassword() const override { return QStringLiteral("Забыли пароль?"); }
    QString logIn() const override { return QStringLiteral("Войти"); }
    QString remainInTheSystem() const override { return QStringLiteral("Оставаться в системе"); }
    QString passwordHint() const override { return QStringLiteral("Пароль"); }
    QString searchHint() const override { return QStringLiteral("Поиск"); }
    QString quickResponsesLabel() const override { return QStringLiteral("Быстрые ответы"); }
    QString neuralNetwork() const override { return QStringLiteral("Нейросеть"); }
    // Begins with the Latin capital E (U+0045); kept exactly as written.
    QString noQuickAnswersYet() const override { return QStringLiteral("Eще нет быстрых ответов"); }
    QString editLink() const override { return QStringLiteral("Редактировать"); }
    QString nothingFoundInTree() const override { return QStringLiteral("В древе БО ничего не найдено по запросу"); }
    QString initializing() const override { return QStringLiteral("Инициализация"); }
    QString loadingLabel() const override { return QStringLiteral("Загрузка"); }
    QString categoriesLabel() const override { return QStringLiteral("Категории"); }
    // The spaces belong to the text, so 3 and 12 around it read "3 из 12".
    QString countOf() const override { return QStringLiteral(" из "); }
    QString settingsTitle() const override { return QStringLiteral("Настройки"); }
    QString updateCategories() const override { return QStringLiteral("Обновить категории"); }
    QString checkUpdate() const override { return QStringLiteral("Проверить обновление"); }
    QString logOut() const override { return QStringLiteral("Выйти"); }
    QString currentVersion() const override { return QStringLiteral("Текущая версия"); }
    QString openApp() const override { return QStringLiteral("Открыть приложение"); }
    QString closeApp() const override { return QStringLiteral("Закрыть приложение"); }
    QString answerHeader() const override { return QStringLiteral("Ответ"); }
    QString noBotsWithModels() const override { return QStringLiteral("Нет ботов с моделями нейросети"); }
    QString setupInstructions() const override { return QStringLiteral("Инструкция по настройке"); }
    // The \n ends the first line after "нейросети"; the letter that follows it is the word "и".
    QString enterQuestion() const override { return QStringLiteral("Введите вопрос для нейросети\nи нажмите Enter"); }
    QString modelHint() const override { return QStringLiteral("Модель"); }
    QString defaultModelMark() const override { return QStringLiteral("По умолчанию"); }
    QString retry() const override { return QStringLiteral("Повторить"); }
    QString libraryNotDownloaded() const override { return QStringLiteral("Не удалось загрузить библиотеку"); }
    QString libraryNotUpdated() const override { return QStringLiteral("Не удалось обновить библиотеку"); }
    QString savedCopyShown() const override { return QStringLiteral("показана сохранённая копия"); }
    QString libraryIncomplete() const override { return QStringLiteral("Библиотека загружена не полностью"); }
    // The noun is in the genitive plural, which after "не загружено" fits whatever number follows
    // the colon: 1, 2 and 5 all read right.
    QString itemsNotDownloaded() const override { return QStringLiteral("не загружено элементов: %1"); }
    QString downloadServiceError() const override { return QStringLiteral("сервис ответил ошибкой %1"); }
    QString downloadBadAnswer() const override { return QStringLiteral("не удалось прочитать ответ сервиса"); }
    QString liveUpdatesPaused() const override { return QStringLiteral("Обновления приостановлены"); }
    QString liveUpdatesPausedHint() const override { return QStringLiteral("Обновления в реальном времени приостановлены: нет связи с сервисом. Изменения, сделанные за это время, будут загружены, когда связь восстановится."); }
    QString serviceDidNotAnswer() const override { return QStringLiteral("сервис не ответил"); }
    // The angle quotes are ordinary characters here and need no backslash, unlike the straight
    // quotes in the other two sets. %2 comes after the colon and before a full stop, so the reason
    // goes in lower case and without one.
    QString storeCannotBeOpened() const override { return QStringLiteral("Talvora Assistant не может открыть свои данные в папке «%1»: %2. Сделайте папку доступной и запустите ассистент снова."); }
    // The pronoun "её" points back to "папке" in storeCannotBeOpened(), so this text makes sense
    // only inside that one. Reword the two together, since a noun of another gender there would
    // need another pronoun here.
    QString storeInUse() const override { return QStringLiteral("её использует другая запущенная копия ассистента"); }
    QString startFailed() const override { return QStringLiteral("Не удалось запустить Talvora Assistant: %1"); }
    QString updateTitle() const override { return QStringLiteral("Обновление Talvora Assistant"); }
    QString upToDate() const override { return QStringLiteral("Установлена последняя версия Talvora Assistant (%1)."); }
    // %1 is the version offered and %2 the installed one, in the same order as in the other sets,
    // so one call with the same arguments serves all three languages.
    QString newVersionAvailable() const override { return QStringLiteral("Доступна версия %1 Talvora Assistant (установлена %2).\nОткрыть страницу загрузки?"); }
    QString openDownloadPage() const override { return QStringLiteral("Открыть"); }
    QString notNow() const override { return QStringLiteral("Не сейчас"); }
    QString okButton() const override { return QStringLiteral("ОК"); }
    QString updateCheckFailed() const override { return QStringLiteral("Не удалось прочитать сведения об обновлении. Попробуйте позже."); }
    QString aiNoConnection() const override { return QStringLiteral("Сервис недоступен. Проверьте подключение и повторите попытку."); }
    QString aiServiceError() const override { return QStringLiteral("Сервис не смог выполнить запрос. Попробуйте позже."); }
    QString aiUnreadableAnswer() const override { return QStringLiteral("Сервис прислал ответ, который не удаётся прочитать. Попробуйте позже."); }
    QString startAtLogin() const override { return QStringLiteral("Запускать при входе в систему"); }
    // Names the left Shift and then the space bar, in that order, as globalKeysUnavailable() does.
    QString startAtLoginOffer() const override { return QStringLiteral("Запускать ассистент при входе в систему? Он будет ждать в трее до нажатия левого Shift и затем пробела."); }
    QString pasteAfterCopy() const override { return QStringLiteral("Вставлять после копирования"); }
    QString yes() const override { return QStringLiteral("Да"); }
    QString globalKeysUnavailable() const override { return QStringLiteral("Эта среда рабочего стола не даёт ассистенту видеть левый Shift и затем пробел. Назначьте команду talvora-assistant --toggle на клавишу в настройках клавиатуры среды."); }
    QString emailField() const override { return QStringLiteral("Электронная почта"); }
    QString showPassword() const override { return QStringLiteral("Показать пароль"); }
    QString hidePassword() const override { return QStringLiteral("Скрыть пароль"); }
    QString minimizeWindow() const override { return QStringLiteral("Свернуть"); }
    QString closeWindow() const override { return QStringLiteral("Закрыть"); }
    QString goBack() const override { return QStringLiteral("Назад"); }
    QString languagePicker() const override { return QStringLiteral("Язык"); }
    QString botPicker() const override { return QStringLiteral("Бот"); }
    QString copyAnswer() const override { return QStringLiteral("Копировать ответ"); }
    // Russian nouns change with the last digits of the number, so two remainders decide the form,
    // and the tests run from the narrowest group to the rest.
    QString errorLogEntries(int count) const override {
        // One for 1, 21, 101; few for 2-4, 22-24; many for the rest, 11-14 among them.
        const int tens = count % 100;
        // The last digit alone is not enough: 1 and 11 both end in 1 but take different forms,
        // which the last two digits tell apart.
        const int units = count % 10;
        // 111 gives units 1 and tens 11, so it is turned away here and ends as "111 записей"; 121
        // gives tens 21 and takes "запись".
        if (units == 1 && tens != 11) return QStringLiteral("Журнал ошибок: %1 запись").arg(count);
        // 112 has units 2 but tens 12 and falls through, while 122 has tens 22 and takes "записи".
        if (units >= 2 && units <= 4 && (tens < 12 || tens > 14))
            return QStringLiteral("Журнал ошибок: %1 записи").arg(count);
        // Also takes 0 and the numbers ending in 0 or in 5 to 9: 0 gives "Журнал ошибок: 0
        // записей".
        return QStringLiteral("Журнал ошибок: %1 записей").arg(count);
    }
    QString rowPath() const override { return QStringLiteral("Путь: %1"); }
    QString rowIdentifier() const override { return QStringLiteral("Идентификатор %1"); }
    QString rowLevel() const override { return QStringLiteral("Уровень %1"); }
};

}  // namespace talvora
