/*
 * Checks the AES counter-mode, URL-encoding, MD5 and RC4 routines against published vectors,
 * against a second calculation and by round trips. `CryptStream` and `KeyStreamCrypt` wrap the
 * stream-based calls in memory buffers, and `ReferenceCtr` works out the expected counter-mode
 * result from single block encryptions. With a random initialisation vector its 16 bytes stand
 * before the ciphertext, so a test that decrypts can put any counter start there. The byte, stream
 * and text forms are compared with one another, which ties them to the same cipher.
 */
#include "foundation/Crypto.h"
#include "foundation/RadixCodec.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <openssl/evp.h>

#include <memory>

namespace kp {
namespace {

// `QByteArray::fromHex` skips characters that are not hexadecimal digits, so a slip in a vector
// changes its length without any error.
QByteArray Hex(const char* hex) { return QByteArray::fromHex(hex); }

// Ciphers `input` through AESCryptStream; the error text goes to `error`.
QByteArray CryptStream(const QByteArray& input, const QByteArray& key, bool decrypt, bool randomIV,
                       QString* error = nullptr) {
  // QBuffer ignores `setData` once it is open, so the buffers are filled first. `output` is
  // declared before `out`, which writes straight into it, and therefore outlives it.
  QBuffer in;
  in.setData(input);
  QBuffer keyStream;
  keyStream.setData(key);
  QByteArray output;
  QBuffer out(&output);
  in.open(QIODevice::ReadOnly);
  keyStream.open(QIODevice::ReadOnly);
  out.open(QIODevice::WriteOnly);
  const QString message = AESCryptStream(in, keyStream, out, decrypt, randomIV);
  if (error) *error = message;
  out.close();
  return output;
}

// Counter mode written out from AES-128 block encryptions: the counter block is incremented as
// one 128-bit big-endian number after each block.
QByteArray ReferenceCtr(const QByteArray& key16, QByteArray counter, const QByteArray& data) {
  // The counter blocks are collected first and encrypted in one go. There is one for each started
  // block of data, so 73 bytes need five.
  QByteArray counters;
  for (qsizetype done = 0; done < data.size(); done += 16) {
    counters.append(counter);
    // Adds one from the last byte backwards. A byte that wraps to 0 carries into the one before
    // it, and the first that does not ends the loop: 0bffffffff becomes 0c00000000.
    for (int i = 15; i >= 0; --i) {
      counter[i] = static_cast<char>(static_cast<unsigned char>(counter[i]) + 1);
      if (counter[i] != 0) break;
    }
  }
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                      &EVP_CIPHER_CTX_free);
  // ECB encrypts each block on its own, so running it over the counter blocks yields exactly the
  // counter-mode keystream.
  EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr,
                     reinterpret_cast<const unsigned char*>(key16.constData()), nullptr);
  // The input is whole blocks, so no padding is needed. `EVP_EncryptUpdate` then delivers
  // everything, and no final call is made.
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  QByteArray keystream(counters.size(), Qt::Uninitialized);
  int produced = 0;
  EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(keystream.data()), &produced,
                    reinterpret_cast<const unsigned char*>(counters.constData()),
                    static_cast<int>(counters.size()));
  // The result has the length of the data; keystream left over from a partial last block goes
  // unused. Since this is an XOR, the same function encrypts and decrypts.
  QByteArray result = data;
  for (qsizetype i = 0; i < result.size(); ++i)
    result[i] = static_cast<char>(result[i] ^ keystream[i]);
  return result;
}

// The last two flags stay off, so the same text and key give the same output and the results can
// be compared directly.
QString KeyStreamCrypt(const QString& text, const QByteArray& key, bool decrypt, int radix) {
  QBuffer keyStream;
  keyStream.setData(key);
  keyStream.open(QIODevice::ReadOnly);
  return AESCryptTextWithKeyStream(text, keyStream, decrypt, radix, false, false);
}

// The AES-128 counter-mode example: a 16-byte key, a 16-byte counter start and four blocks of text
// with their ciphertext.
const QByteArray kNistKey = Hex("2b7e151628aed2a6abf7158809cf4f3c");
const QByteArray kNistCounter = Hex("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");
const QByteArray kNistPlain =
    Hex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
        "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
