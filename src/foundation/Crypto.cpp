/*
 * Encrypts and decrypts texts, byte arrays and streams, and digests texts. The AES routines all
 * end in AESCryptStream; the text and byte forms wrap data and key in QBuffers around it and
 * reduce its error text to false or an empty result. The RC4 routines key a fresh TRC4State, pass
 * each byte through RC4NextByte and erase the state. Both ciphers XOR data with a keystream, so
 * the decrypt flag only decides where the initialisation vector comes from and which way text is
 * converted.
 */
#include "foundation/Crypto.h"

#include "foundation/CodePages.h"
#include "foundation/RadixCodec.h"

#include <QBuffer>
#include <QIODevice>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace kp {

namespace {

constexpr int kAesKeyBytes = 16;
constexpr int kAesBlockBytes = 16;
// Streams are ciphered in pieces of this size; the counter runs on across pieces.
constexpr qint64 kPieceBytes = 8 * 1024 * 1024;
// Applies to text keys only, after conversion to bytes. RC4InitKeyBytes takes longer keys, but its
// 256 steps use at most the first 256 bytes.
constexpr int kMaxRc4TextKeyBytes = 255;

// The built-in initialisation vector. Stored log blocks and exchanged values were written with
// it and are read back with it; nothing new that must stay secret should use it.
constexpr std::array<unsigned char, kAesBlockBytes> kFixedIV = {
    0x3A, 0x91, 0x5C, 0xE7, 0x08, 0xB4, 0x6F, 0x22, 0xD9, 0x4E, 0x13, 0xA8, 0x7B, 0xC5, 0x60, 0xF1};

const QString kReadError = QStringLiteral("Stream read error");
const QString kWriteError = QStringLiteral("Stream write error");

struct TCipherCtxFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using TCipherCtx = std::unique_ptr<EVP_CIPHER_CTX, TCipherCtxFree>;

// Reports the oldest queued OpenSSL error and empties the queue, so leftovers are not blamed for a
// later failure. The fallback serves when nothing was queued.
QString OpenSslError(const char* fallback) {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return QString::fromLatin1(fallback);
  char text[256];
  ERR_error_string_n(code, text, sizeof(text));
  return QString::fromLatin1(text);
}

// A plain memset just before release may be optimised away, OPENSSL_cleanse is not. The non-const
// data() detaches a shared array first, so wiping a copy leaves the caller's array intact.
void Wipe(QByteArray& bytes) {
  if (!bytes.isEmpty()) OPENSSL_cleanse(bytes.data(), static_cast<size_t>(bytes.size()));
}

QByteArray EncodeText(const QString& text, QStringConverter::Encoding encoding) {
  QStringEncoder encoder(encoding);
  return encoder.encode(text);
}

QString DecodeText(const QByteArray& bytes, QStringConverter::Encoding encoding) {
  // A leading U+FEFF is part of the text that was encrypted; keep it.
  QStringDecoder decoder(encoding, QStringConverter::Flag::ConvertInitialBom);
  return decoder.decode(bytes);
}

// Runs AESCryptStream over byte arrays; false on any failure.
bool CryptBytes(const QByteArray& input, QIODevice& keyStream, bool decrypt, bool randomIV,
                QByteArray& output) {
  QBuffer in;
  in.setData(input);
  // Collected locally and moved out only after full success, so a failure halfway leaves output
  // unchanged. The input buffer holds its own reference, so input and output may be the same
  // array.
  QByteArray result;
  QBuffer out(&result);
  if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) return false;
  if (!AESCryptStream(in, keyStream, out, decrypt, randomIV).isEmpty()) return false;
  out.close();
  output = std::move(result);
  return true;
}

// The key comes by value because QBuffer needs an array to point to and this copy can be wiped, on
// success or failure, without touching the caller's.
bool CryptBytesWithKey(const QByteArray& input, QByteArray keyBytes, bool decrypt, bool randomIV,
                       QByteArray& output) {
  QBuffer keyStream(&keyBytes);
  const bool ok = keyStream.open(QIODevice::ReadOnly) &&
                  CryptBytes(input, keyStream, decrypt, randomIV, output);
  keyStream.close();
  Wipe(keyBytes);
  return ok;
}

// '+' must stay off this list, since URLEncodeText writes it for a blank. Base64 text therefore
// changes: "a+b=" becomes "a%2Bb%3D".
bool IsUrlSafe(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '!':
    case '$':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '-':
    case '.':
    case '@':
    case '_':
      return true;
    default:
      return false;
  }
}

