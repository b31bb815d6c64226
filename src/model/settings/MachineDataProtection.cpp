/*
 * Encrypts short texts with AES-256-GCM under a key read from a file, and decrypts them again.
 * Protect reads the key, creating its file when missing, draws a nonce and packs nonce, ciphertext
 * and tag into one Base64 text behind the prefix. Unprotect checks prefix and length first, reads
 * the key without creating one, cuts the bytes apart and hands out the text once the tag has been
 * verified. Both must keep to the same sizes, layout and associated data.
 */
#include "model/settings/MachineDataProtection.h"

#include "foundation/SafeFile.h"

#include <QFile>
#include <QFileInfo>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace kp {

namespace {

// AES-256 takes a 32-byte key. The nonce and tag sizes also set where Unprotect cuts the stored
// bytes, so changing them makes stored texts unreadable.
constexpr int kKeySize = 32;
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;
// Binds a protected text to its use, so it cannot be moved to another purpose unnoticed.
constexpr char kAssociatedData[] = "Kestrelpad machine data";

struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

QString SystemError(const QString& what, int error) {
  return what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
}

const unsigned char* Bytes(const QByteArray& data) {
  return reinterpret_cast<const unsigned char*>(data.constData());
}
unsigned char* Bytes(QByteArray& data) { return reinterpret_cast<unsigned char*>(data.data()); }

// Writes a new key to a private temporary file and links it to the key file's name, so that of
// two processes making a key at the same time both end up with the one that was linked first.
QString CreateKeyFile(const QString& keyFileName) {
  const QString folderError = ForceFolder(QFileInfo(keyFileName).absolutePath());
  if (!folderError.isEmpty()) return folderError;
  QByteArray key(kKeySize, '\0');
  if (RAND_bytes(Bytes(key), kKeySize) != 1) return QStringLiteral("No random bytes for a key.");
  TSafeFileOptions options;
  options.mode = 0600;
  options.createOnly = true;
  TSafeFile file(keyFileName, options);
  if (!file.Open().isEmpty())
    return QStringLiteral("Cannot create the machine key: ") + file.Reason();
  file.Device().write(key);
  // A failure here returns before Commit, so the key file's name is not given to an incomplete
  // key.
  if (!file.Sync().isEmpty())
    return QStringLiteral("Cannot write the machine key: ") + file.Reason();
  // EEXIST means another process linked its key first. That counts as success: this key is dropped
  // and ReadKey reads the other one.
  if (!file.Commit().isEmpty() && file.SystemError() != EEXIST)
    return QStringLiteral("Cannot store the machine key: ") + file.Reason();
  return {};
}

}  // namespace

bool TMachineDataProtection::IsProtectedForm(const QString& text) {
  return text.startsWith(kProtectedPrefix);
}

QString TMachineDataProtection::ReadKey(QByteArray& key, bool create) const {
  if (keyFileName_.isEmpty()) return QStringLiteral("No machine key file is set.");
  const QByteArray native = QFile::encodeName(keyFileName_);
  struct stat st {};
  // lstat looks at the name itself, so a symbolic link without a target counts as present and no
  // key is made for it.
  if (::lstat(native.constData(), &st) != 0) {
    if (errno != ENOENT || !create)
      return SystemError(QStringLiteral("Cannot read the machine key \"%1\"").arg(keyFileName_),
                         errno);
    const QString error = CreateKeyFile(keyFileName_);
    if (!error.isEmpty()) return error;
  }
  // Read back even after creating it, because the file may hold another process's key.
  QFile file(keyFileName_);
  if (!file.open(QIODevice::ReadOnly))
    return QStringLiteral("Cannot read the machine key \"%1\": %2")
        .arg(keyFileName_, file.errorString());
  // Asking for 33 bytes makes a file that is too long fail the size test, as well as one that is
  // too short.
  key = file.read(kKeySize + 1);
  if (key.size() != kKeySize)
    return QStringLiteral("The machine key \"%1\" is damaged.").arg(keyFileName_);
  return {};
}