const QByteArray kNistCipher =
    Hex("874d6191b620e3261bef6864990db6ce9806f66b7970fdff8617187bb9fffdff"
        "5ae4df3edbd5d35e5b4f09020db03eab1e031dda2fbe03d1792170a0f3009cee");

// With a random initialisation vector, decryption takes it from the input: that lets the tests
// choose the counter start.
TEST(CryptoTest, AesCtrMatchesNistVectors) {
  struct Case {
    QByteArray input;
    QByteArray expected;
  };
  // Counter mode is its own inverse, so the plain text put in as ciphertext gives the ciphertext
  // back. 23 bytes are one whole block and 7 bytes of the next.
  const Case cases[] = {
      {kNistPlain, kNistCipher},
      {kNistCipher, kNistPlain},
      {kNistPlain.left(23), kNistCipher.left(23)},  // a final partial block
  };
  for (const auto& c : cases) {
    QString error;
    EXPECT_EQ(CryptStream(kNistCounter + c.input, kNistKey, true, true, &error), c.expected);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
  }
}

TEST(CryptoTest, CounterCarriesAcrossAllSixteenBytes) {
  // 73 bytes take five counter values, enough for each start below to pass its wrap. The first
  // wraps its low 32 bits at the third block, the second carries beyond the low 64 bits, and the
  // third wraps the whole counter to zero.
  const QByteArray data = kNistPlain + kNistPlain.left(9);
  for (const char* counter :
       {"000102030405060708090a0bfffffffe", "00010203040506ffffffffffffffffff",
        "ffffffffffffffffffffffffffffffff"}) {
    EXPECT_EQ(CryptStream(Hex(counter) + data, kNistKey, true, true),
              ReferenceCtr(kNistKey, Hex(counter), data))
        << counter;
  }
}

TEST(CryptoTest, CounterRunsOnAcrossEightMiBPieces) {
  // The 37 bytes past 8 MiB are two blocks and 5 bytes. They come out wrong if the counter starts
  // again or skips at the piece boundary.
  QByteArray data(8 * 1024 * 1024 + 37, Qt::Uninitialized);
  // `i * 7` alone would repeat every 256 bytes; the second term shifts the pattern by one every
  // 2048 bytes.
  for (qsizetype i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + (i >> 11));
  const QByteArray result = CryptStream(kNistCounter + data, kNistKey, true, true);
  // Compared inside EXPECT_TRUE so that a failure does not print megabytes of data.
  EXPECT_TRUE(result == ReferenceCtr(kNistKey, kNistCounter, data));
}

TEST(CryptoTest, KeyIsCutOrPaddedToSixteenBytes) {
  const QString text = QStringLiteral("Label 0001");
  // Bytes 17 to 20 make no difference, but the 16th does: cut to 15 bytes, the key is filled up
  // with a zero and encrypts differently.
  const QByteArray key20 = "0123456789abcdefghij";
  EXPECT_EQ(KeyStreamCrypt(text, key20, false, 16),
            KeyStreamCrypt(text, key20.left(16), false, 16));
  EXPECT_NE(KeyStreamCrypt(text, key20.left(15), false, 16),
            KeyStreamCrypt(text, key20.left(16), false, 16));
  // 5 bytes and 11 zero bytes make up the 16.
  const QByteArray key5 = "k3y!!";
  EXPECT_EQ(KeyStreamCrypt(text, key5, false, 16),
            KeyStreamCrypt(text, key5 + QByteArray(11, '\0'), false, 16));
  // A text key is its bytes in the chosen encoding, UTF-8 by default.
  EXPECT_EQ(AESCryptText(text, QStringLiteral("k3y!!"), false, 16, false, false),
            KeyStreamCrypt(text, key5, false, 16));
}

TEST(CryptoTest, EmptyKeyOrTextFails) {
  QString error;
  // An empty key is refused, not padded with zeros. The stream form names the reason, the text
  // form returns an empty text, and the byte form returns false and leaves its output as it was.
  EXPECT_TRUE(CryptStream("data", {}, false, false, &error).isEmpty());
  EXPECT_EQ(error, QStringLiteral("Invalid key size"));
  EXPECT_TRUE(AESCryptText(QStringLiteral("data"), QString(), false, 64, true, false).isEmpty());
  EXPECT_TRUE(AESCryptText(QString(), QStringLiteral("key"), false, 64, true, true).isEmpty());
  QByteArray bytes = "unchanged";
  EXPECT_FALSE(AESEncryptTextToBytes(QStringLiteral("data"), QString(), bytes, false));
  EXPECT_EQ(bytes, QByteArray("unchanged"));
}

