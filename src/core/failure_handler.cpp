/*
 * Writes failures that nobody else handled to the log. reportFailure passes them to the handler
 * set with setGlobalFailureHandler, or to a temporary FailureHandler without an API host while
 * none is set. FailureHandler rethrows the exception to learn its type, logs what that type offers
 * and returns, so the caller carries on.
 */
#include "core/failure_handler.h"

#include <QUrl>

#include "core/failure.h"
#include "core/logger.h"
#include "core/stack_trace.h"

namespace talvora {
namespace {

// A function-local static is built at first use, so it is ready even for a failure reported during
// static initialization. It is empty until a handler is set.
FailureSink& globalHandler() {
    static FailureSink handler;
    return handler;
}

void logHttpFailure(const HttpFailure& failure, const std::string& apiHost) {
    const auto& details = failure.details();
    // Only statuses 403 and 400 leave a log line; an exchange without a response, or with another
    // status, is passed over silently.
    if (!details.status) return;
    if (*details.status == 403) {
        // The parsed host, not the text: a path or query that merely mentions the host is not it.
        const QString host = QUrl(QString::fromStdString(details.requestUrl)).host();
        // With an empty apiHost no address counts as the own service, so each 403 is then logged
        // as another domain's.
        const bool ownApi = !apiHost.empty() &&
                            host.compare(QString::fromStdString(apiHost), Qt::CaseInsensitive) == 0;
        printToLog(ownApi ? "Authorization failed. Access token is broken"
                          : "Others domain auth error");
        printToLog(failure.stackTrace());
    } else if (*details.status == 400) {
        const std::string& address =
            details.finalUrl.empty() ? details.requestUrl : details.finalUrl;
        printToLog("400 error. Address " + address);
    }
}

}  // namespace

FailureHandler::FailureHandler(const std::string& apiBaseUrl)
    : _apiHost(QUrl(QString::fromStdString(apiBaseUrl)).host().toStdString()) {}

void FailureHandler::operator()(std::exception_ptr failure) const {
    try {
        // HttpFailure derives from Failure and Failure from std::exception, so the handlers must
        // stay in this order or the general one would take the special cases.
        std::rethrow_exception(failure);
    } catch (const HttpFailure& http) {
        logHttpFailure(http, _apiHost);
    } catch (const Failure& plain) {
        printToLog(plain.what());
        printToLog(plain.stackTrace());
    } catch (const std::exception& other) {
        printToLog(other.what());
        // Where it was thrown, when known; this handler's own stack says little.
        const std::string atThrow = stackTraceAtThrow(dynamic_cast<const void*>(&other));
        printToLog(atThrow.empty() ? captureStackTrace() : atThrow);
    } catch (...) {
        printToLog("Unknown failure");
        printToLog(captureStackTrace());
    }
}

void setGlobalFailureHandler(FailureSink handler) { globalHandler() = std::move(handler); }

void reportFailure(std::exception_ptr failure) {
    if (globalHandler()) {
        globalHandler()(failure);
        return;
    }
    FailureHandler{std::string()}(failure);
}

}  // namespace talvora
