/*
 * Holds the data of a user account, converts it to and from JSON and checks typed passwords and
 * API keys against stored digests. Setting a secret trims it and keeps only a salted digest;
 * checking one in the current form repeats the calculation with the stored salt and compares the
 * bytes. A prefix ending in "$" tells the current forms from the older one of 32 hexadecimal
 * digits. Passwords go through many PBKDF2 rounds, while keys take a single SHA-256. Roles are
 * bits of one byte in memory and names separated by "|" in the file, both translated through one
 * table.
 */
#include "model/users/User.h"

#include "foundation/Conversions.h"
#include "foundation/Crypto.h"
#include "foundation/FileUtils.h"
#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "model/settings/AppSettings.h"
#include "model/settings/FolderMacros.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QRegularExpression>

namespace kp {

namespace {

struct TRoleName {
  const char* current;
  const char* older;
  const char* captionKey;
};
// Indexed by TUserRole, so the rows must keep the order of that enumeration, with one row for each
// value before urUnknown. The older column differs only for urCLIandAPI and urDesigner.
const TRoleName kRoleNames[] = {
    {"AllRights", "AllRights", "cMsg302"},
    {"PrintSettings", "PrintSettings", "cMsg245"},
    {"Print", "Print", "cMsg304"},
    {"DataChange", "DataChange", "cMsg305"},
    {"CLIandAPI", "RunFromExternal", "cMsg306"},
    {"Designer", "TemplatesEditor", "cMsg133"},
    {"MainWindow", "MainWindow", "cMsg400"},
};

constexpr int kLastVersionWithOlderRoleNames = 1506;
constexpr int kPasswordIterations = 200000;
// Round counts a stored digest may give: far enough around ours for other settings, yet a
// crafted count cannot keep the log-on busy for long.
constexpr int kMinPasswordIterations = 1000;
constexpr int kMaxPasswordIterations = 2000000;
// Used both as the output length and as the length a stored digest must have, so another value
// would make the password digests already saved unreadable.
constexpr int kPasswordDigestBytes = 32;
constexpr int kSaltBytes = 16;
const QLatin1String kPasswordPrefix("pbkdf2-sha256$");
const QLatin1String kKeyPrefix("sha256$");

QByteArray RandomBytes(int count) {
  QByteArray bytes(count, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), count) != 1)
    throw TException(QStringLiteral("No random bytes available"));
  return bytes;
}

QByteArray Pbkdf2(const QByteArray& secret, const QByteArray& salt, int iterations) {
  QByteArray out(kPasswordDigestBytes, '\0');
  if (PKCS5_PBKDF2_HMAC(secret.constData(), static_cast<int>(secret.size()),
                        reinterpret_cast<const unsigned char*>(salt.constData()),
                        static_cast<int>(salt.size()), iterations, EVP_sha256(),
                        static_cast<int>(out.size()),
                        reinterpret_cast<unsigned char*>(out.data())) != 1)
    throw TException(QStringLiteral("Cannot form the password digest"));
  return out;
}

QByteArray Sha256(const QByteArray& salt, const QByteArray& secret) {
  // The buffer has room for the largest digest OpenSSL can give and is then cut to the reported
  // size, 32 bytes for SHA-256.
  QByteArray out(EVP_MAX_MD_SIZE, '\0');
  unsigned int size = 0;
  const QByteArray data = salt + secret;
  if (EVP_Digest(data.constData(), static_cast<size_t>(data.size()),
                 reinterpret_cast<unsigned char*>(out.data()), &size, EVP_sha256(), nullptr) != 1)
    throw TException(QStringLiteral("Cannot form the key digest"));
  out.truncate(static_cast<qsizetype>(size));
  return out;
}

// The sizes are compared first because CRYPTO_memcmp reads the same number of bytes from both
// sides. Its running time does not depend on where they differ.
bool ConstantTimeEqual(const QByteArray& a, const QByteArray& b) {
  return a.size() == b.size() &&
         CRYPTO_memcmp(a.constData(), b.constData(), static_cast<size_t>(a.size())) == 0;
}

bool IsLegacyDigest(const QString& text) {
  static const QRegularExpression hex32(QStringLiteral("^[0-9A-Fa-f]{32}$"));
  return hex32.match(text).hasMatch();
}

