/*
 * Makes, copies, compares and converts to and from JSON the actions a trigger runs. CreateByType
 * picks the class for a type, and Clone uses it before filling the new object through the virtual
 * Assign. In the file operation, Assign, IsDifferent, ToJSON and FromJSON call the base first and
 * then handle its own five fields. FromJSON does not read the "type" key, so the caller has to
 * create an object of the right class before reading into it.
 */
#include "printserver/config/PrintServerTriggerAction.h"

#include "foundation/ContentType.h"
#include "foundation/LangConst.h"
#include "printserver/config/PrintServerJsonKeys.h"

namespace kp {

namespace {

namespace pj = printserverjson;

// Indexed by the TFileOperation value, so the order must follow the enum: foCopyFile is 5 and
// finds "copyFile". foNone has no entry.
const char* const kOperationNames[] = {"deleteFile", "emptyFile",   "createFile",
                                       "appendFile", "rewriteFile", "copyFile"};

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

// ActionType is copied too, so the type keeps matching the class only when both objects are of the
// same kind, as in Clone.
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
  // patNone has no class of its own: a plain base object takes its place, so the caller gets a
  // copy and never null.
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
  LenientJSONText(obj, "name", Name, jtfTrimmed);
  // Reset before the read, so a missing key means false even when the object held true; Name and
  // Description keep their values instead.
  Enabled = false;
  LenientJSONBool(obj, "enabled", Enabled, jvrText);
  LenientJSONText(obj, "description", Description, jtfTrimmed);
  // Read into a local that starts empty, so a missing key replaces the old Condition as well.
  QString condition;
  LenientJSONText(obj, "condition", condition);
  // A condition is always a formula: a text without a marker is taken as one.
  Condition = GetContentTypeOfText(condition) == ctText
                  ? SetContentTypeMarker(condition, ctFormula, false)
                  : condition;
  IgnoreFailure = false;
  LenientJSONBool(obj, "ignoreFailure", IgnoreFailure, jvrText);
}

QString TPrintServerTriggerAction_FileOperation::OperationToStr(TFileOperation operation) {
  // The table ends before foNone; without this test the lookup would read past it.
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
  const auto* op = dynamic_cast<const TPrintServerTriggerAction_FileOperation*>(&source);
  // A source of another kind has given its common fields by now; the file fields stay as they are.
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
  // The null test comes first and ends the expression, so op is not dereferenced when the cast
  // failed.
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
  // A missing key keeps Operation, but a text that is present and unknown sets it to foNone.
  if (LenientJSONText(obj, "operation", text, jtfTrimmed)) Operation = StrToOperation(text);
  LenientJSONText(obj, "path", Path, jtfTrimmed);
  LenientJSONText(obj, "content", Content, jtfTrimmed);
  pj::Encoding(obj, "encoding", Encoding);
  LenientJSONText(obj, "pathTo", PathTo, jtfTrimmed);
}

}  // namespace kp
