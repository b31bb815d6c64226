/*
 * Turns language files into key-to-text tables and serves lookups from them. Bytes are decoded by
 * code page, then parsed line by line into a table that reaches the caller only when complete. The
 * manager keeps one built-in table for its whole life and swaps the registered and current ones
 * under a lock, while a lookup tries the current table first and the built-in one second.
 * Published tables are shared and not changed again, so a reader can go on using one that has just
 * been replaced.
 */
#include "foundation/LangConst.h"

#include "foundation/ByteOrderMark.h"
#include "foundation/CodePages.h"
#include "foundation/Exceptions.h"
#include "foundation/LogSaver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <mutex>

namespace kp {

namespace {

constexpr int kUtf8CodePage = 65001;

// Reads left to right and takes each backslash with the character after it, so a result is not
// scanned again: two backslashes and an n give one backslash and an n, not a line feed. A lone
// backslash at the end stays.
QString UnescapeText(const QString& value) {
  if (!value.contains('\\')) return value;
  QString out;
  out.reserve(value.size());
  for (qsizetype i = 0; i < value.size(); ++i) {
    const QChar c = value[i];
    if (c != '\\' || i + 1 == value.size()) {
      out += c;
      continue;
    }
    switch (value[i + 1].unicode()) {
      case 'r':
        out += '\r';
        break;
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case '\\':
        out += '\\';
        break;
      default:  // an unknown escape stays as written
        out += c;
        continue;
    }
    ++i;
  }
  return out;
}

// A failed read is logged and leaves the table without texts but with its name and identifier set,
// so the manager can still be built and lookups answer false.
TLanguageTexts LoadBuiltInTable() {
  TLanguageTexts builtIn;
  QFile file(QStringLiteral(":/lang/builtin_en.txt"));
  TResult read;
  if (file.open(QIODevice::ReadOnly))
    read = ParseLanguageText(QString::fromUtf8(file.readAll()), builtIn);
  else
    read.ErrS = file.errorString();
  if (!read.IsOk())
    AddToLog(QStringLiteral("The built-in language table cannot be read: ") + read.ErrS, lmtError);
  builtIn.info.id = kDefaultLangId;
  if (builtIn.info.name.isEmpty()) builtIn.info.name = QStringLiteral("English");
  return builtIn;
}

}  // namespace

// Fills a local table and moves it out only when the last "id" line held a positive integer; on
// failure `language` keeps what it had.
TResult ParseLanguageText(const QString& text, TLanguageTexts& language) {
  enum class Section { kNone, kLanguage, kTexts, kOther };
  TResult result;
  TLanguageTexts parsed;
  Section section = Section::kNone;
  bool hasId = false;
  const QStringList lines = text.split('\n');
  for (QString line : lines) {
    // Splitting at LF leaves the CR of a CRLF ending, and since values are not trimmed it would
    // end up in the texts.
    if (line.endsWith('\r')) line.chop(1);
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(';') || trimmed.startsWith('#')) continue;
    if (trimmed.startsWith('[') && trimmed.endsWith(']')) {
      const QString name = trimmed.mid(1, trimmed.size() - 2).trimmed();
      if (name.compare(QLatin1String("Language"), Qt::CaseInsensitive) == 0)
        section = Section::kLanguage;
      else if (name.compare(QLatin1String("Texts"), Qt::CaseInsensitive) == 0)
        section = Section::kTexts;
      else
        section = Section::kOther;
      continue;
    }
    // Searched in the untrimmed line, so spaces around a value survive: "cKey = a=b " gives the
    // key "cKey" and the text " a=b ".
    const qsizetype eq = line.indexOf('=');
    if (eq < 0) continue;
    const QString key = line.left(eq).trimmed();
    if (key.isEmpty()) continue;
    const QString value = line.mid(eq + 1);
    if (section == Section::kTexts) {
      parsed.texts.insert(key, UnescapeText(value));
    } else if (section == Section::kLanguage) {
      if (key.compare(QLatin1String("id"), Qt::CaseInsensitive) == 0) {
        bool ok = false;
        const int id = value.trimmed().toInt(&ok);
        // Each "id" line decides anew: "id=abc" after a valid one fails the whole file, unless
        // another valid one follows.
        hasId = ok && id > 0;
        if (hasId) parsed.info.id = id;
      } else if (key.compare(QLatin1String("name"), Qt::CaseInsensitive) == 0) {
        parsed.info.name = UnescapeText(value).trimmed();
      }
    }
  }
  if (!hasId) {
    result.ErrS = QStringLiteral("No language identifier in the [Language] section.");
    return result;
  }
  language = std::move(parsed);
  return result;
}

