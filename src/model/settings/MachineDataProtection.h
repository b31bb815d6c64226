// Machine-scope protection of short secrets kept in shared files (the proxy password of
// config.json): AES-256-GCM with a random nonce under a machine key that lives in a file only
// its owner may read. The key is made on first use and never leaves that file.
#pragma once

#include <QByteArray>
#include <QString>

namespace kp {

class TMachineDataProtection {
 public:
  explicit TMachineDataProtection(QString keyFileName) : keyFileName_(std::move(keyFileName)) {}

  // The protected form: kProtectedPrefix followed by Base64 of nonce (12 bytes), ciphertext
  // and tag (16 bytes). Creates the key file when it does not exist. Error text.
  QString Protect(const QString& plainText, QString& protectedText) const;
  // The reverse; fails (error text) on a wrong key, a changed text or a missing key file, and
  // never creates a key.
  QString Unprotect(const QString& protectedText, QString& plainText) const;

  // Whether a stored text is in the protected form (any other text is a plain one).
  static bool IsProtectedForm(const QString& text);

  static inline const QString kProtectedPrefix = QStringLiteral("kpprotected:1:");

 private:
  // Reads the key; with create, makes a new one first when the file does not exist.
  QString ReadKey(QByteArray& key, bool create) const;

  QString keyFileName_;
};

}  // namespace kp