TEST(CryptoTest, FixedIvRepeatsAndRandomIvDiffers) {
  // One byte more than a block, so a cipher that padded would show in the lengths below. Without
  // padding, 17 bytes give 34 hexadecimal digits; the 16-byte vector in front makes it 33 bytes
  // and 66 digits.
  const QString text = QStringLiteral("12345678901234567");  // 17 bytes
  const QString key = QStringLiteral("secret");
  const QString fixed1 = AESCryptText(text, key, false, 16, false, false);
  EXPECT_EQ(fixed1.size(), 34);
  EXPECT_EQ(AESCryptText(text, key, false, 16, false, false), fixed1);
  const QString random1 = AESCryptText(text, key, false, 16, false, true);
  const QString random2 = AESCryptText(text, key, false, 16, false, true);
  EXPECT_EQ(random1.size(), 66);
  EXPECT_NE(random1, random2);
  // Decryption needs the same flag as encryption, because it tells whether the first 16 bytes are
  // the vector or already ciphertext.
  EXPECT_EQ(AESCryptText(random1, key, true, 16, false, true), text);
  EXPECT_EQ(AESCryptText(random2, key, true, 16, false, true), text);
  // Both forms encrypt the same keystream: past the initialisation vector they differ.
  EXPECT_NE(random1.mid(32), fixed1);
}

TEST(CryptoTest, TextRoundTrips) {
  // The text begins with a byte order mark, which must come back as a character and not be
  // swallowed. It also holds characters with a meaning in URLs and one outside the basic plane, a
  // surrogate pair in UTF-16.
  const QString text = QStringLiteral("\ufeffPr\u00fcfung \u20ac 42 / +=& \U0001F600");
  // The umlaut makes the key's bytes depend on the encoding: 10 bytes in UTF-8 are padded, 18 in
  // UTF-16 are cut to 16. Both directions therefore have to name the same encoding.
  const QString key = QStringLiteral("Schl\u00fcssel");
  for (const auto encoding : {QStringConverter::Utf8, QStringConverter::Utf16LE}) {
    for (const int radix : {16, 32, 64, 10}) {
      for (const bool urlEncode : {false, true}) {
        for (const bool randomIV : {false, true}) {
          const QString encrypted =
              AESCryptText(text, key, false, radix, urlEncode, randomIV, encoding);
          EXPECT_FALSE(encrypted.isEmpty());
          EXPECT_EQ(AESCryptText(encrypted, key, true, radix, urlEncode, randomIV, encoding), text)
              << radix << urlEncode << randomIV;
        }
      }
    }
  }
}

TEST(CryptoTest, LogBlockFormIsUrlEncodedBase64OfTheCiphertext) {
  const QString text = QStringLiteral("2026-01-05 10:00:00.000 [INFO] Printing started\r\n");
  const QString key = QStringLiteral("log-key");
  QByteArray bytes;
  ASSERT_TRUE(AESEncryptTextToBytes(text, key, bytes, false));
  const QString line = AESCryptText(text, key, false, 64, true, false);
  // The order is cipher, Base64, URL encoding; reading a line undoes these in reverse.
  EXPECT_EQ(line, URLEncodeText(QString::fromLatin1(bytes.toBase64())));
  // The Base64 characters `+`, `/` and `=` are missing from this list, so one left unescaped fails
  // here.
  for (const QChar c : line)
    EXPECT_TRUE(c.isLetterOrNumber() || QStringLiteral("%!$'()*-.@_").contains(c));
  EXPECT_EQ(AESDecryptBytes(bytes, key, false), text);
  EXPECT_EQ(AESCryptText(line, key, true, 64, true, false), text);
}

