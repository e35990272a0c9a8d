/*
 * Shows the results of an update check as message boxes that are opened with show(), so the event
 * loop keeps running. The two plain notices are left to themselves once shown, while offerUpdate()
 * suspends until its box is finished and reports the choice.
 */
#include "services/desktop/update/update_dialogs.h"

#include <QCoroSignal>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "services/navigation/navigation_service.h"

namespace talvora {
namespace {

// Texts and buttons in the interface language, as it is when the box opens.
QMessageBox* makeBox(QMessageBox::Icon icon, const ShellTexts& texts, const QString& text) {
    auto* box = new QMessageBox(icon, texts.updateTitle, text, QMessageBox::NoButton);
    box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // No caller keeps the box, so closing it must also free it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    return box;
}

}  // namespace

QCoro::Task<bool> UpdateDialogs::offerUpdate(const AppcastItem& update, const std::string& current) {
    const ShellTexts texts = shellTexts();
    // The box deletes itself on closing, so a plain pointer could dangle after the wait below.
    QPointer<QMessageBox> box =
        makeBox(QMessageBox::Information, texts,
                texts.newVersionAvailable.arg(QString::fromStdString(update.displayVersion),
                                              QString::fromStdString(current)));
    QPushButton* open = box->addButton(texts.openDownloadPage, QMessageBox::AcceptRole);
    box->addButton(texts.notNow, QMessageBox::RejectRole);
    box->setDefaultButton(open);
    box->show();
    co_await qCoro(box.data(), &QMessageBox::finished);
    // Only the download button gives true; the other button, closing the box or a box already
    // deleted all count as no.
    co_return box && box->clickedButton() == open;
}

void UpdateDialogs::showUpToDate(const std::string& current) {
    const ShellTexts texts = shellTexts();
    QMessageBox* box = makeBox(QMessageBox::Information, texts, texts.upToDate.arg(QString::fromStdString(current)));
    box->addButton(texts.okButton, QMessageBox::AcceptRole);
    box->show();
}

void UpdateDialogs::showCheckFailed() {
    const ShellTexts texts = shellTexts();
    QMessageBox* box = makeBox(QMessageBox::Warning, texts, texts.updateCheckFailed);
    box->addButton(texts.okButton, QMessageBox::AcceptRole);
    box->show();
}

}  // namespace talvora
