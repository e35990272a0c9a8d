#pragma once

#include <QCoroTask>
#include <optional>
#include <string>

#include "core/observable.h"
#include "domain/auth/auth_request.h"
#include "domain/auth/auth_response_data.h"

namespace talvora {

// The operator's session: sign-in, the current token record, its storage, refresh and sign-out.
class IAuthorizationRepository {
public:
    using TokenRecord = std::optional<AuthResponseData>;

    virtual ~IAuthorizationRepository() = default;

    // The token record held in memory; nothing while signed out. Listeners run inside the change.
    virtual Observable<TokenRecord>& currentToken() = 0;

    // Makes the repository's own API client. Runs once, before the repository is registered.
    virtual QCoro::Task<void> init() = 0;

    // Signs in. Nothing when the service answered without success. A failure carries the
    // service's message as its text. With isDataSave the fields and the token are also stored.
    virtual QCoro::Task<TokenRecord> login(std::string email, std::string password,
                                           bool isDataSave) = 0;

    // Stores the record, then makes it the current one.
    virtual QCoro::Task<void> saveToken(AuthResponseData token) = 0;
    virtual QCoro::Task<void> saveAuthFieldsData(AuthRequest request) = 0;

    // The remembered sign-in fields, nothing when none are stored.
    virtual QCoro::Task<std::optional<AuthRequest>> readAuthFieldsData() = 0;

    // Reads the stored record and makes it (or nothing) the current one.
    virtual QCoro::Task<TokenRecord> readToken() = 0;

    // Renews the current record (else the stored one) through the service. Only a definite
    // refusal (400, 401, 403 or "success" false) drops the session; without an answer, or with a
    // failing service, the session goes on as it is. Calls made meanwhile wait for the same
    // renewal. Completes only when the current record is final.
    virtual QCoro::Task<void> refresh() = 0;

    // Sign-out: empties the token store, clears the library in memory and the push channel, then
    // sets the current record to nothing.
    virtual QCoro::Task<void> removeToken() = 0;
};

}  // namespace talvora