bool IsCurrentKeyDigest(const QString& text) { return text.startsWith(kKeyPrefix); }

// The result is the prefix, 32 hexadecimal digits of salt, "$" and 64 digits of digest. A blank
// key gives an empty text, which stands for no key.
QString KeyDigest(const QString& key) {
  const QString trimmed = key.trimmed();
  if (trimmed.isEmpty()) return {};
  const QByteArray salt = RandomBytes(kSaltBytes);
  return kKeyPrefix + QString::fromLatin1(salt.toHex()) + u'$' +
         QString::fromLatin1(Sha256(salt, trimmed.toUtf8()).toHex());
}

bool KeyMatches(const QString& stored, const QString& key) {
  const QString trimmed = key.trimmed();
  if (stored.isEmpty() || trimmed.isEmpty()) return false;
  // The older form has no prefix or salt, so it must be handled before the text is split. The
  // stored digits are made upper case because LegacySecretDigest returns them so.
  if (IsLegacyDigest(stored))
    return ConstantTimeEqual(LegacySecretDigest(trimmed).toLatin1(), stored.toUpper().toLatin1());
  const QStringList parts = stored.mid(kKeyPrefix.size()).split(u'$');
  if (!IsCurrentKeyDigest(stored) || parts.size() != 2) return false;
  const QByteArray salt = QByteArray::fromHex(parts[0].toLatin1());
  return ConstantTimeEqual(Sha256(salt, trimmed.toUtf8()),
                           QByteArray::fromHex(parts[1].toLatin1()));
}

// Splitting an empty text would give a list with one empty entry, so that case returns an empty
// list instead.
QStringList SplitBars(const QString& text) {
  return text.isEmpty() ? QStringList() : text.split(u'|');
}

}  // namespace

QString LegacySecretDigest(const QString& secret) {
  const QString trimmed = secret.trimmed();
  if (trimmed.isEmpty()) return {};
  // The suffix is part of every older digest; changing it would stop those already stored from
  // matching.
  return MD5Hex(trimmed + QStringLiteral("wzmp7")).toUpper().left(250);
}

// The constructor calls this too, so these are the defaults of a new user, who starts with all
// rights and no password or key.
void TUser::Clear() {
  TCatalogItem::Clear();
  Password.clear();
  APIKey.clear();
  Roles = RoleBit(urAllRights);
  IndependentSettingsAndDataFiles = false;
  AllowUserToOverrideLabelPrintSettings = true;
  AllowedLabelsForUser.clear();
  AllowedPrinters.clear();
  StartupTasks.clear();
}

void TUser::Assign(const TCatalogItem& source) {
  TCatalogItem::Assign(source);
  // When the source is another kind of catalog item, only the common part is copied and the user
  // fields keep their values.
  const auto* user = dynamic_cast<const TUser*>(&source);
  if (!user) return;
  Password = user->Password;
  APIKey = user->APIKey;
  Roles = user->Roles;
  IndependentSettingsAndDataFiles = user->IndependentSettingsAndDataFiles;
  AllowUserToOverrideLabelPrintSettings = user->AllowUserToOverrideLabelPrintSettings;
  AllowedLabelsForUser = user->AllowedLabelsForUser;
  AllowedPrinters = user->AllowedPrinters;
  StartupTasks = user->StartupTasks;
}

QString TUser::ToJSON(Json& obj) const {
  const QString error = TCatalogItem::ToJSON(obj);
  if (!error.isEmpty()) return error;
  obj["passwordHash"] = Password.toStdString();
  obj["apiKey"] = APIKey.toStdString();
  obj["roles"] = RolesToStr(Roles).toStdString();
  obj["labelsAllowed"] = AllowedLabelsForUser.join(u'|').trimmed().toStdString();
  AddJSONStringArray(obj, QStringLiteral("printersAllowed"), AllowedPrinters);
  obj["startupTasks"] = StartupTasks.join(u'|').trimmed().toStdString();
  obj["independentSettingsAndDataFiles"] = IndependentSettingsAndDataFiles;
  obj["allowUserToOverrideLabelPrintSettings"] = AllowUserToOverrideLabelPrintSettings;
  return {};
}

