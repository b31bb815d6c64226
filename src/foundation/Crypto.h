// The small cipher toolbox: AES-128 in counter mode over streams, bytes and texts, RC4 over
// texts and bytes, and MD5 digests as hexadecimal text. No routine keeps state between calls.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringConverter>

#include <array>
#include <cstdint>

class QIODevice;

namespace kp {

using TArrayB = QByteArray;

// AES key: the key bytes as given, no hashing; the first 16 are used and a shorter key is
// padded with zero bytes, so every use is AES-128. An empty key fails with "Invalid key size".
// randomIV false uses the built-in initialisation vector; randomIV true puts 16 random bytes
// in front of the ciphertext and decryption reads them from there.

// Encrypts or decrypts the whole of `in` into `out` (counter mode: both are the same
// operation). All three streams are first set to position 0. Returns an error text, empty on
// success.
// Sets the crypto library up for the whole process, before anything else uses it, without its
// clean-up at exit (the memory goes with the process). False when it could not be set up; it is
// then set up on first use as usual.
bool InitCryptoLibraryForProcess();

QString AESCryptStream(QIODevice& in, QIODevice& keyStream, QIODevice& out, bool decrypt,
                       bool randomIV);

// Text routines. Encrypting: the text's bytes in `encoding`, encrypted, written as Base64
// (radix 64), radix-32 digits (radix 32) or upper-case hexadecimal (any other radix), then
// URL-encoded when asked. Decrypting reverses the steps. Empty on any failure.
QString AESCryptTextWithKeyStream(const QString& text, QIODevice& keyStream, bool decrypt,
                                  int radix, bool urlEncode, bool randomIV,
                                  QStringConverter::Encoding encoding = QStringConverter::Utf8);
// As above with the key text's bytes in `encoding`; an empty text gives an empty text.
QString AESCryptText(const QString& text, const QString& key, bool decrypt, int radix,
                     bool urlEncode, bool randomIV,
                     QStringConverter::Encoding encoding = QStringConverter::Utf8);

// bytes := the ciphertext (with the random initialisation vector first when randomIV); left
// unchanged on failure, which returns false.
bool AESEncryptTextToBytes(const QString& text, const QString& key, TArrayB& bytes, bool randomIV,
                           QStringConverter::Encoding encoding = QStringConverter::Utf8);
// The plain text decoded with `encoding`; empty for empty data or on failure.
QString AESDecryptBytesWithKeyBytes(const TArrayB& data, const TArrayB& keyBytes, bool randomIV,
                                    QStringConverter::Encoding encoding = QStringConverter::Utf8);
QString AESDecryptBytes(const TArrayB& data, const QString& key, bool randomIV,
                        QStringConverter::Encoding encoding = QStringConverter::Utf8);
QString AESDecryptStreamToText(QIODevice& stream, const QString& key, bool randomIV,
                               QStringConverter::Encoding encoding = QStringConverter::Utf8);

// URL encoding of the AES text routines: ASCII letters, digits and ! $ ' ( ) * - . @ _ stay, a
// blank becomes '+', everything else '%' and two upper-case hex digits per UTF-8 byte.
QString URLEncodeText(const QString& text);
// '+' is a blank and %XX a byte, the bytes read as UTF-8. False for a malformed '%' escape.
bool URLDecodeText(const QString& text, QString& decoded);

// The MD5 digest of the text's bytes in `encoding` (no byte order mark) as 32 upper-case
// hexadecimal digits; empty on failure.
QString MD5Hex(const QString& text, QStringConverter::Encoding encoding = QStringConverter::Utf8);

// RC4 cipher state; each call of the routines below has its own.
struct TRC4State {
  std::array<std::uint8_t, 256> S{};
  std::uint8_t i = 0;
  std::uint8_t j = 0;
};

// Key scheduling. A text key is taken in the ANSI code page and cut to 255 bytes. False for an
// empty key.
bool RC4InitKey(TRC4State& state, const QString& key);
bool RC4InitKeyBytes(TRC4State& state, const TArrayB& keyBytes);
// One keystream step: the data byte combined with the next keystream byte.
std::uint8_t RC4NextByte(TRC4State& state, std::uint8_t dataByte);

// RC4 over data; false (result untouched) for an empty key.
bool RC4EncryptBytes(const QString& key, const TArrayB& data, TArrayB& result);
bool RC4DecryptBytes(const TArrayB& keyBytes, const TArrayB& data, TArrayB& result);

// Encrypting: TextToBytes(text, ansiText), RC4, BytesToRadixText(radix). Decrypting:
// RadixTextToBytes(text, radix), RC4, BytesToText(ansiText). Empty on failure.
QString RC4EncryptText(const QString& key, const QString& text, bool decrypt, bool ansiText,
                       int radix);
QString RC4DecryptText(const TArrayB& keyBytes, const QString& text, bool decrypt, bool ansiText,
                       int radix);

}  // namespace kp
