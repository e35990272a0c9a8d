/*
 * Gives the English wording of the interface as literals built into the program. The object has no
 * fields, so the one instance that lookupAppLocalizations() keeps can serve any number of views.
 * Texts with %1 or %2 come back with the markers still in them, for the caller to fill;
 * errorLogEntries() is the exception, since its wording depends on the number and it puts the
 * number in itself.
 */
#pragma once

#include "ui/localization/app_localizations.h"

namespace talvora {

// A text added to AppLocalizations as a pure virtual must be given here too; until then this class
// is abstract and the static instance in the lookup does not compile. The override marks catch a
// method renamed or changed in the base.
class AppLocalizationsEn final : public AppLocalizations {
public:
    // Equals the code the lookup compares with, so passing it back to lookupAppLocalizations()
    // gives this same set.
    std::string localeName() const override { return "en"; }

    QString forgotPassword() const override { return QStringLiteral("Forgot Password?"); }
    QString logIn() const override { return QStringLiteral("Log In"); }
    QString remainInTheSystem() const override { return QStringLiteral("Remain in the system"); }
    QString passwordHint() const override { return QStringLiteral("Password"); }
    QString searchHint() const override { return QStringLiteral("Search"); }
    QString quickResponsesLabel() const override { return QStringLiteral("Quick Responses"); }
    QString neuralNetwork() const override { return QStringLiteral("Neural network"); }
    QString noQuickAnswersYet() const override { return QStringLiteral("No quick answers yet"); }
    QString editLink() const override { return QStringLiteral("Edit"); }
    QString nothingFoundInTree() const override { return QStringLiteral("Nothing was found in the tree for the request"); }
    QString initializing() const override { return QStringLiteral("Initializing"); }
    QString loadingLabel() const override { return QStringLiteral("Loading"); }
    QString categoriesLabel() const override { return QStringLiteral("Categories"); }
    // The spaces are part of the text: put between 3 and 12 it gives "3 of 12", and without them
    // "3of12".
    QString countOf() const override { return QStringLiteral(" of "); }
    QString settingsTitle() const override { return QStringLiteral("Settings"); }
    QString updateCategories() const override { return QStringLiteral("Update categories"); }
    QString checkUpdate() const override { return QStringLiteral("Check update"); }
    QString logOut() const override { return QStringLiteral("Log Out"); }
    QString currentVersion() const override { return QStringLiteral("Current version"); }
    QString openApp() const override { return QStringLiteral("Open App"); }
    QString closeApp() const override { return QStringLiteral("Close App"); }
    QString answerHeader() const override { return QStringLiteral("Answer"); }
    QString noBotsWithModels() const override { return QStringLiteral("No bots with neural network models"); }
    QString setupInstructions() const override { return QStringLiteral("Setup instructions"); }
    // The line break is part of the text and splits it into two lines.
    QString enterQuestion() const override { return QStringLiteral("Enter a question for a neural network\nand press Enter"); }
    QString modelHint() const override { return QStringLiteral("Model"); }
    QString defaultModelMark() const override { return QStringLiteral("Default"); }
    QString retry() const override { return QStringLiteral("Retry"); }
    QString libraryNotDownloaded() const override { return QStringLiteral("The library could not be downloaded"); }
    QString libraryNotUpdated() const override { return QStringLiteral("The library could not be updated"); }
    // Lower case and no full stop, so it can follow other words in a message, unlike the
    // title-like texts above.
    QString savedCopyShown() const override { return QStringLiteral("the saved copy is shown"); }
    QString libraryIncomplete() const override { return QStringLiteral("The library is incomplete"); }
    // The number stands after a colon, so the wording holds for 1 as for 5 and needs no plural
    // form.
    QString itemsNotDownloaded() const override { return QStringLiteral("items not downloaded: %1"); }
    QString downloadServiceError() const override { return QStringLiteral("the service answered with error %1"); }
    QString downloadBadAnswer() const override { return QStringLiteral("the service's answer could not be read"); }
    QString liveUpdatesPaused() const override { return QStringLiteral("Live updates paused"); }
    QString liveUpdatesPausedHint() const override { return QStringLiteral("Live updates are paused: the connection to the service is down. Changes made meanwhile are fetched when it is back."); }
    QString serviceDidNotAnswer() const override { return QStringLiteral("the service did not answer"); }
    // %1 sits inside the quotes and %2 before a full stop, so a reason put there brings no full
    // stop of its own. With storeInUse() the first sentence ends with ": another running copy of
    // the assistant is using the folder."
    QString storeCannotBeOpened() const override { return QStringLiteral("Talvora Assistant cannot open its data in the folder \"%1\": %2. Make the folder available, then start the assistant again."); }
    QString storeInUse() const override { return QStringLiteral("another running copy of the assistant is using the folder"); }
    QString startFailed() const override { return QStringLiteral("Talvora Assistant could not start: %1"); }
    QString updateTitle() const override { return QStringLiteral("Talvora Assistant update"); }
    QString upToDate() const override { return QStringLiteral("Talvora Assistant is up to date (version %1)."); }
    // The markers are numbered, so a translation may place them in another order. With 2.1 and 2.0
    // the first line reads "Version 2.1 of Talvora Assistant is available (this is 2.0)."
    QString newVersionAvailable() const override { return QStringLiteral("Version %1 of Talvora Assistant is available (this is %2).\nOpen its download page?"); }
    QString openDownloadPage() const override { return QStringLiteral("Open"); }
    QString notNow() const override { return QStringLiteral("Not now"); }
    QString okButton() const override { return QStringLiteral("OK"); }
    QString updateCheckFailed() const override { return QStringLiteral("The update information could not be read. Please try again later."); }
    // A whole sentence followed by its advice, as are the two texts after it, so it can be shown
    // alone.
    QString aiNoConnection() const override { return QStringLiteral("The service cannot be reached. Check the connection and try again."); }
    QString aiServiceError() const override { return QStringLiteral("The service could not complete the request. Try again later."); }
    QString aiUnreadableAnswer() const override { return QStringLiteral("The service sent an answer that cannot be read. Try again later."); }
    QString startAtLogin() const override { return QStringLiteral("Start at login"); }
    // Names the same keys as globalKeysUnavailable(); a change of the keys touches both texts in
    // each language.
    QString startAtLoginOffer() const override { return QStringLiteral("Start the assistant when you log in? It waits in the tray until Left Shift then Space."); }
    QString pasteAfterCopy() const override { return QStringLiteral("Paste after copying"); }
    QString yes() const override { return QStringLiteral("Yes"); }
    // The command is to be typed as it stands, so it is the same in all three languages and is not
    // translated.
    QString globalKeysUnavailable() const override { return QStringLiteral("This desktop does not let the assistant see Left Shift then Space. Bind the command talvora-assistant --toggle to a key in the desktop's keyboard settings."); }
    QString emailField() const override { return QStringLiteral("E-mail"); }
    QString showPassword() const override { return QStringLiteral("Show password"); }
    QString hidePassword() const override { return QStringLiteral("Hide password"); }
    QString minimizeWindow() const override { return QStringLiteral("Minimize"); }
    QString closeWindow() const override { return QStringLiteral("Close"); }
    QString goBack() const override { return QStringLiteral("Back"); }
    QString languagePicker() const override { return QStringLiteral("Language"); }
    QString botPicker() const override { return QStringLiteral("Bot"); }
    QString copyAnswer() const override { return QStringLiteral("Copy answer"); }
    // Only 1 takes the singular: 0 gives "Error log: 0 entries".
    QString errorLogEntries(int count) const override {
        if (count == 1) return QStringLiteral("Error log: %1 entry").arg(count);
        return QStringLiteral("Error log: %1 entries").arg(count);
    }
    QString rowPath() const override { return QStringLiteral("Path: %1"); }
    QString rowIdentifier() const override { return QStringLiteral("Identifier %1"); }
    // The rows of a list have level 1, so they read "Level 1".
    QString rowLevel() const override { return QStringLiteral("Level %1"); }
};

}  // namespace talvora
