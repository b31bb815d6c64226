/*
 * Runs the file operation of a trigger action and reads and writes such actions as JSON. Text goes
 * through AsLines and Encode on its way to a file and through Decode on its way back, with the
 * byte order mark handled apart from the text. Failures leave Execute as exceptions, so the caller
 * decides what they mean for the run. The file operation's own Assign, IsDifferent, ToJSON and
 * FromJSON run the base version first and then deal with the added fields.
 */
#include "model/printserver/PrintServerTriggerAction.h"

#include "foundation/CodePages.h"
#include "foundation/ContentType.h"
#include "foundation/LangConst.h"
#include "foundation/SafeFile.h"
#include "foundation/SystemUtils.h"
#include "model/printserver/PrintServerJsonKeys.h"

#include <QFile>
#include <QRegularExpression>

#include <unistd.h>

namespace kp {

namespace {

namespace pj = printserverjson;

// Indexed by TFileOperation, so the order must match the enumeration from foDeleteFile up to
// foNone. The names are also the JSON values of "operation".
const char* const kOperationNames[] = {"deleteFile", "emptyFile",   "createFile",
                                       "appendFile", "rewriteFile", "copyFile"};

QByteArray ByteOrderMark(int codePage) {
  switch (codePage) {
    case 65001:
      return QByteArray("\xEF\xBB\xBF");
    case 1200:
      return QByteArray("\xFF\xFE");
    case 1201:
      return QByteArray("\xFE\xFF");
    default:
      return {};
  }
}

// Code pages 1200 and 1201 are UTF-16 with the low or the high byte first: "A" (0x0041) becomes 41
// 00 or 00 41. Each QChar is one UTF-16 unit, so surrogate pairs pass through as they are. No byte
// order mark is added here.
QByteArray Encode(const QString& text, int codePage) {
  if (codePage == 1200 || codePage == 1201) {
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (const QChar c : text) {
      const char16_t unit = c.unicode();
      const char low = static_cast<char>(unit & 0xFF);
      const char high = static_cast<char>(unit >> 8);
      if (codePage == 1200) {
        bytes.append(low).append(high);
      } else {
        bytes.append(high).append(low);
      }
    }
    return bytes;
  }
  if (codePage == 65001) return text.toUtf8();
  // WriteText encodes before it writes, so an unknown encoding throws while the target file is
  // still untouched.
  if (CodePageName(codePage).isEmpty())
    throw TException(QStringLiteral("Unknown encoding %1").arg(codePage));
  return UnicodeToCodePage(text, codePage);
}

QString Decode(QByteArray bytes, int codePage) {
  const QByteArray mark = ByteOrderMark(codePage);
  // Only the mark of the given code page is removed; left in place, it would become a character at
  // the start of the text.
  if (!mark.isEmpty() && bytes.startsWith(mark)) bytes.remove(0, mark.size());
  if (codePage == 1200 || codePage == 1201) {
    QString text;
    // Takes two bytes at a time and drops an odd byte at the end. The bytes are read as unsigned,
    // since a negative char would fill the upper bits: E9 00 with 1200 gives 0x00E9.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
      const auto first = static_cast<unsigned char>(bytes[i]);
      const auto second = static_cast<unsigned char>(bytes[i + 1]);
      text.append(
          QChar(codePage == 1200 ? char16_t(first | second << 8) : char16_t(second | first << 8)));
    }
    return text;
  }
  if (codePage == 65001) return QString::fromUtf8(bytes);
  if (CodePageName(codePage).isEmpty())
    throw TException(QStringLiteral("Unknown encoding %1").arg(codePage));
  return CodePageToUnicode(bytes, codePage);
}

// The text as lines that each end with CR LF: an empty text has no line, and one line break at
// the end closes the last line instead of starting another.
QString AsLines(QString text) {
  if (text.isEmpty()) return {};
  // CR LF is tested first. Cutting only the LF of "a\r\n" would leave a CR that the split below
  // turns into an extra empty line.
  if (text.endsWith(QLatin1String("\r\n")))
    text.chop(2);
  else if (text.endsWith(u'\n') || text.endsWith(u'\r'))
    text.chop(1);
  // The pair comes first in the pattern so that CR LF counts as one break. "a\n\nb" gives three
  // lines, the middle one empty.
  static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
  return text.split(lineBreak).join(QLatin1String("\r\n")) + QLatin1String("\r\n");
}

// Blanks, line breaks and other control characters at both ends removed.
QString TrimControls(const QString& text) {
  qsizetype start = 0;
  qsizetype end = text.size();
  while (start < end && text.at(start).unicode() <= u' ') ++start;
  while (end > start && text.at(end - 1).unicode() <= u' ') --end;
  return text.mid(start, end - start);
}

// An empty text still gets the byte order mark, so an emptied UTF-8 file holds three bytes, while
// a code page without a mark gives an empty file.
void WriteText(const QString& path, const QString& text, int codePage) {
  const QString error =
      WriteFileSafely(path, ByteOrderMark(codePage) + Encode(AsLines(text), codePage));
  if (!error.isEmpty()) throw TException(error);
}

QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw TException(
        QStringLiteral("Cannot read the file \"%1\": %2").arg(path, file.errorString()));
  return file.readAll();
}

}  // namespace

