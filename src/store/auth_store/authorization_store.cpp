#include "store/auth_store/authorization_store.h"

#include "core/failure.h"
#include "core/logger.h"
#include "store/adapters/auth_data_adapter.h"
#include "store/box/box_store.h"
#include "store/box_opening.h"

namespace talvora {

namespace {

QCoro::Task<std::string> revealToken(IDataProtection& protection, const ProtectedToken& token) {
    if (const auto* plain = std::get_if<std::string>(&token)) co_return *plain;
    co_return co_await protection.unprotect(std::get<std::vector<std::uint8_t>>(token));
}

bool isOutdated(const IDataProtection& protection, const ProtectedToken& token) {
    const auto* cipher = std::get_if<std::vector<std::uint8_t>>(&token);
    return cipher != nullptr && protection.isOutdated(*cipher);
}

}  // namespace

AuthorizationStore::AuthorizationStore(std::string boxName,
                                       std::shared_ptr<IDataProtection> protection,
                                       box::BoxStore& boxes)
    : _boxName(std::move(boxName)), _protection(std::move(protection)), _boxes(boxes) {}

box::Box* AuthorizationStore::_box() const { return _boxes.box(_boxName); }

QCoro::Task<bool> AuthorizationStore::init() {
    try {
        _boxes.registerAdapter(std::make_shared<AuthDataAdapter>());
        openBoxSettingAsideUnreadable(_boxes, _boxName);
    } catch (const std::exception&) {
        // The cause rides along: the start-up names the folder and the system's reason.
        std::throw_with_nested(PlainFailure("auth box open error"));
    }
    co_return true;
}

QCoro::Task<void> AuthorizationStore::write(AuthResponseData data) {
    const auto turn = co_await _queue.turn();
    try {
        co_await _write(std::move(data));
    } catch (const std::exception&) {
        throw PlainFailure("write to auth box error");
    }
}

QCoro::Task<void> AuthorizationStore::_write(AuthResponseData data) {
    box::Box* box = _box();
    if (box == nullptr) throw PlainFailure("the token box is not open");
    StoredAuthData stored{.cabinetUserId = data.cabinetUserId(),
                          .accessTokenEndTime = data.accessTokenEndTime(),
                          .refreshTokenEndTime = data.refreshTokenEndTime(),
                          .cabinetUserIsAdmin = data.cabinetUserIsAdmin()};
    try {
        stored.accessToken = co_await _protection->protect(data.accessToken());
        stored.refreshToken = co_await _protection->protect(data.refreshToken());
    } catch (const DataProtectionUnavailable&) {
        // Without protection nothing is stored: the session lasts as long as the process, and
        // no older token is left behind to be found later.
        box = _box();
        if (box != nullptr) box->clear();
        co_return;
    }
    box = _box();  // the box may have been closed while we waited
    if (box == nullptr) throw PlainFailure("the token box is not open");
    box->clear();
    box->add(box::Value::record(std::move(stored)));
}

QCoro::Task<std::optional<AuthResponseData>> AuthorizationStore::read() {
    const auto turn = co_await _queue.turn();
    try {
        co_return co_await _read();
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<AuthResponseData>> AuthorizationStore::_read() {
    const box::Box* box = _box();
    const box::Value* value = box == nullptr ? nullptr : box->first();
    const auto* stored = value == nullptr ? nullptr : value->recordAs<StoredAuthData>();
    if (stored == nullptr) co_return std::nullopt;
    // A copy: the box may change while the tokens are deciphered.
    const StoredAuthData record = *stored;
    std::string accessToken = co_await revealToken(*_protection, record.accessToken);
    std::string refreshToken = co_await revealToken(*_protection, record.refreshToken);
    AuthResponseData data({
        .cabinetUserId = record.cabinetUserId,
        .accessToken = std::move(accessToken),
        .accessTokenEndTime = record.accessTokenEndTime,
        .refreshToken = std::move(refreshToken),
        .refreshTokenEndTime = record.refreshTokenEndTime,
        .cabinetUserIsAdmin = record.cabinetUserIsAdmin,
    });
    if (isOutdated(*_protection, record.accessToken) ||
        isOutdated(*_protection, record.refreshToken)) {
        // Sealed the way of an earlier build: seal it anew while that way can still be read. A
        // failure here costs nothing but another try at the next read.
        try {
            co_await _write(data);
        } catch (const std::exception&) {
        }
    }
    co_return data;
}

QCoro::Task<void> AuthorizationStore::clear() {
    const auto turn = co_await _queue.turn();
    try {
        box::Box* box = _box();
        if (box == nullptr) throw PlainFailure("the token box is not open");
        box->clear();
    } catch (const std::exception&) {
        throw PlainFailure("clear  auth box error");
    }
}

}  // namespace talvora