TEST(CryptoTest, MalformedCipherTextGivesEmpty) {
  const QString key = QStringLiteral("key");
  struct Case {
    const char* text;
    int radix;
    bool urlEncode;
    bool randomIV;
  };
  // Bad input on decryption gives an empty text, not a partial one. In the second and third rows
  // the letters before the `%` would pass as Base64, so it is the escape that has to be refused.
  const Case cases[] = {
      {"QQ=Q", 64, false, false},     // not Base64
      {"QUJD%2", 64, true, false},    // cut escape
      {"QUJD%ZZ", 64, true, false},   // not hexadecimal
      {"00112233", 16, false, true},  // shorter than the initialisation vector
  };
  for (const auto& c : cases)
    EXPECT_TRUE(
        AESCryptText(QString::fromLatin1(c.text), key, true, c.radix, c.urlEncode, c.randomIV)
            .isEmpty())
        << c.text;
}

TEST(CryptoTest, ByteAndStreamForms) {
  const QString text = QStringLiteral("Gr\u00fc\u00dfe");
  const QString key = QStringLiteral("key");
  for (const bool randomIV : {false, true}) {
    QByteArray bytes;
    ASSERT_TRUE(AESEncryptTextToBytes(text, key, bytes, randomIV, QStringConverter::Utf16LE));
    // UTF-16 takes two bytes per character and nothing is padded: 5 characters make 10 bytes, or
    // 26 with the vector.
    EXPECT_EQ(bytes.size(), text.size() * 2 + (randomIV ? 16 : 0));
    EXPECT_EQ(AESDecryptBytes(bytes, key, randomIV, QStringConverter::Utf16LE), text);
    // The key bytes have to be the UTF-16 form that the text call makes from the same key; its
    // UTF-8 bytes would be another key.
    EXPECT_EQ(AESDecryptBytesWithKeyBytes(bytes, TextToBytes(key, false), randomIV,
                                          QStringConverter::Utf16LE),
              text);
    QBuffer stream;
    stream.setData(bytes);
    stream.open(QIODevice::ReadOnly);
    stream.seek(3);  // the routine starts from the beginning
    EXPECT_EQ(AESDecryptStreamToText(stream, key, randomIV, QStringConverter::Utf16LE), text);
  }
  EXPECT_TRUE(AESDecryptBytes({}, key, false).isEmpty());
  EXPECT_TRUE(AESDecryptBytes("abc", QString(), false).isEmpty());
}

