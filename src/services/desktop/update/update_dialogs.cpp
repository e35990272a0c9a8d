#include "services/desktop/update/update_dialogs.h"

#include <QCoroSignal>
#include <QMessageBox>
#include <QPointer>

namespace talvora {
namespace {

const QString kTitle = QStringLiteral("Talvora Assistant update");

QMessageBox* makeBox(QMessageBox::Icon icon, const QString& text) {
    auto* box = new QMessageBox(icon, kTitle, text);
    box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box->setAttribute(Qt::WA_DeleteOnClose);
    return box;
}

}  // namespace

QCoro::Task<bool> UpdateDialogs::offerUpdate(const AppcastItem& update, const std::string& current) {
    QPointer<QMessageBox> box = makeBox(
        QMessageBox::Information,
        QStringLiteral("Version %1 of Talvora Assistant is available (this is %2).\n"
                       "Open its download page?")
            .arg(QString::fromStdString(update.displayVersion), QString::fromStdString(current)));
    box->setStandardButtons(QMessageBox::Open | QMessageBox::Cancel);
    box->setDefaultButton(QMessageBox::Open);
    box->show();
    const int result = co_await qCoro(box.data(), &QMessageBox::finished);
    co_return result == QMessageBox::Open;
}

void UpdateDialogs::showUpToDate(const std::string& current) {
    makeBox(QMessageBox::Information,
            QStringLiteral("Talvora Assistant is up to date (version %1).")
                .arg(QString::fromStdString(current)))
        ->show();
}

void UpdateDialogs::showCheckFailed() {
    makeBox(QMessageBox::Warning,
            QStringLiteral("The update information could not be read. Please try again later."))
        ->show();
}

}  // namespace talvora