QString TUser::FromJSON(const Json& obj) {
  QString error = TCatalogItem::FromJSON(obj);
  if (!error.isEmpty() || !obj.is_object()) return error;
  try {
    // Shared by the text members below. A field is assigned only when its member was read, so one
    // missing from the file leaves the field as it was.
    QString value;
    LenientJSONText(obj, "passwordHash", Password);
    // Older files may hold the key itself: keep only a digest of it.
    if (LenientJSONText(obj, "apiKey", value))
      APIKey = value.isEmpty() || IsLegacyDigest(value) || IsCurrentKeyDigest(value)
                   ? value
                   : KeyDigest(value);
    // StrToRoles chooses between older and current names by Version, so Version must already be
    // that of the file here.
    if (LenientJSONText(obj, "roles", value)) Roles = StrToRoles(value);
    if (LenientJSONText(obj, "labelsAllowed", value)) AllowedLabelsForUser = SplitBars(value);
    if (JSONMember(obj, "printersAllowed"))
      ReadJSONStringArray(obj, QStringLiteral("printersAllowed"), AllowedPrinters);
    if (LenientJSONText(obj, "startupTasks", value)) StartupTasks = SplitBars(value);
    LenientJSONBool(obj, "independentSettingsAndDataFiles", IndependentSettingsAndDataFiles,
                    jvrText);
    LenientJSONBool(obj, "allowUserToOverrideLabelPrintSettings",
                    AllowUserToOverrideLabelPrintSettings, jvrText);
  } catch (...) {
    return GetLangConst(QStringLiteral("cMsg253")) + u' ' + CurrentExceptionMessage();
  }
  return {};
}

QString TUser::GetFileName(const QString& userName) const {
  const QString folder = Folders().Users;
  QString name = userName.isEmpty() ? Name() : userName;
  // Both slashes are replaced before the name is joined to the folder, where they would act as
  // folder separators.
  name.replace(u'/', u'-').replace(u'\\', u'-');
  return IncludeTrailingDelimiter(folder) + SanitizeFileName(name, QStringLiteral("-"), true) +
         QStringLiteral(".json");
}

QString TUser::GetFileNameSuffixIfIndependent() const {
  return IndependentSettingsAndDataFiles ? QStringLiteral("_") + Guid : QString();
}

QString TUser::GetRoleDisplayName(TUserRole role) {
  // The table has no row for urUnknown, so this test also keeps the index within its bounds.
  if (role >= urUnknown) return QStringLiteral("unknown role");
  return GetLangConst(QString::fromLatin1(kRoleNames[role].captionKey));
}

// Each name is followed by a bar, the last one too: urPrint and urDesigner are bits 4 and 32, so
// 36 gives "Print|Designer|". StrToRoles skips the empty piece after the last bar.
QString TUser::RolesToStr(TUserRoles roles) {
  QString result;
  for (int role = urAllRights; role <= urUnknown; ++role) {
    if (!(roles & RoleBit(static_cast<TUserRole>(role)))) continue;
    result += role == urUnknown ? QStringLiteral("Unknown")
                                : QString::fromLatin1(kRoleNames[role].current);
    result += u'|';
  }
  return result;
}

// With Version 1506 the text "TemplatesEditor" gives the urDesigner bit, 32; with 1507 the same
// text is not known and gives the urUnknown bit, 128.
TUserRoles TUser::StrToRoles(const QString& text) const {
  const bool older = Version <= kLastVersionWithOlderRoleNames;
  TUserRoles roles = 0;
  QString lines = text;
  lines.replace(u'|', u'\n');
  // Bars have become line breaks, so lists in either style are split alike. "\r\n" comes first in
  // the pattern so that it counts as one break.
  for (const QString& rawLine : lines.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
    const QString line = rawLine.trimmed();
    if (line.isEmpty()) continue;
    TUserRole found = urUnknown;
    for (int role = urAllRights; role < urUnknown; ++role) {
      const TRoleName& n = kRoleNames[role];
      if (line == QLatin1String(older ? n.older : n.current)) {
        found = static_cast<TUserRole>(role);
        break;
      }
    }
    // A name that is not found is kept as the urUnknown bit and not dropped. A text without names
    // gives 0, no role at all.
    roles |= RoleBit(found);
  }
  return roles;
}

