// For update tests: an Ed25519 key that signs packages as the maker would, and the version of
// a test package (its first line), in place of a Debian package's Version field.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <openssl/evp.h>

#include <memory>
#include <string>

namespace kp::test {

class TestSigner {
 public:
  TestSigner() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free) {}
  // Base64 of the 32 bytes of the public key.
  QString PublicKey() const {
    unsigned char raw[32];
    size_t length = sizeof raw;
    EVP_PKEY_get_raw_public_key(key_.get(), raw, &length);
    return QString::fromLatin1(QByteArray(reinterpret_cast<char*>(raw), 32).toBase64());
  }
  // Base64 of the signature of the bytes.
  std::string Sign(const std::string& data) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    unsigned char sig[64];
    size_t length = sizeof sig;
    EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key_.get());
    EVP_DigestSign(ctx.get(), sig, &length, reinterpret_cast<const unsigned char*>(data.data()),
                   data.size());
    return QByteArray(reinterpret_cast<char*>(sig), 64).toBase64().toStdString();
  }

 private:
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_;
};

inline int FirstLineVersion(const QString& file) {
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) return 0;
  return in.readLine().trimmed().toInt();
}

}  // namespace kp::test