QString TMachineDataProtection::Protect(const QString& plainText, QString& protectedText) const {
  QByteArray key;
  const QString keyError = ReadKey(key, true);
  if (!keyError.isEmpty()) return keyError;

  const QByteArray plain = plainText.toUtf8();
  // A fresh nonce for each call, because GCM must not repeat one under the same key. The same text
  // therefore normally gets a different protected form each time.
  QByteArray nonce(kNonceSize, '\0');
  if (RAND_bytes(Bytes(nonce), kNonceSize) != 1) return QStringLiteral("No random bytes.");
  QByteArray cipher(plain.size(), '\0');
  QByteArray tag(kTagSize, '\0');
  CipherContext ctx(EVP_CIPHER_CTX_new());
  int length = 0;
  int finalLength = 0;
  // Order matters: the nonce length is set before key and nonce, the associated data (null output)
  // goes in before the text, and the tag can be fetched once Final has run.
  const bool ok =
      ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
      EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, Bytes(key), Bytes(nonce)) == 1 &&
      EVP_EncryptUpdate(ctx.get(), nullptr, &length,
                        reinterpret_cast<const unsigned char*>(kAssociatedData),
                        static_cast<int>(sizeof kAssociatedData - 1)) == 1 &&
      EVP_EncryptUpdate(ctx.get(), Bytes(cipher), &length, Bytes(plain),
                        static_cast<int>(plain.size())) == 1 &&
      EVP_EncryptFinal_ex(ctx.get(), Bytes(cipher) + length, &finalLength) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, Bytes(tag)) == 1;
  if (!ok) return QStringLiteral("The text could not be protected.");
  // For "abc", 12 + 3 + 16 = 31 bytes give 44 Base64 characters after the prefix.
  protectedText =
      kProtectedPrefix + QString::fromLatin1(QByteArray(nonce + cipher + tag).toBase64());
  return {};
}

QString TMachineDataProtection::Unprotect(const QString& protectedText, QString& plainText) const {
  if (!IsProtectedForm(protectedText)) return QStringLiteral("The text is not protected.");
  const auto decoded =
      QByteArray::fromBase64Encoding(protectedText.mid(kProtectedPrefix.size()).toLatin1(),
                                     QByteArray::AbortOnBase64DecodingErrors);
  // 28 bytes is the least, a nonce and a tag around an empty text; the cuts below rely on it.
  if (!decoded || decoded.decoded.size() < kNonceSize + kTagSize)
    return QStringLiteral("The protected text is damaged.");
  const QByteArray& data = decoded.decoded;
  QByteArray key;
  // No creation here: a new key could not open a text made under another.
  const QString keyError = ReadKey(key, false);
  if (!keyError.isEmpty()) return keyError;

  const QByteArray nonce = data.left(kNonceSize);
  const QByteArray cipher = data.mid(kNonceSize, data.size() - kNonceSize - kTagSize);
  QByteArray tag = data.right(kTagSize);
  QByteArray plain(cipher.size(), '\0');
  CipherContext ctx(EVP_CIPHER_CTX_new());
  int length = 0;
  int finalLength = 0;
  // Final checks the tag set just before it, so the decrypted bytes count after it succeeds; on
  // failure plainText stays unchanged.
  const bool ok =
      ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
      EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, Bytes(key), Bytes(nonce)) == 1 &&
      EVP_DecryptUpdate(ctx.get(), nullptr, &length,
                        reinterpret_cast<const unsigned char*>(kAssociatedData),
                        static_cast<int>(sizeof kAssociatedData - 1)) == 1 &&
      EVP_DecryptUpdate(ctx.get(), Bytes(plain), &length, Bytes(cipher),
                        static_cast<int>(cipher.size())) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, Bytes(tag)) == 1 &&
      EVP_DecryptFinal_ex(ctx.get(), Bytes(plain) + length, &finalLength) == 1;
  if (!ok) return QStringLiteral("The protected text does not match the machine key.");
  plainText = QString::fromUtf8(plain);
  return {};
}

}  // namespace kp