TResult ReadLanguageFile(const QString& fileName, TLanguageTexts& language) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) {
    TResult result;
    result.ErrS =
        QStringLiteral("Language file \"") + fileName + QStringLiteral("\": ") + file.errorString();
    return result;
  }
  return ParseLanguageBytes(file.readAll(), fileName, language);
}

TResult ParseLanguageBytes(QByteArray bytes, const QString& fileName, TLanguageTexts& language) {
  TResult result;
  const QString prefix = QStringLiteral("Language file \"") + fileName + QStringLiteral("\": ");
  const bool hasBom = StripUtf8ByteOrderMark(bytes);

  // The code page line is plain ASCII in every code page; after a byte-order mark the file is
  // UTF-8 whatever the line says.
  int codePage = kUtf8CodePage;
  const qsizetype lineEnd = bytes.indexOf('\n');
  const qsizetype firstLineSize = lineEnd < 0 ? bytes.size() : lineEnd;
  static const QRegularExpression codePageLine(QStringLiteral(R"(^codepage\s*=\s*(\d+)$)"),
                                               QRegularExpression::CaseInsensitiveOption);
  // Latin-1 decodes any byte, so the line can be tested before the code page is known; trimming
  // drops the CR of a CRLF file, which the closing `$` would not accept.
  const QRegularExpressionMatch match =
      codePageLine.match(QString::fromLatin1(bytes.left(firstLineSize).trimmed()));
  if (match.hasMatch()) {
    // The line goes even when a byte-order mark overrules it. A file holding nothing else becomes
    // empty, which ParseLanguageText refuses for want of an identifier.
    bytes.remove(0, lineEnd < 0 ? bytes.size() : lineEnd + 1);
    if (!hasBom) codePage = match.captured(1).toInt();
  }

  QString text;
  if (codePage == kUtf8CodePage) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    text = decoder(bytes);
    if (decoder.hasError()) {
      result.ErrS = prefix + QStringLiteral("the text is not valid UTF-8.");
      return result;
    }
  } else if (CodePageName(codePage).isEmpty()) {
    result.ErrS = prefix + QStringLiteral("unknown code page ") + QString::number(codePage) + '.';
    return result;
  } else {
    text = CodePageToUnicode(bytes, codePage);
  }

  TLanguageTexts parsed;
  result = ParseLanguageText(text, parsed);
  if (!result.IsOk()) {
    result.ErrS = prefix + result.ErrS;
    return result;
  }
  parsed.info.fileName = fileName;
  if (parsed.info.name.isEmpty()) parsed.info.name = QFileInfo(fileName).completeBaseName();
  language = std::move(parsed);
  return result;
}

TLangConst::TLangConst() : TLangConst(LoadBuiltInTable()) {}

TLangConst::TLangConst(TLanguageTexts builtIn)
    : builtIn_(std::make_shared<const TLanguageTexts>(std::move(builtIn))) {}

TLangConst& TLangConst::Global() {
  static TLangConst manager;
  return manager;
}

// Copies the shared pointer under the lock, which keeps the table alive when another thread
// selects or rescans during the lookup. An empty translation falls through to the built-in text,
// while an empty built-in text still counts as found.
bool TLangConst::Find(const QString& key, QString& text) const {
  TLanguagePtr current;
  {
    std::shared_lock lock(languageTableLock_);
    current = current_;
  }
  // Both tables are immutable once published, so they are read without the lock.
  if (current) {
    const auto it = current->texts.constFind(key);
    if (it != current->texts.constEnd() && !it->isEmpty()) {
      text = *it;
      return true;
    }
  }
  const auto it = builtIn_->texts.constFind(key);
  if (it == builtIn_->texts.constEnd()) return false;
  text = *it;
  return true;
}

