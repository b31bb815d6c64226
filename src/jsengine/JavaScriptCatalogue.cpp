/*
 * Builds the script designer's JavaScript entries from the engine's own function table, so the
 * catalogue follows what `kestrelpad` defines. One entry is appended per listed function, in table
 * order, and the entry of the record list class comes last. The caller's list is only appended to,
 * and numbering starts at 0 on each call, whatever the list already holds.
 */
#include "jsengine/JavaScriptCatalogue.h"

#include "jsengine/JavaScriptApi.h"
#include "scripthost/ScriptTemplate.h"

namespace kp {

namespace {

const QString kListOfRecordsInsert = QStringLiteral(
    "const ext = require(\"kestrelpad_ext\");\r\nconst list = new ext.ListOfRecords;");

}  // namespace

void FillJavaScriptCatalogue(std::vector<std::unique_ptr<TScriptTemplate>>& list, bool addCaption) {
  int index = 0;
  for (const TJavaScriptFunction& function : JavaScriptFunctions()) {
    if (function.Parameters == nullptr) continue;
    auto entry = std::make_unique<TScriptTemplate>();
    entry->Name = QString::fromLatin1(function.Name);
    entry->Definition = entry->Name + QString::fromLatin1(function.Parameters);
    // Only the insert text carries the object's name: parameters "(a)" of a function f give the
    // definition "f(a)" and the insert text "kestrelpad.f(a)".
    entry->DefinitionForInsert = QStringLiteral("kestrelpad.") + entry->Definition;
    entry->TemplateType = sttFunc;
    entry->TemplateScope = function.Scope;
    entry->Index = index++;
    list.push_back(std::move(entry));
  }
  auto records = std::make_unique<TScriptTemplate>();
  records->Name = QStringLiteral("ListOfRecords");
  records->TemplateType = sttClass;
  records->TemplateScope = stsDeprecated;
  // The number after the last listed function; functions without parameters text were skipped
  // before the index moved on.
  records->Index = index;
  records->Definition = QStringLiteral(
                            "clear();\r\ncount(): integer;\r\nadd(): integer;\r\ninsert(rowIndex: "
                            "integer);\r\ndelete(rowIndex: integer);\r\nsetFieldValue(rowIndex: "
                            "integer, fieldName: string, fieldValue: variant);\r\n"
                            "getFieldValue(rowIndex: integer, fieldName: string): variant;\r\n\r\n"
                            "Example:\r\n") +
                        kListOfRecordsInsert;
  if (addCaption) {
    records->DefinitionForInsert = kListOfRecordsInsert;
    records->Description = QStringLiteral("class ") + records->Name;
  }
  list.push_back(std::move(records));
}

}  // namespace kp
