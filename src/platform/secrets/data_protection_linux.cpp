/*
 * Seals and opens short texts with one symmetric key, held as Base64 in the credential store.
 * protect may have a key made, unprotect may not, so reading back never creates one. Both get it
 * from _key, which returns the cached copy, waits while another coroutine loads, or loads it
 * itself; _loading and the settled signal carry that hand-over.
 */
#include "platform/secrets/data_protection_linux.h"

#include <QCoroSignal>
#include <QMetaObject>
#include <QObject>

#include <sodium.h>

namespace talvora {

// Tells callers waiting for the key that the look-up in flight has settled.
class KeyLoadSignal : public QObject {
    Q_OBJECT
signals:
    void settled();
};

namespace {

constexpr std::uint8_t kVersion = 1;

std::string encodeKey(const std::array<std::uint8_t, 32>& key) {
    // The macro counts the terminating zero: 32 key bytes give 44 characters and 45 bytes of room,
    // and the resize below cuts the text back to 44.
    std::string text(sodium_base64_ENCODED_LEN(key.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), key.data(), key.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    text.resize(text.find('\0'));
    return text;
}

std::optional<std::array<std::uint8_t, 32>> decodeKey(const std::string& text) {
    std::array<std::uint8_t, 32> key{};
    std::size_t length = 0;
    // Shorter well-formed text decodes without an error, so the length is compared too; 16 decoded
    // bytes would otherwise pass as a key whose second half is zero.
    if (sodium_base642bin(key.data(), key.size(), text.data(), text.size(), nullptr, &length,
                          nullptr, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        length != key.size()) {
        return std::nullopt;
    }
    return key;
}

}  // namespace

DataProtectionLinux::DataProtectionLinux(std::shared_ptr<ICredentialStore> credentials)
    : _credentials(std::move(credentials)), _loaded(std::make_unique<KeyLoadSignal>()) {
    if (sodium_init() < 0) throw Failure("The cryptography library cannot be initialised");
}

DataProtectionLinux::~DataProtectionLinux() {
    // Unlike a plain memset, sodium_memzero is not optimised away just before the memory is
    // released.
    if (_cachedKey) sodium_memzero(_cachedKey->data(), _cachedKey->size());
}

QCoro::Task<std::optional<DataProtectionLinux::Key>> DataProtectionLinux::_loadKey(bool create) {
    try {
        const auto stored = co_await _credentials->read(kKeyName);
        if (stored) {
            if (auto key = decodeKey(*stored)) co_return key;
            // A damaged key reads nothing back; only a writer may replace it.
        }
        if (!create) co_return std::nullopt;
        Key key;
        randombytes_buf(key.data(), key.size());
        // Stored before it is returned: if the write fails, nothing gets sealed under a key that
        // would be lost with the process.
        co_await _credentials->write(kKeyName, encodeKey(key));
        co_return key;
    } catch (const CredentialStoreUnavailable& failure) {
        throw DataProtectionUnavailable(failure.what());
    }
}

QCoro::Task<DataProtectionLinux::Key> DataProtectionLinux::_key(bool create) {
    while (_loading) co_await qCoro(_loaded.get(), &KeyLoadSignal::settled);
    if (_cachedKey) co_return Key(*_cachedKey);  // a copy: co_return of an lvalue moves from it

    // Nothing is awaited between the loop above and this line, so of several woken waiters only
    // one starts a look-up. After a failed look-up, that waiter tries again with its own value of
    // create.
    _loading = true;
    const auto settle = [this] {
        _loading = false;
        // Queued, because settle runs before _cachedKey is filled: waiters resume from the event
        // loop, once this coroutine has stored the key.
        QMetaObject::invokeMethod(_loaded.get(), &KeyLoadSignal::settled, Qt::QueuedConnection);
    };
    std::optional<Key> key;
    try {
        key = co_await _loadKey(create);
    } catch (...) {
        // Without this a failed look-up would leave _loading set and later callers waiting
        // forever.
        settle();
        throw;
    }
    settle();
    // Reached only when create is false. The empty result is not cached, so a later protect can
    // still make a key.
    if (!key) throw Failure("No token protection key is held for this user");
    _cachedKey = key;
    co_return *key;
}

QCoro::Task<std::vector<std::uint8_t>> DataProtectionLinux::protect(std::string plain) {
    const Key key = co_await _key(true);
    // The overhead is 1 + 24 + 16 = 41 bytes, so a text of 5 bytes gives 46.
    std::vector<std::uint8_t> sealed(1 + crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES +
                                     plain.size());
    sealed[0] = kVersion;
    std::uint8_t* nonce = sealed.data() + 1;
    // Each call draws a new nonce; repeating one under the same key would break the cipher's
    // secrecy.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), nonce,
                          key.data());
    sodium_memzero(plain.data(), plain.size());
    co_return sealed;
}

QCoro::Task<std::string> DataProtectionLinux::unprotect(std::vector<std::uint8_t> cipher) {
    constexpr std::size_t overhead = 1 + crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    // The size test must come first: it guards the access to the first byte and keeps the
    // subtractions below from wrapping. Exactly 41 bytes stand for an empty text.
    if (cipher.size() < overhead || cipher[0] != kVersion) {
        throw Failure("Protected data has an unknown form");
    }
    const Key key = co_await _key(false);
    const std::uint8_t* nonce = cipher.data() + 1;
    std::string plain(cipher.size() - overhead, '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                   nonce + crypto_secretbox_NONCEBYTES,
                                   cipher.size() - 1 - crypto_secretbox_NONCEBYTES, nonce,
                                   key.data()) != 0) {
        throw Failure("Protected data cannot be read back by this user");
    }
    co_return plain;
}

}  // namespace talvora

#include "data_protection_linux.moc"
