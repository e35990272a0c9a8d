/*
 * Remembers the last sign-in by splitting it: the e-mail and app id go into a box, the password
 * into the credential store under the e-mail. Reading joins the two again. The public read and
 * write each take a turn in the queue and turn failures into one plain error or an empty result,
 * while the private coroutines do the work under that turn.
 */
#include "store/auth_store/authorization_fields_store.h"

#include "core/failure.h"
#include "store/adapters/auth_fields_data_adapter.h"
#include "store/box/box_error.h"
#include "store/box/box_store.h"

namespace talvora {

AuthorizationFieldsStore::AuthorizationFieldsStore(std::string boxName,
                                                   std::shared_ptr<ICredentialStore> credentials,
                                                   box::BoxStore& boxes)
    : _boxName(std::move(boxName)), _credentials(std::move(credentials)), _boxes(boxes) {}

box::Box* AuthorizationFieldsStore::_box() const { return _boxes.box(_boxName); }

QCoro::Task<bool> AuthorizationFieldsStore::init() {
    try {
        _boxes.registerAdapter(std::make_shared<AuthFieldsDataAdapter>());
        _boxes.openBox(_boxName);
    } catch (const box::BoxLockedError&) {
        // Another running copy holds the box; its fields are not ours to delete.
        co_return false;
    } catch (const std::exception&) {
        // Remembered fields are a convenience: losing them must not stop the start.
        try {
            _boxes.deleteBoxFromDisk(_boxName);
        } catch (const std::exception&) {
        }
        co_return false;
    }
    co_return true;
}

QCoro::Task<void> AuthorizationFieldsStore::write(AuthRequest request) {
    // Held until the coroutine ends, so a read cannot see the box and the credential store halfway
    // through a write.
    const auto turn = co_await _queue.turn();
    try {
        co_await _write(std::move(request));
    } catch (const std::exception&) {
        throw PlainFailure("write to auth fields box error");
    }
}

QCoro::Task<void> AuthorizationFieldsStore::_write(AuthRequest request) {
    box::Box* before = _box();
    if (before == nullptr) throw PlainFailure("the sign-in fields box is not open");
    const box::Value* value = before->first();
    const auto* held = value == nullptr ? nullptr : value->recordAs<AuthRequest>();
    // The e-mail is copied before the first wait, because held points into the box, which is
    // cleared further down.
    const std::optional<std::string> previousEmail =
        held == nullptr ? std::nullopt : std::optional(held->email());
    try {
        // The password goes first: if this fails with another error, the box still holds the
        // previous request.
        co_await _credentials->write(request.email(), request.password());
    } catch (const CredentialStoreUnavailable&) {
        // Nowhere safe for the password: remember nothing rather than half of it.
        if (box::Box* box = _box()) box->clear();
        co_return;
    }
    // Looked up again because the box may have been closed during the wait.
    box::Box* box = _box();
    if (box == nullptr) throw PlainFailure("the sign-in fields box is not open");
    box->clear();
    box->add(box::Value::record(AuthRequest(request.email(), "", request.appId())));
    // One credential only: the one of an operator who signed in here before goes, and so does
    // one left under the fixed name of earlier builds.
    if (previousEmail && *previousEmail != request.email()) co_await _forget(*previousEmail);
    if (!previousEmail) co_await _forget(kLegacyPasswordKey);
}

// The key is taken by value so that the coroutine owns it across the wait.
QCoro::Task<void> AuthorizationFieldsStore::_forget(std::string key) {
    try {
        co_await _credentials->remove(std::move(key));
    } catch (const std::exception&) {
    }
}

QCoro::Task<std::optional<std::string>> AuthorizationFieldsStore::_readPassword(
    const std::string& email) {
    // The reference stays valid across the waits because _read keeps the request in its own frame
    // while it awaits this call.
    if (auto password = co_await _credentials->read(email)) co_return password;
    auto legacy = co_await _credentials->read(kLegacyPasswordKey);
    if (!legacy) co_return std::nullopt;
    // The new copy is written before the old one is removed, so a failed write leaves the password
    // under the fixed name for the next read.
    co_await _credentials->write(email, *legacy);
    co_await _forget(kLegacyPasswordKey);
    co_return legacy;
}

QCoro::Task<std::optional<AuthRequest>> AuthorizationFieldsStore::read() {
    const auto turn = co_await _queue.turn();
    try {
        co_return co_await _read();
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<AuthRequest>> AuthorizationFieldsStore::_read() {
    const box::Box* box = _box();
    const box::Value* value = box == nullptr ? nullptr : box->first();
    const auto* stored = value == nullptr ? nullptr : value->recordAs<AuthRequest>();
    if (stored == nullptr) co_return std::nullopt;
    // A copy, since the pointer into the box may not survive the wait below.
    const AuthRequest request = *stored;
    // A password found in the box itself is returned as it is, without asking the credential
    // store.
    if (!request.password().empty()) co_return request;
    const auto password = co_await _readPassword(request.email());
    co_return request.copyWith({.password = password.value_or("")});
}

}  // namespace talvora