// Reads the files before taking the lock, so lookups go on with the old tables meanwhile and a bad
// file can be logged without holding it.
void TLangConst::ScanLanguageFiles(const QStringList& folders, int langId) {
  std::vector<TLanguagePtr> found;
  for (const QString& folder : folders) {
    if (folder.isEmpty()) continue;
    const QDir dir(folder);
    if (!dir.exists()) continue;
    // Sorted by name, so which of two files with the same identifier wins does not depend on the
    // file system.
    const QFileInfoList files =
        dir.entryInfoList({QStringLiteral("*.lng")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo& info : files) {
      auto language = std::make_shared<TLanguageTexts>();
      const TResult read = ReadLanguageFile(info.filePath(), *language);
      if (!read.IsOk()) {
        AddToLog(read.ErrS, lmtWarn);
        continue;
      }
      const auto same = std::find_if(found.begin(), found.end(), [&](const TLanguagePtr& other) {
        return other->info.id == language->info.id;
      });
      if (same == found.end()) {
        found.push_back(std::move(language));
        continue;
      }
      AddToLog(QStringLiteral("Language file \"") + info.filePath() +
                   QStringLiteral("\" replaces \"") + (*same)->info.fileName +
                   QStringLiteral("\" (ID=") + QString::number(language->info.id) + ')',
               lmtInfo);
      *same = std::move(language);
    }
  }
  std::unique_lock lock(languageTableLock_);
  registered_ = std::move(found);
  // Runs under the same lock, because current_ still points to a table of the old registration
  // until it is chosen again.
  SelectLocked(langId);
}

int TLangConst::SelectLanguage(int langId) {
  std::unique_lock lock(languageTableLock_);
  return SelectLocked(langId);
}

// A registered file with the built-in identifier is chosen over the built-in table, which then
// only fills its gaps. An unregistered identifier gives null, meaning built-in.
int TLangConst::SelectLocked(int langId) {
  const auto it = std::find_if(registered_.begin(), registered_.end(),
                               [&](const TLanguagePtr& l) { return l->info.id == langId; });
  current_ = it == registered_.end() ? nullptr : *it;
  return current_ ? current_->info.id : builtIn_->info.id;
}

int TLangConst::CurrentLangId() const {
  std::shared_lock lock(languageTableLock_);
  return current_ ? current_->info.id : builtIn_->info.id;
}

std::vector<TLanguageInfo> TLangConst::Languages() const {
  std::vector<TLanguageInfo> result{builtIn_->info};
  std::shared_lock lock(languageTableLock_);
  for (const TLanguagePtr& language : registered_) result.push_back(language->info);
  return result;
}

QString TLangConst::LanguageName(int langId) const {
  {
    std::shared_lock lock(languageTableLock_);
    for (const TLanguagePtr& language : registered_)
      if (language->info.id == langId) return language->info.name;
  }
  return langId == builtIn_->info.id ? builtIn_->info.name : QString();
}

QString GetLangConst(const QString& key, bool strict) {
  QString text;
  if (TLangConst::Global().Find(key, text)) return text;
  if (strict) throw TException(QStringLiteral("No lang constant. [") + key + ']');
  AddToLog(QStringLiteral("No lang constant: [") + key + QStringLiteral("]."), lmtError);
  return '[' + key + ']';
}

// Moves the search past each inserted argument, so a "%s" inside one is not filled: "%s of %s"
// with "a%s" and "b" goes on at 3 and gives "a%s of b". Spare arguments are dropped and spare
// placeholders stay.
QString FormatLangConst(const QString& key, const QStringList& args) {
  QString text = GetLangConst(key);
  qsizetype from = 0;
  for (const QString& arg : args) {
    const qsizetype at = text.indexOf(QStringLiteral("%s"), from);
    if (at < 0) break;
    text.replace(at, 2, arg);
    from = at + arg.size();
  }
  return text;
}

void ScanLanguageFiles(const QString& programFolder, const QString& dataFolder, int langId) {
  QStringList folders;
  if (!programFolder.isEmpty()) folders << QDir(programFolder).filePath(QStringLiteral("langs"));
  // The data folder comes last, so its files replace those of the program folder with the same
  // identifier.
  if (!dataFolder.isEmpty()) folders << QDir(dataFolder).filePath(QStringLiteral("langs"));
  TLangConst::Global().ScanLanguageFiles(folders, langId);
}

}  // namespace kp