std::unique_ptr<TPrintServerTriggerAction> TPrintServerTriggerAction::CreateByType(int type) {
  if (type == patFileOperation) return std::make_unique<TPrintServerTriggerAction_FileOperation>();
  return nullptr;
}

QString TPrintServerTriggerAction::TypeToStr(int type, bool caption) {
  if (type != patFileOperation) return {};
  return caption ? GetLangConst(QStringLiteral("cPrintServerTriggerAction_FileOperation"))
                 : QStringLiteral("fileOperation");
}

TPrintServerTriggerActionType TPrintServerTriggerAction::StrToType(const QString& text) {
  return text == QLatin1String("fileOperation") ? patFileOperation : patNone;
}

void TPrintServerTriggerAction::Assign(const TPrintServerTriggerAction& source) {
  ActionType = source.ActionType;
  Enabled = source.Enabled;
  Name = source.Name;
  Description = source.Description;
  Condition = source.Condition;
  IgnoreFailure = source.IgnoreFailure;
  ActionId = source.ActionId;
}

bool TPrintServerTriggerAction::IsDifferent(const TPrintServerTriggerAction& other) const {
  return ActionType != other.ActionType || Enabled != other.Enabled || Name != other.Name ||
         Description != other.Description || Condition != other.Condition ||
         IgnoreFailure != other.IgnoreFailure || ActionId != other.ActionId;
}

std::unique_ptr<TPrintServerTriggerAction> TPrintServerTriggerAction::Clone() const {
  std::unique_ptr<TPrintServerTriggerAction> copy = CreateByType(ActionType);
  if (!copy) copy = std::make_unique<TPrintServerTriggerAction>();
  copy->Assign(*this);
  return copy;
}

void TPrintServerTriggerAction::ToJSON(Json& obj) const {
  obj["name"] = JSONText(Name);
  obj["enabled"] = Enabled;
  obj["type"] = JSONText(TypeToStr(ActionType, false));
  obj["description"] = JSONText(Description);
  obj["condition"] = JSONText(Condition);
  obj["ignoreFailure"] = IgnoreFailure;
}

void TPrintServerTriggerAction::FromJSON(const Json& obj) {
  pj::Text(obj, "name", Name, true);
  Enabled = false;
  pj::Bool(obj, "enabled", Enabled);
  pj::Text(obj, "description", Description, true);
  // Starts empty, so a missing key resets an earlier condition instead of keeping it.
  QString condition;
  pj::Text(obj, "condition", condition, false);
  // A condition is always a formula: a text without a marker is taken as one.
  Condition = GetContentTypeOfText(condition) == ctText
                  ? SetContentTypeMarker(condition, ctFormula, false)
                  : condition;
  IgnoreFailure = false;
  pj::Bool(obj, "ignoreFailure", IgnoreFailure);
}