TEST(CryptoTest, UrlEncoding) {
  struct Case {
    QString plain;
    const char* encoded;
  };
  const Case cases[] = {
      {QStringLiteral("Az09!$'()*-.@_"), "Az09!$'()*-.@_"},
      {QStringLiteral("a b"), "a+b"},
      {QStringLiteral("+/="), "%2B%2F%3D"},
      {QStringLiteral("%&~#?,"), "%25%26%7E%23%3F%2C"},
      {QStringLiteral("\u00e9\u20ac"), "%C3%A9%E2%82%AC"},
      {QString(), ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(URLEncodeText(c.plain), QString::fromLatin1(c.encoded));
    QString decoded;
    EXPECT_TRUE(URLDecodeText(QString::fromLatin1(c.encoded), decoded));
    EXPECT_EQ(decoded, c.plain);
  }
  QString decoded;
  EXPECT_TRUE(URLDecodeText(QStringLiteral("%c3%a9 \u00e9"), decoded));
  EXPECT_EQ(decoded, QStringLiteral("\u00e9 \u00e9"));
  // A `%` needs two hexadecimal digits after it, or the whole text is refused.
  for (const char* bad : {"%", "%4", "%G0", "a%%"})
    EXPECT_FALSE(URLDecodeText(QString::fromLatin1(bad), decoded)) << bad;
}

TEST(CryptoTest, Md5MatchesRfc1321) {
  struct Case {
    const char* text;
    const char* digest;
  };
  // MD5 works in blocks of 64 bytes. The 62 characters leave no room for the closing length, and
  // the 80 digits exceed one block, so both go through a second one.
  const Case cases[] = {
      {"", "D41D8CD98F00B204E9800998ECF8427E"},
      {"a", "0CC175B9C0F1B6A831C399E269772661"},
      {"abc", "900150983CD24FB0D6963F7D28E17F72"},
      {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
      {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "D174AB98D277D9F5A5611C2C9F419D9F"},
      {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
       "0",
       "57EDF4A22BE3C955AC49DA2E2107B67A"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MD5Hex(QString::fromLatin1(c.text)), QString::fromLatin1(c.digest)) << c.text;
  // The digest is of the encoded bytes, without a byte order mark.
  const QString text = QStringLiteral("abc");
  // `fromLatin1` turns each UTF-16 byte into one character. These bytes are below 0x80, so the
  // default UTF-8 encoding hands the same bytes to the digest.
  EXPECT_EQ(MD5Hex(text, QStringConverter::Utf16LE),
            MD5Hex(QString::fromLatin1(TextToBytes(text, false))));
  EXPECT_NE(MD5Hex(text, QStringConverter::Utf16LE), MD5Hex(text));
}

TEST(CryptoTest, Rc4MatchesKnownVectors) {
  struct Case {
    const char* key;
    const char* plain;
    const char* cipherHex;
  };
  const Case cases[] = {
      {"Key", "Plaintext", "BBF316E8D940AF0AD3"},
      {"Wiki", "pedia", "1021BF0420"},
      {"Secret", "Attack at dawn", "459448701A190F4FA514250A38D4"},
  };
  for (const auto& c : cases) {
    const QString key = QString::fromLatin1(c.key);
    const QString plain = QString::fromLatin1(c.plain);
    const QString cipher = QString::fromLatin1(c.cipherHex);
    // RC4 runs the same way in both directions; the third argument says whether the input is plain
    // text or its radix form. `RC4DecryptText` differs in taking the key as bytes and encrypts
    // just as well when that flag is false.
    EXPECT_EQ(RC4EncryptText(key, plain, false, true, 16), cipher) << c.key;
    EXPECT_EQ(RC4EncryptText(key, cipher, true, true, 16), plain) << c.key;
    EXPECT_EQ(RC4DecryptText(QByteArray(c.key), plain, false, true, 16), cipher) << c.key;
    TArrayB result;
    ASSERT_TRUE(RC4DecryptBytes(QByteArray(c.key), QByteArray(c.plain), result));
    EXPECT_EQ(result, Hex(c.cipherHex));
    // Input and output are the same array here, so the routine must not spoil its input before
    // reading it. A second pass with the same key restores the plain bytes.
    ASSERT_TRUE(RC4EncryptBytes(key, result, result));
    EXPECT_EQ(result, QByteArray(c.plain));
  }
}

TEST(CryptoTest, Rc4TextForms) {
  const QString key = QStringLiteral("k\u00e9y");
  const QString text = QStringLiteral("Caf\u00e9 \u20ac");
  for (const bool ansiText : {false, true}) {
    for (const int radix : {16, 32, 64}) {
      const QString encrypted = RC4EncryptText(key, text, false, ansiText, radix);
      // The expected text is built from the byte-level call and the radix writer, which pins down
      // the order: text to bytes, cipher, then radix.
      EXPECT_EQ(encrypted, BytesToRadixText(
                               [&] {
                                 TArrayB bytes;
                                 RC4EncryptBytes(key, TextToBytes(text, ansiText), bytes);
                                 return bytes;
                               }(),
                               radix));
      EXPECT_EQ(RC4EncryptText(key, encrypted, true, ansiText, radix), text);
    }
  }
  // A text key is one byte per character in the ANSI code page and at most 255 bytes long.
  EXPECT_EQ(RC4EncryptText(key, text, false, true, 16),
            RC4DecryptText(TextToBytes(key, true), text, false, true, 16));
  // 303 characters, so the different ending lies beyond the 255 that are used and must not change
  // the result.
  const QString longKey = QString(300, QChar('x')) + QStringLiteral("abc");
  EXPECT_EQ(RC4EncryptText(longKey, text, false, true, 16),
            RC4EncryptText(longKey.left(255), text, false, true, 16));
  TArrayB result = "unchanged";
  // An empty key is refused by both byte forms, which leave `result` alone; the text form returns
  // an empty text.
  EXPECT_FALSE(RC4EncryptBytes(QString(), "data", result));
  EXPECT_FALSE(RC4DecryptBytes({}, "data", result));
  EXPECT_EQ(result, QByteArray("unchanged"));
  EXPECT_TRUE(RC4EncryptText(QString(), text, false, true, 16).isEmpty());
}

}  // namespace
}  // namespace kp