void TUser::SetPassword(const QString& password) {
  const QString trimmed = password.trimmed();
  if (trimmed.isEmpty()) {
    Password.clear();
    return;
  }
  // A new salt on each call means that setting the same password twice stores two different texts.
  const QByteArray salt = RandomBytes(kSaltBytes);
  Password = kPasswordPrefix + QString::number(kPasswordIterations) + u'$' +
             QString::fromLatin1(salt.toHex()) + u'$' +
             QString::fromLatin1(Pbkdf2(trimmed.toUtf8(), salt, kPasswordIterations).toHex());
}

bool TUser::CheckPassword(const QString& typed) {
  const QString trimmed = typed.trimmed();
  // Without a stored password only blank input is accepted; with one, blank input is refused
  // before any digest is formed.
  if (Password.isEmpty()) return trimmed.isEmpty();
  if (trimmed.isEmpty()) return false;
  if (IsLegacyDigest(Password)) {
    if (!ConstantTimeEqual(LegacySecretDigest(trimmed).toLatin1(), Password.toUpper().toLatin1()))
      return false;
    // The typed text is at hand only now, so a match is the moment to replace the older digest;
    // this is why the method is not const.
    SetPassword(trimmed);
    return true;
  }
  // A digest that cannot be read matches no password.
  const auto unreadable = [this] {
    AddToLog(QStringLiteral("The password digest of the user \"%1\" cannot be read.").arg(Name()),
             lmtError);
    return false;
  };
  if (!Password.startsWith(kPasswordPrefix)) return unreadable();
  const QStringList parts = Password.mid(kPasswordPrefix.size()).split(u'$');
  bool ok = false;
  // What follows the prefix must be round count, salt and digest. With any other number of parts
  // ok stays false and the digest counts as unreadable.
  const int iterations = parts.size() == 3 ? parts[0].toInt(&ok) : 0;
  if (!ok || iterations < kMinPasswordIterations || iterations > kMaxPasswordIterations)
    return unreadable();
  const QByteArray salt = QByteArray::fromHex(parts[1].toLatin1());
  const QByteArray digest = QByteArray::fromHex(parts[2].toLatin1());
  // QByteArray::fromHex skips characters that are not hexadecimal digits, so damaged text shows up
  // here as an empty salt or a wrong length.
  if (salt.isEmpty() || digest.size() != kPasswordDigestBytes) return unreadable();
  // The round count comes from the stored text, not from kPasswordIterations, so digests made with
  // another count in the allowed range still match.
  return ConstantTimeEqual(Pbkdf2(trimmed.toUtf8(), salt, iterations), digest);
}

QString TUser::CreateAPIKey() {
  // 24 random bytes become exactly 32 Base64 characters, drawn from the alphabet that uses "-" and
  // "_" in place of "+" and "/".
  const QString key = QString::fromLatin1(
      RandomBytes(24).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
  SetAPIKey(key);
  return key;
}

void TUser::SetAPIKey(const QString& key) { APIKey = KeyDigest(key); }

bool TUser::CheckAPIKey(const QString& key) const { return KeyMatches(APIKey, key); }

QString TUser::AddLocationToStartupTasks(const QString& location) {
  // A location already in the list, in whatever letter case, is not added again.
  if (GetLocationIndexInStartupTasks(location) < 0)
    StartupTasks.append(CollapseFolderMacros(location));
  return {};
}

QString TUser::RemoveLocationFromStartupTasks(const QString& location) {
  const int index = GetLocationIndexInStartupTasks(location);
  if (index >= 0) StartupTasks.removeAt(index);
  return {};
}

bool TUser::IsLocationInStartupTasks(const QString& location) const {
  return GetLocationIndexInStartupTasks(location) >= 0;
}

// Only the argument is brought into macro form; the entries are compared as they stand. The first
// match wins, and -1 means none, which the callers test for.
int TUser::GetLocationIndexInStartupTasks(const QString& location) const {
  const QString stored = CollapseFolderMacros(location);
  for (qsizetype i = 0; i < StartupTasks.size(); ++i)
    if (StartupTasks[i].compare(stored, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
  return -1;
}

}  // namespace kp