QString TPrintServerTriggerAction_FileOperation::OperationToStr(TFileOperation operation) {
  if (operation >= foNone) return {};
  return QString::fromLatin1(kOperationNames[operation]);
}

TFileOperation TPrintServerTriggerAction_FileOperation::StrToOperation(const QString& text) {
  for (int op = foDeleteFile; op < foNone; ++op)
    if (text == QLatin1String(kOperationNames[op])) return static_cast<TFileOperation>(op);
  return foNone;
}

void TPrintServerTriggerAction_FileOperation::Assign(const TPrintServerTriggerAction& source) {
  TPrintServerTriggerAction::Assign(source);
  // A source of another class supplies only the common fields; the file settings here stay as they
  // were.
  const auto* op = dynamic_cast<const TPrintServerTriggerAction_FileOperation*>(&source);
  if (!op) return;
  Operation = op->Operation;
  Path = op->Path;
  Content = op->Content;
  Encoding = op->Encoding;
  PathTo = op->PathTo;
}

bool TPrintServerTriggerAction_FileOperation::IsDifferent(
    const TPrintServerTriggerAction& other) const {
  if (TPrintServerTriggerAction::IsDifferent(other)) return true;
  const auto* op = dynamic_cast<const TPrintServerTriggerAction_FileOperation*>(&other);
  return !op || Operation != op->Operation || Path != op->Path || Content != op->Content ||
         Encoding != op->Encoding || PathTo != op->PathTo;
}

void TPrintServerTriggerAction_FileOperation::ToJSON(Json& obj) const {
  TPrintServerTriggerAction::ToJSON(obj);
  obj["operation"] = JSONText(OperationToStr(Operation));
  obj["path"] = JSONText(Path);
  obj["content"] = JSONText(Content);
  obj["encoding"] = pj::EncodingText(Encoding);
  obj["pathTo"] = JSONText(PathTo);
}

void TPrintServerTriggerAction_FileOperation::FromJSON(const Json& obj) {
  TPrintServerTriggerAction::FromJSON(obj);
  QString text;
  // An unknown name gives foNone, and RunActions then passes over the action without an error. A
  // missing key keeps the current operation.
  if (pj::Text(obj, "operation", text, true)) Operation = StrToOperation(text);
  pj::Text(obj, "path", Path, true);
  pj::Text(obj, "content", Content, true);
  pj::Encoding(obj, "encoding", Encoding);
  pj::Text(obj, "pathTo", PathTo, true);
}

void TPrintServerTriggerAction_FileOperation::Execute() const {
  switch (Operation) {
    case foDeleteFile:
      // unlink also fails when the file does not exist, so deleting a missing file is an error.
      if (::unlink(QFile::encodeName(Path).constData()) != 0) throw TException(GetLastErrorText());
      break;
    case foEmptyFile:
    case foCreateFile:
      WriteText(Path, QString(), Encoding);
      break;
    case foAppendFile: {
      // Reads the whole file, cuts blanks and line breaks at both ends and writes everything anew.
      // With "a\r\n" in the file and "b" as Content, the result is "a\r\nb\r\n". A file that
      // cannot be opened throws before anything is written.
      const QString existing = TrimControls(Decode(ReadBytes(Path), Encoding));
      WriteText(Path, existing + QLatin1String("\r\n") + Content, Encoding);
      break;
    }
    case foRewriteFile:
      WriteText(Path, Content, Encoding);
      break;
    case foCopyFile: {
      // Copies raw bytes, so Encoding plays no part. ReadBytes throws before WriteFileSafely is
      // called, so a source that cannot be opened leaves the target alone.
      const QString error = WriteFileSafely(PathTo, ReadBytes(Path));
      if (!error.isEmpty()) throw TException(error);
      break;
    }
    case foNone:
      break;
  }
}

}  // namespace kp
