/*
 * Each operation creates one QtKeychain job, lets _run start it and wait, then passes the outcome
 * to _raiseUnless, which returns only when the result may be used. The job deletes itself through
 * the event loop, so callers must read its error and data straight after _run, with no further
 * await between.
 */
#include "platform/secrets/keychain_credential_store.h"

#include <QCoroSignal>
#include <QPointer>
#include <qt6keychain/keychain.h>

#include <memory>

#include "core/logger.h"

namespace talvora {

KeychainCredentialStore::KeychainCredentialStore(QString service, std::chrono::milliseconds timeout)
    : _service(std::move(service)), _timeout(timeout) {}

QCoro::Task<bool> KeychainCredentialStore::_run(QKeychain::Job* job) {
    job->setAutoDelete(true);  // deleted later, after its finished signal has been handled
    job->setInsecureFallback(false);
    // Some back ends finish inside start(); the flag catches that before we wait.
    auto finished = std::make_shared<bool>(false);
    // Connected before start so that an early finish is not missed. The flag is shared because,
    // after a timeout, the job may still finish when this coroutine is gone.
    QObject::connect(job, &QKeychain::Job::finished, job, [finished] { *finished = true; });
    QPointer<QKeychain::Job> guard(job);
    job->start();
    if (!*finished && guard) {
        // The result is empty when the time limit passes first.
        const auto result = co_await qCoro(job, &QKeychain::Job::finished, _timeout);
        co_return result.has_value();
    }
    co_return *finished;
}

void KeychainCredentialStore::_raiseUnless(QKeychain::Job* job, bool finished, bool notFoundIsFine) {
    QString reason;
    // Tested before the job's error, which means nothing until the job has finished.
    if (!finished) {
        reason = QStringLiteral("no answer from the credential store");
    } else if (job->error() == QKeychain::NoError ||
               (notFoundIsFine && job->error() == QKeychain::EntryNotFound)) {
        return;
    } else {
        reason = job->errorString();
    }
    const std::string text = "Credential store unavailable (" + reason.toStdString() +
                             "): sign-in data is kept for this session only";
    // Only the log line is limited to once per store object; every failure still raises.
    if (!_unavailableLogged) {
        _unavailableLogged = true;
        printToLog(text);
    }
    throw CredentialStoreUnavailable(text);
}

QCoro::Task<std::optional<std::string>> KeychainCredentialStore::read(std::string key) {
    auto* job = new QKeychain::ReadPasswordJob(_service);
    job->setKey(QString::fromStdString(key));
    const bool finished = co_await _run(job);
    // A missing entry passes here and becomes an empty result on the next line.
    _raiseUnless(job, finished, true);
    if (job->error() == QKeychain::EntryNotFound) co_return std::nullopt;
    const QByteArray data = job->binaryData();
    co_return std::string(data.constData(), static_cast<std::size_t>(data.size()));
}

QCoro::Task<void> KeychainCredentialStore::write(std::string key, std::string secret) {
    auto* job = new QKeychain::WritePasswordJob(_service);
    job->setKey(QString::fromStdString(key));
    job->setBinaryData(QByteArray(secret.data(), static_cast<qsizetype>(secret.size())));
    const bool finished = co_await _run(job);
    // Not finding an entry is no normal outcome of a write, so here it raises as well.
    _raiseUnless(job, finished, false);
}

QCoro::Task<void> KeychainCredentialStore::remove(std::string key) {
    auto* job = new QKeychain::DeletePasswordJob(_service);
    job->setKey(QString::fromStdString(key));
    const bool finished = co_await _run(job);
    // Removing a key that is not held counts as done.
    _raiseUnless(job, finished, true);
}

}  // namespace talvora
