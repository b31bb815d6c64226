// User-visible texts by key: the built-in English table and translations from ".lng" files.
#pragma once

#include "foundation/Result.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <shared_mutex>
#include <vector>

namespace kp {

// English: the language of the built-in table and the fall-back for every other one.
inline constexpr int kDefaultLangId = 1033;

// A language the manager knows: the built-in one or a registered ".lng" file.
struct TLanguageInfo {
  int id = 0;
  QString name;
  QString fileName;  // empty for the built-in language
};

// The texts of one language by key.
struct TLanguageTexts {
  TLanguageInfo info;
  QHash<QString, QString> texts;
};

// Language file format (UTF-8, a byte-order mark allowed):
//   codepage=1251     optional first line: the rest is in that Windows code page
//   [Language]
//   id=1031           numeric language identifier, required
//   name=Deutsch
//   [Texts]
//   cMsg007=Sind Sie sicher?
// Lines starting with ';' or '#' are comments. A text is everything after the first '=', with
// \r, \n, \t standing for CR, LF, tab and \\ for a backslash. The built-in table uses the same
// format. ParseLanguageText takes text already decoded; ReadLanguageFile reads a file, and
// ParseLanguageBytes the bytes of a file of that name.
TResult ParseLanguageText(const QString& text, TLanguageTexts& language);
TResult ReadLanguageFile(const QString& fileName, TLanguageTexts& language);
TResult ParseLanguageBytes(QByteArray bytes, const QString& fileName, TLanguageTexts& language);

// The language manager: the built-in table, the registered language files and the current
// language. Lookups run on any thread; registering and selecting take the writer side of
// `languageTableLock_`, which is never held while logging.
class TLangConst {
 public:
  TLangConst();  // the built-in table compiled into the program
  explicit TLangConst(TLanguageTexts builtIn);

  // The text of `key` in the current language, else in the built-in table (an empty
  // translation counts as missing); false when neither has the key.
  bool Find(const QString& key, QString& text) const;

  // Registers the "*.lng" files directly in each folder, in folder order, in place of the
  // earlier registrations; a file whose identifier is already registered replaces that one.
  // Unreadable files are logged and skipped. Then selects `langId` again.
  void ScanLanguageFiles(const QStringList& folders, int langId);

  // Makes the language with that identifier current, or the built-in one when none is
  // registered with it; returns the identifier now current.
  int SelectLanguage(int langId);
  int CurrentLangId() const;
  int DefaultLangId() const { return builtIn_->info.id; }

  // The built-in language first, then the registered files in registration order.
  std::vector<TLanguageInfo> Languages() const;
  // Empty when no known language has that identifier.
  QString LanguageName(int langId) const;

  // The program-wide manager.
  static TLangConst& Global();

 private:
  using TLanguagePtr = std::shared_ptr<const TLanguageTexts>;

  int SelectLocked(int langId);  // the caller holds the writer side

  const TLanguagePtr builtIn_;
  mutable std::shared_mutex languageTableLock_;  // guards registered_ and current_
  std::vector<TLanguagePtr> registered_;
  TLanguagePtr current_;  // null while the built-in language is current
};

// The text of `key` in the current language. Unknown keys: strict raises
// "No lang constant. [key]"; otherwise "[key]" is returned and an error line is logged.
QString GetLangConst(const QString& key, bool strict = false);
// The same for a key written as a Latin-1 literal.
inline QString LangConst(const char* key) { return GetLangConst(QString::fromLatin1(key)); }
// The text of `key` with each "%s" replaced by the next argument.
QString FormatLangConst(const QString& key, const QStringList& args);

// Registers the language files of <programFolder>/langs and, when it exists, of
// <dataFolder>/langs with the program-wide manager, then selects `langId` again.
void ScanLanguageFiles(const QString& programFolder, const QString& dataFolder, int langId);

}  // namespace kp
