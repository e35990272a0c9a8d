/*
 * Turns a failed start into one translated sentence and shows it in a message box with a single
 * button. The language comes straight from the system, with no need for a frame or settings. The
 * box is shown without blocking, so the call returns at once and the callback runs later from the
 * event loop.
 */
#include "ui/shell/start_failure_window.h"

#include <QApplication>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>

#include "ui/localization/app_localizations.h"
#include "ui/localization/app_localizations_delegate.h"

namespace talvora {

QString startFailureMessage(const StartFailure& failure, const AppLocalizations& texts) {
    const QString folder = QString::fromStdString(failure.folder);
    switch (failure.kind) {
        case StartFailure::Kind::storeUnavailable:
            // Both places are filled in one call, so a percent sign and digit inside the folder's
            // name are not mistaken for a placeholder.
            return texts.storeCannotBeOpened().arg(folder, QString::fromStdString(failure.reason));
        case StartFailure::Kind::storeInUse:
            return texts.storeCannotBeOpened().arg(folder, texts.storeInUse());
        case StartFailure::Kind::other:
            break;
    }
    return texts.startFailed().arg(QString::fromStdString(failure.reason));
}

void showStartFailure(const StartFailure& failure, std::function<void()> closed) {
    const AppLocalizations& texts = lookupAppLocalizations(
        AppLocalizationsDelegate::resolve(QLocale::system().name().toStdString()));
    auto* window = new QMessageBox(QMessageBox::Critical, QApplication::applicationName(),
                                   startFailureMessage(failure, texts));
    window->setObjectName(QStringLiteral("startFailure"));
    // Keeps Qt from reading markup into a folder or reason that contains angle brackets.
    window->setTextFormat(Qt::PlainText);
    window->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* close = window->addButton(texts.closeApp(), QMessageBox::RejectRole);
    window->setDefaultButton(close);
    // Escape and the frame's close button now count as this button, so they end in finished as
    // well.
    window->setEscapeButton(close);
    // The callback is called unchecked, so it must not be empty.
    QObject::connect(window, &QMessageBox::finished, window,
                     [closed = std::move(closed)] { closed(); });
    window->show();
}

}  // namespace talvora