int PercentHexDigit(char16_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Radix digits belong to the ciphertext side: read before the cipher when decrypting, written
// after it when encrypting. The state is erased afterwards and must be keyed again before another
// use.
QString RC4Text(TRC4State& state, const QString& text, bool decrypt, bool ansiText, int radix) {
  TArrayB bytes = decrypt ? RadixTextToBytes(text, radix) : TextToBytes(text, ansiText);
  for (char& byte : bytes) byte = static_cast<char>(RC4NextByte(state, static_cast<quint8>(byte)));
  OPENSSL_cleanse(&state, sizeof(state));
  return decrypt ? BytesToText(bytes, ansiText) : BytesToRadixText(bytes, radix);
}

bool RC4Bytes(TRC4State& state, const TArrayB& data, TArrayB& result) {
  TArrayB output = data;
  for (char& byte : output) byte = static_cast<char>(RC4NextByte(state, static_cast<quint8>(byte)));
  OPENSSL_cleanse(&state, sizeof(state));
  result = std::move(output);
  return true;
}

}  // namespace

bool InitCryptoLibraryForProcess() {
  return OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CONFIG | OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;
}

QString AESCryptStream(QIODevice& in, QIODevice& keyStream, QIODevice& out, bool decrypt,
                       bool randomIV) {
  if (!in.isReadable() || !keyStream.isReadable()) return kReadError;
  if (!out.isWritable()) return kWriteError;
  for (QIODevice* device : {&in, &keyStream, &out}) {
    // Sequential devices cannot seek and are used from where they stand. Rewinding the key stream
    // lets a caller pass the same one to several calls.
    if (!device->isSequential()) device->seek(0);
  }

  QByteArray key = keyStream.readAll();
  if (key.isEmpty()) return QStringLiteral("Invalid key size");
  std::array<unsigned char, kAesKeyBytes> key128{};  // a shorter key is padded with zeros
  std::copy_n(key.constData(), std::min<qsizetype>(key.size(), kAesKeyBytes), key128.begin());
  Wipe(key);

  std::array<unsigned char, kAesBlockBytes> iv = kFixedIV;
  QString error;
  if (randomIV && decrypt) {
    // This read also moves the input to byte 16, where the ciphertext begins. Fewer than 16 bytes
    // fail; exactly 16 decrypt to nothing, without error.
    if (in.read(reinterpret_cast<char*>(iv.data()), kAesBlockBytes) != kAesBlockBytes)
      error = kReadError;
  } else if (randomIV) {
    if (RAND_bytes(iv.data(), kAesBlockBytes) != 1)
      error = OpenSslError("Random bytes are not available");
    else if (out.write(reinterpret_cast<const char*>(iv.data()), kAesBlockBytes) != kAesBlockBytes)
      error = kWriteError;
  }

  // Counter mode of OpenSSL increments the whole 16-byte block as one big-endian number.
  TCipherCtx ctx(EVP_CIPHER_CTX_new());
  // Encryption is set up for both directions: counter mode encrypts counter blocks and XORs them
  // with the data, so a second pass restores the input.
  if (error.isEmpty() && (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_ctr(), nullptr,
                                                     key128.data(), iv.data()) != 1))
    error = OpenSslError("AES initialisation failed");
  OPENSSL_cleanse(key128.data(), key128.size());

  if (error.isEmpty()) {
    // Buffers hold what is left, but at least one block and at most one piece: 84 bytes left give
    // 84, 3 or none give 16, and 20 MiB pass as 8, 8 and 4. The upper limit also keeps the cast of
    // got to int in range.
    const qint64 capacity =
        in.isSequential() ? kPieceBytes
                          : std::clamp<qint64>(in.size() - in.pos(), kAesBlockBytes, kPieceBytes);
    QByteArray plain(capacity, Qt::Uninitialized);
    QByteArray ciphered(capacity, Qt::Uninitialized);
    while (true) {
      const qint64 got = in.read(plain.data(), capacity);
      if (got < 0) {
        error = kReadError;
        break;
      }
      if (got == 0) break;
      int produced = 0;
      // No final call follows the loop: counter mode has no padding, so each update yields as many
      // bytes as it receives.
      if (EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(ciphered.data()), &produced,
                            reinterpret_cast<const unsigned char*>(plain.constData()),
                            static_cast<int>(got)) != 1) {
        error = OpenSslError("AES failed");
        break;
      }
      // A short write counts as failure. Earlier pieces stay in out, so the caller must discard
      // them when an error comes back.
      if (out.write(ciphered.constData(), produced) != produced) {
        error = kWriteError;
        break;
      }
    }
    Wipe(plain);
  }
  return error;  // the context is freed and its key schedule cleared with it
}

