#include "services/push/pusher_service.h"

#include <QCoroNetworkReply>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include "core/async.h"
#include "core/failure.h"
#include "core/failure_handler.h"
#include "core/logger.h"
#include "domain/common/json_field_error.h"
#include "services/library/i_quick_response_repository.h"
#include "services/session/i_authorization_repository.h"

namespace talvora {

PusherService::PusherService(std::shared_ptr<IAuthorizationRepository> authorization,
                             BuildSettings settings, ServiceLocator& registry)
    : _authorization(std::move(authorization)),
      _settings(std::move(settings)),
      _registry(registry),
      _network(std::make_unique<QNetworkAccessManager>()) {}

PusherService::~PusherService() = default;

std::string PusherService::channelName(std::int64_t userId) {
    return "private-v1.users." + std::to_string(userId);
}

QCoro::Task<void> PusherService::start() {
    printToLog("pusher: init");
    const auto token = _authorization->currentToken().value();
    if (!token) throw PlainFailure("pusher: start without a session");

    PusherClientOptions options;
    options.scheme = QString::fromStdString(_settings.realtimeScheme);
    options.host = QString::fromStdString(_settings.realtimeHost);
    options.port = _settings.realtimePort;
    options.appKey = QString::fromStdString(_settings.appKey);
    options.reconnectDelay = _reconnectDelay;
    options.sslConfiguration = _ssl;
    // A client of an earlier start is never reused; its channels belonged to that session.
    _client = std::make_unique<PusherClient>(
        std::move(options),
        [](const std::string& failure, const std::string&, std::function<void()> reconnect) {
            reconnect();
            reportFailure(std::make_exception_ptr(PlainFailure(failure)));
        });
    initChannel(token->cabinetUserId(), token->accessToken());
    printToLog("pusher: ws created");

    _listeners.emplace_back(ListEventHandler(
        [this](const auto& meta, const auto& payload) {
            _onReceiveQuickRespListEventFromSocket(meta, payload);
        }));
    printToLog("!!! ADD LISTENER");
    _listeners.emplace_back(ItemEventHandler(
        [this](const auto& meta, const auto& payload) {
            _onReceiveQuickRespEventFromSocket(meta, payload);
        }));
    printToLog("!!! ADD LISTENER");
    printToLog("pusher: listeners added");

    QPointer<PusherService> self(this);
    PusherClient* client = _client.get();
    for (const std::string& channel : std::vector<std::string>(_channels)) {
        _bind<QuickResponseListEvent>(channel, "quickResponseList");
        _bind<QuickResponseEvent>(channel, "quickResponse");
        connect(client, &PusherClient::established, this, [this, client] {
            for (const auto& name : _channels) {
                if (client->channelState(name) != PusherClient::ChannelState::Unsubscribed) {
                    client->subscribe(name);
                }
            }
        });
        co_await client->connect();
        if (!self) co_return;
        printToLog("pusher: client connected");
    }
}

void PusherService::initChannel(std::int64_t userId, const std::string& accessToken) {
    printToLog("!!! INIT CHANNEL " + std::to_string(userId));
    const std::string name = channelName(userId);
    if (_client) {
        _client->addPrivateChannel(name, [this, accessToken](std::string socketId,
                                                              std::string channel) {
            return _authorize(std::move(socketId), std::move(channel), accessToken);
        });
    }
    _channels.push_back(name);
}

QCoro::Task<void> PusherService::clear() {
    for (const std::string& channel : _channels) {
        if (_client) _client->unsubscribe(channel);
    }
    _channels.clear();
    _listeners.clear();
    printToLog("Pusher cleared channels = " + std::to_string(_channels.size()) +
               ", listeners = " + std::to_string(_listeners.size()));
    co_return;
}

template <typename Event>
void PusherService::_bind(const std::string& channel, const char* eventName) {
    _client->bind(channel, eventName, [this](const std::string& data) {
        // A bad event is dropped on its own; the ones after it still apply.
        try {
            const auto parsed = nlohmann::json::parse(data);
            _notifyListeners(PusherEventData<Event>::fromJson(parsed));
        } catch (const nlohmann::json::exception& error) {
            reportFailure(std::make_exception_ptr(
                DecodingFailure(std::string("push event is not JSON: ") + error.what())));
        } catch (const JsonFieldError& error) {
            reportFailure(std::make_exception_ptr(
                DecodingFailure(std::string("push event does not fit: ") + error.what())));
        } catch (...) {
            reportFailure(std::current_exception());
        }
    });
}

void PusherService::_notifyListeners(const PusherEventData<QuickResponseListEvent>& event) {
    for (const auto& listener : std::vector<Listener>(_listeners)) {
        if (const auto* handler = std::get_if<ListEventHandler>(&listener)) {
            (*handler)(event.payload().meta(), event.payload());
        }
    }
}

void PusherService::_notifyListeners(const PusherEventData<QuickResponseEvent>& event) {
    for (const auto& listener : std::vector<Listener>(_listeners)) {
        if (const auto* handler = std::get_if<ItemEventHandler>(&listener)) {
            (*handler)(event.payload().meta(), event.payload());
        }
    }
}

void PusherService::_onReceiveQuickRespListEventFromSocket(
    const PusherEventMetaData&, const PusherPayloadData<QuickResponseListEvent>& payload) {
    if (payload.data().empty()) throw DecodingFailure("push event without elements");
    const QuickResponseListEvent& event = payload.data().front();
    auto repository = _registry.get<IQuickResponseRepository>();
    switch (event.type()) {
        case QuickResponseListEventType::create:
            repository->addCategory(event.quickResponseList());
            break;
        case QuickResponseListEventType::edit:
            repository->editCategory(event.quickResponseList());
            break;
        case QuickResponseListEventType::destroy:
            repository->destroyCategory(event.quickResponseList().id());
            break;
        case QuickResponseListEventType::unsupported:
            break;
    }
}

void PusherService::_onReceiveQuickRespEventFromSocket(
    const PusherEventMetaData&, const PusherPayloadData<QuickResponseEvent>& payload) {
    if (payload.data().empty()) throw DecodingFailure("push event without elements");
    const QuickResponseEvent& event = payload.data().front();
    auto repository = _registry.get<IQuickResponseRepository>();
    const std::int64_t listId = event.quickResponseList().id();
    switch (event.type()) {
        case QuickResponseEventType::create:
            repository->addQuickResponse(listId, event.quickResponse());
            break;
        case QuickResponseEventType::edit:
            repository->editQuickResponse(listId, event.quickResponse());
            break;
        case QuickResponseEventType::destroy:
            repository->destroyQuickResponse(listId, event.quickResponse().id());
            break;
        case QuickResponseEventType::unsupported:
            break;
    }
}

QCoro::Task<std::optional<std::string>> PusherService::_authorize(std::string socketId,
                                                                  std::string channel,
                                                                  std::string accessToken) {
    QUrl url(QString::fromStdString(_settings.apiBaseUrl));
    url.setPath("/broadcasting/auth");
    url.setQuery(QString());
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", QByteArray::fromStdString(accessToken));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QUrlQuery form;
    form.addQueryItem("socket_id", QString::fromStdString(socketId));
    form.addQueryItem("channel_name", QString::fromStdString(channel));
    const QByteArray body = form.query(QUrl::FullyEncoded).toUtf8();

    QPointer<PusherService> self(this);
    std::unique_ptr<QNetworkReply> reply(co_await _network->post(request, body));
    if (!self) co_return std::nullopt;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200) {
        printToLog("pusher: channel authorization refused with status " + std::to_string(status));
        co_return std::nullopt;
    }
    const auto answer = nlohmann::json::parse(reply->readAll().toStdString(), nullptr, false);
    if (!answer.is_object()) {
        printToLog("Invalid response. Expected a response of type JSON");
        co_return std::nullopt;
    }
    const auto auth = answer.find("auth");
    if (auth == answer.end() || !auth->is_string()) {
        printToLog("Failed to retrieve auth key from the authorization endpoint");
        co_return std::nullopt;
    }
    co_return auth->get<std::string>();
}

}  // namespace talvora
