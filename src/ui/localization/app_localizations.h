#pragma once

#include <QString>

#include <string>

class QWidget;

namespace talvora {

// The texts of the interface in one language. Every view takes its texts from here by key.
class AppLocalizations {
public:
    virtual ~AppLocalizations() = default;

    // The text set in force for a view: the language of the frame it belongs to.
    static const AppLocalizations& of(const QWidget* view);

    // "en", "pt" or "ru"; number formatting follows it.
    virtual std::string localeName() const = 0;

    virtual QString forgotPassword() const = 0;
    virtual QString logIn() const = 0;
    virtual QString remainInTheSystem() const = 0;
    virtual QString passwordHint() const = 0;
    virtual QString searchHint() const = 0;
    virtual QString quickResponsesLabel() const = 0;
    virtual QString neuralNetwork() const = 0;
    virtual QString noQuickAnswersYet() const = 0;
    virtual QString editLink() const = 0;
    virtual QString nothingFoundInTree() const = 0;
    virtual QString initializing() const = 0;
    virtual QString loadingLabel() const = 0;
    virtual QString categoriesLabel() const = 0;
    virtual QString countOf() const = 0;
    virtual QString settingsTitle() const = 0;
    virtual QString updateCategories() const = 0;
    virtual QString checkUpdate() const = 0;
    virtual QString logOut() const = 0;
    virtual QString currentVersion() const = 0;
    virtual QString openApp() const = 0;
    virtual QString closeApp() const = 0;
    virtual QString answerHeader() const = 0;
    virtual QString noBotsWithModels() const = 0;
    virtual QString setupInstructions() const = 0;
    virtual QString enterQuestion() const = 0;
    virtual QString modelHint() const = 0;
    virtual QString defaultModelMark() const = 0;
    // A download of the library that failed or came incomplete.
    virtual QString retry() const = 0;
    virtual QString libraryNotDownloaded() const = 0;
    virtual QString libraryNotUpdated() const = 0;
    virtual QString savedCopyShown() const = 0;
    virtual QString libraryIncomplete() const = 0;
    virtual QString itemsNotDownloaded() const = 0;  // %1: how many
    virtual QString downloadServiceError() const = 0;  // %1: the status
    virtual QString downloadBadAnswer() const = 0;
    virtual QString liveUpdatesPaused() const = 0;
    virtual QString liveUpdatesPausedHint() const = 0;
    virtual QString serviceDidNotAnswer() const = 0;
    // A start that failed: %1 the store folder, %2 the reason.
    virtual QString storeCannotBeOpened() const = 0;
    // The reason when another running program holds the store.
    virtual QString storeInUse() const = 0;
    // Any other start that failed: %1 the failure's text.
    virtual QString startFailed() const = 0;
    // The update check's dialogs and their buttons.
    virtual QString updateTitle() const = 0;
    virtual QString upToDate() const = 0;  // %1: the version
    virtual QString newVersionAvailable() const = 0;  // %1: the new version, %2: this one
    virtual QString openDownloadPage() const = 0;
    virtual QString notNow() const = 0;
    virtual QString okButton() const = 0;
    virtual QString updateCheckFailed() const = 0;
    // A failed AI request or bot list when the service gave no message of its own.
    virtual QString aiNoConnection() const = 0;
    virtual QString aiServiceError() const = 0;
    virtual QString aiUnreadableAnswer() const = 0;
    // Starting with the session, and global keys the desktop keeps to itself.
    virtual QString startAtLogin() const = 0;
    virtual QString startAtLoginOffer() const = 0;
    virtual QString pasteAfterCopy() const = 0;
    virtual QString yes() const = 0;
    virtual QString globalKeysUnavailable() const = 0;
    // Names and descriptions that screen readers announce, for controls that show no text of
    // their own or show more than their text says.
    virtual QString emailField() const = 0;
    virtual QString showPassword() const = 0;
    virtual QString hidePassword() const = 0;
    virtual QString minimizeWindow() const = 0;
    virtual QString closeWindow() const = 0;
    virtual QString goBack() const = 0;
    virtual QString languagePicker() const = 0;
    virtual QString botPicker() const = 0;
    virtual QString copyAnswer() const = 0;
    // The error-log button with the number of entries it holds, in the language's plural form.
    virtual QString errorLogEntries(int count) const = 0;
    // The parts of a row of the tree or the results after its name: %1 the path, the
    // identifier, and the level in the tree (1 for a list).
    virtual QString rowPath() const = 0;
    virtual QString rowIdentifier() const = 0;
    virtual QString rowLevel() const = 0;
};

// The text set of a locale by its language code; region and script are ignored. Any language
// other than "en", "pt" and "ru" raises a PlainFailure that names the locale.
const AppLocalizations& lookupAppLocalizations(const std::string& locale);

}  // namespace talvora