QString AESCryptTextWithKeyStream(const QString& text, QIODevice& keyStream, bool decrypt,
                                  int radix, bool urlEncode, bool randomIV,
                                  QStringConverter::Encoding encoding) {
  const int digitRadix = radix == 32 ? 32 : 16;
  if (!decrypt) {
    QByteArray plain = EncodeText(text, encoding);
    QByteArray ciphered;
    const bool ok = CryptBytes(plain, keyStream, false, randomIV, ciphered);
    Wipe(plain);
    if (!ok) return {};
    const QString encoded = radix == 64 ? QString::fromLatin1(ciphered.toBase64())
                                        : BytesToRadixText(ciphered, digitRadix);
    return urlEncode ? URLEncodeText(encoded) : encoded;
  }

  QString source = text;
  // Steps are undone in reverse order of encryption: URL escapes, then digits, then the cipher.
  if (urlEncode && !URLDecodeText(text, source)) return {};
  QByteArray ciphered;
  if (radix == 64) {
    // Without the abort option, foreign characters would be skipped and the wrong bytes decrypted.
    auto decoded = QByteArray::fromBase64Encoding(
        source.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return {};
    ciphered = std::move(*decoded);
  } else {
    ciphered = RadixTextToBytes(source, digitRadix);
  }
  QByteArray plain;
  if (!CryptBytes(ciphered, keyStream, true, randomIV, plain)) return {};
  const QString result = DecodeText(plain, encoding);
  Wipe(plain);
  return result;
}

QString AESCryptText(const QString& text, const QString& key, bool decrypt, int radix,
                     bool urlEncode, bool randomIV, QStringConverter::Encoding encoding) {
  // Without this check, an empty text with randomIV would still yield the 16 encoded vector bytes,
  // as AESCryptTextWithKeyStream does.
  if (text.isEmpty()) return {};
  // The encoding shapes the key too: "abc" is 3 bytes in UTF-8 but 6 in UTF-16, so both directions
  // need the same one.
  QByteArray keyBytes = EncodeText(key, encoding);
  QBuffer keyStream(&keyBytes);
  QString result;
  if (keyStream.open(QIODevice::ReadOnly))
    result =
        AESCryptTextWithKeyStream(text, keyStream, decrypt, radix, urlEncode, randomIV, encoding);
  keyStream.close();
  Wipe(keyBytes);
  return result;
}

bool AESEncryptTextToBytes(const QString& text, const QString& key, TArrayB& bytes, bool randomIV,
                           QStringConverter::Encoding encoding) {
  QByteArray plain = EncodeText(text, encoding);
  // An empty text is no special case here: it succeeds with an empty array, or with just the 16
  // vector bytes under randomIV.
  const bool ok = CryptBytesWithKey(plain, EncodeText(key, encoding), false, randomIV, bytes);
  Wipe(plain);
  return ok;
}

QString AESDecryptBytesWithKeyBytes(const TArrayB& data, const TArrayB& keyBytes, bool randomIV,
                                    QStringConverter::Encoding encoding) {
  if (data.isEmpty()) return {};
  QByteArray plain;
  if (!CryptBytesWithKey(data, keyBytes, true, randomIV, plain)) return {};
  const QString result = DecodeText(plain, encoding);
  Wipe(plain);
  return result;
}

QString AESDecryptBytes(const TArrayB& data, const QString& key, bool randomIV,
                        QStringConverter::Encoding encoding) {
  return AESDecryptBytesWithKeyBytes(data, EncodeText(key, encoding), randomIV, encoding);
}

QString AESDecryptStreamToText(QIODevice& stream, const QString& key, bool randomIV,
                               QStringConverter::Encoding encoding) {
  QByteArray keyBytes = EncodeText(key, encoding);
  QBuffer keyStream(&keyBytes);
  QByteArray plain;
  QBuffer out(&plain);
  QString result;
  // Ciphertext is read from the stream in pieces while the whole plain text collects in memory.
  // After a failure the partial text is wiped, not returned.
  if (keyStream.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly) &&
      AESCryptStream(stream, keyStream, out, true, randomIV).isEmpty()) {
    out.close();
    result = DecodeText(plain, encoding);
  }
  keyStream.close();
  Wipe(keyBytes);
  Wipe(plain);
  return result;
}

QString URLEncodeText(const QString& text) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  const QByteArray bytes = text.toUtf8();
  QString encoded;
  encoded.reserve(bytes.size());
  for (const char byte : bytes) {
    const auto c = static_cast<unsigned char>(byte);
    if (IsUrlSafe(c)) {
      encoded.append(QLatin1Char(static_cast<char>(c)));
    } else if (c == ' ') {
      encoded.append(QLatin1Char('+'));
    } else {
      encoded.append(QLatin1Char('%'));
      encoded.append(QLatin1Char(kHexDigits[c >> 4]));
      encoded.append(QLatin1Char(kHexDigits[c & 0x0F]));
    }
  }
  return encoded;
}

