#pragma once
// A throw-away Ed25519 key pair and feed entries signed with it, for the
// update tests.

#include <QByteArray>
#include <QCryptographicHash>

#include <openssl/evp.h>

#include <QString>

#include <memory>
#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace kestrova::test {

class SigningKey {
public:
    SigningKey() {
        std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(
            EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr), &EVP_PKEY_CTX_free);
        EVP_PKEY* key = nullptr;
        if (ctx && EVP_PKEY_keygen_init(ctx.get()) == 1) EVP_PKEY_keygen(ctx.get(), &key);
        key_.reset(key);
    }

    QByteArray publicKey() const {
        QByteArray raw(32, Qt::Uninitialized);
        size_t size = 32;
        EVP_PKEY_get_raw_public_key(key_.get(), reinterpret_cast<unsigned char*>(raw.data()),
                                    &size);
        return raw;
    }

    QByteArray sign(const QByteArray& message) const {
        QByteArray signature(64, Qt::Uninitialized);
        size_t size = 64;
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(),
                                                                    &EVP_MD_CTX_free);
        EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key_.get());
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                       reinterpret_cast<const unsigned char*>(message.constData()),
                       size_t(message.size()));
        return signature;
    }

private:
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_{nullptr, &EVP_PKEY_free};
};

// One entry of the "versions" list for `file`, signed by `key`.
inline QByteArray feedEntry(const QByteArray& version, const QByteArray& url,
                            const QByteArray& file, const SigningKey& key,
                            const QByteArray& display = {}) {
    QByteArray entry = "{\"version\":\"" + version + "\",\"url\":\"" + url +
                       "\",\"length\":" + QByteArray::number(file.size()) + ",\"sha256\":\"" +
                       QCryptographicHash::hash(file, QCryptographicHash::Sha256).toHex() +
                       "\",\"signature\":\"" + key.sign(file).toBase64() + "\"";
    if (!display.isEmpty()) entry += ",\"displayVersion\":\"" + display + "\"";
    return entry + "}";
}

} // namespace kestrova::test
