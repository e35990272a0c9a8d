#pragma once

#include <QCoroTask>
#include <QNetworkRequest>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/build_settings.h"
#include "core/lifetime.h"
#include "core/locator.h"
#include "domain/ai/generate_message_request.h"
#include "domain/ai/license_data.h"
#include "domain/auth/auth_request.h"
#include "domain/auth/auth_response_data.h"
#include "domain/common/immutable_list.h"
#include "domain/quick_responses/quick_response_category_data.h"
#include "domain/quick_responses/quick_response_detailed_data.h"
#include "services/api/authorization_interceptor.h"
#include "services/api/http_transport.h"
#include "services/api/response_data.h"

namespace talvora {

// The typed client of the service's REST API. Each instance has its own HTTP client; the
// operations keep no state between calls, so any number may be in flight.
//
// Failures: a status outside 200..299, or no answer at all (also nothing received within the
// settings' request time-out), raises HttpFailure; an answer that does not fit the expected record
// raises DecodingFailure. The one repeat is of a request whose token the service refused (401),
// after the session renewed it.
//
// HTTP/2 is used whenever the service offers it over TLS, HTTP/1.1 otherwise; the first answer
// that came over HTTP/2 is logged, once per client. Requests and answers are never logged.
class ApiService {
public:
    // The interceptor looks the session up in `registry` for every request.
    explicit ApiService(BuildSettings settings, ServiceLocator& registry = locator());
    ~ApiService();
    ApiService(const ApiService&) = delete;
    ApiService& operator=(const ApiService&) = delete;

    // POST v1/tokens
    QCoro::Task<ResponseData<AuthResponseData>> login(AuthRequest request);
    // POST v1/tokens/refresh; the "Refresh" header is left out when no token is given.
    QCoro::Task<ResponseData<AuthResponseData>> refresh(std::optional<std::string> refreshToken);

    // GET v1/quickResponseLists
    QCoro::Task<ResponseData<ImmutableList<QuickResponseCategoryData>>> getQuickResponseLists();
    // GET v1/quickResponseLists/{listId}/quickResponses
    // Data absent when the answer carries none.
    QCoro::Task<ResponseData<std::optional<ImmutableList<QuickResponseDetailedData>>>>
    getQuickResponsesData(std::int64_t listId);
    // GET v1/quickResponseLists/{listId}/quickResponses/{quickResponseId}
    QCoro::Task<ResponseData<QuickResponseDetailedData>> getQuickResponseDetailed(
        std::int64_t listId, std::int64_t quickResponseId);

    // GET v1/licenses. "data" may be null (no accounts); every other shape must fit.
    QCoro::Task<ResponseData<std::optional<ImmutableList<LicenseData>>>> getLicenses();
    // GET v1/licenses/{licenseId}/apps/zelko/ai/models: the parsed answer as it is.
    QCoro::Task<nlohmann::json> getBotModels(std::int64_t licenseId);
    // POST v1/licenses/{licenseId}/apps/zelko/ai/models/{modelId}/generateMessage: the parsed
    // answer as it is.
    QCoro::Task<nlohmann::json> generateMessage(GenerateMessageRequest request,
                                                std::int64_t licenseId, std::string modelId);

    const std::string& baseUrl() const { return _settings.apiBaseUrl; }

private:
    struct Call;
    // The request as first sent, with the token in force now.
    QNetworkRequest _prepare(const Call& call) const;
    QCoro::Task<nlohmann::json> _send(Call call);

    BuildSettings _settings;
    AuthorizationInterceptor _interceptor;
    std::unique_ptr<HttpTransport> _transport;
    bool _http2Logged = false;
    // Ends first, so that requests the transport aborts as it goes never touch the client.
    Lifetime _lifetime;
};

}  // namespace talvora