bool URLDecodeText(const QString& text, QString& decoded) {
  // Bytes are gathered first and decoded together, because one character can span several escapes:
  // "%C3%A9" is a single 'é'. The caller's text is set only on success.
  QByteArray bytes;
  bytes.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text.at(i).unicode();
    if (c == '+') {
      bytes.append(' ');
    } else if (c == '%') {
      // Both digits must be present: in "ab%4" the '%' is at 2 and the size is 4, so 4 >= 4
      // rejects it.
      if (i + 2 >= text.size()) return false;
      const int high = PercentHexDigit(text.at(i + 1).unicode());
      const int low = PercentHexDigit(text.at(i + 2).unicode());
      if (high < 0 || low < 0) return false;
      bytes.append(static_cast<char>(high * 16 + low));
      i += 2;
    } else if (c < 0x80) {
      bytes.append(static_cast<char>(c));
    } else {
      // Characters that were never encoded stand for their own UTF-8 bytes; a surrogate pair
      // is taken whole.
      const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
      bytes.append(QStringView(text).mid(i, length).toUtf8());
      i += length - 1;
    }
  }
  decoded = QString::fromUtf8(bytes);
  return true;
}

QString MD5Hex(const QString& text, QStringConverter::Encoding encoding) {
  const QByteArray bytes = EncodeText(text, encoding);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digestLength = 0;
  if (EVP_Digest(bytes.constData(), static_cast<size_t>(bytes.size()), digest, &digestLength,
                 EVP_md5(), nullptr) != 1) {
    // Keeps OpenSslError from later giving this failure as the reason for another one.
    ERR_clear_error();
    return {};
  }
  const QByteArray raw(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(digestLength));
  return QString::fromLatin1(raw.toHex().toUpper());
}

// Fills S with 0 to 255, then shuffles it by the key, whose bytes repeat as needed; the casts keep
// j modulo 256. Key byte 0x01 gives j = 1 at i = 0, swapping S[0] and S[1], then j = 1 + 0 + 1 = 2
// at i = 1. An empty key must be refused first, as the modulo would divide by zero.
bool RC4InitKeyBytes(TRC4State& state, const TArrayB& keyBytes) {
  if (keyBytes.isEmpty()) return false;
  for (int i = 0; i < 256; ++i) state.S[i] = static_cast<std::uint8_t>(i);
  std::uint8_t j = 0;
  for (int i = 0; i < 256; ++i) {
    j = static_cast<std::uint8_t>(j + state.S[i] +
                                  static_cast<std::uint8_t>(keyBytes.at(i % keyBytes.size())));
    std::swap(state.S[i], state.S[j]);
  }
  state.i = 0;
  state.j = 0;
  return true;
}

bool RC4InitKey(TRC4State& state, const QString& key) {
  QByteArray keyBytes = UnicodeToCodePage(key, kAnsiCodePage).left(kMaxRc4TextKeyBytes);
  const bool ok = RC4InitKeyBytes(state, keyBytes);
  Wipe(keyBytes);
  return ok;
}

// The order matters: i advances, j adds S[i], the entries swap, and only then is the keystream
// byte read at their sum modulo 256. Were S still in order, the first call would set i and j to 1
// and use S[2] = 2, turning 0x41 into 0x43. From an equal state the same call turns it back.
std::uint8_t RC4NextByte(TRC4State& state, std::uint8_t dataByte) {
  state.i = static_cast<std::uint8_t>(state.i + 1);
  state.j = static_cast<std::uint8_t>(state.j + state.S[state.i]);
  std::swap(state.S[state.i], state.S[state.j]);
  return dataByte ^ state.S[static_cast<std::uint8_t>(state.S[state.i] + state.S[state.j])];
}

bool RC4EncryptBytes(const QString& key, const TArrayB& data, TArrayB& result) {
  TRC4State state;
  return RC4InitKey(state, key) && RC4Bytes(state, data, result);
}

bool RC4DecryptBytes(const TArrayB& keyBytes, const TArrayB& data, TArrayB& result) {
  TRC4State state;
  return RC4InitKeyBytes(state, keyBytes) && RC4Bytes(state, data, result);
}

// The direction comes from decrypt, not from the name: this form takes a text key, RC4DecryptText
// raw key bytes, and either can encrypt or decrypt.
QString RC4EncryptText(const QString& key, const QString& text, bool decrypt, bool ansiText,
                       int radix) {
  TRC4State state;
  if (!RC4InitKey(state, key)) return {};
  return RC4Text(state, text, decrypt, ansiText, radix);
}

QString RC4DecryptText(const TArrayB& keyBytes, const QString& text, bool decrypt, bool ansiText,
                       int radix) {
  TRC4State state;
  if (!RC4InitKeyBytes(state, keyBytes)) return {};
  return RC4Text(state, text, decrypt, ansiText, radix);
}

}  // namespace kp
