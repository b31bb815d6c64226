// One entry of a script engine's function catalogue: the declaration the engine registers, the
// text the script designer inserts, and the description it shows.
#pragma once

#include <QString>

#include <memory>
#include <vector>

namespace kp {

enum TScriptTemplateType { sttFunc, sttVar, sttCode, sttClass };
enum TScriptTemplateScope { stsCommon, stsElementOnly, stsImportOnly, stsExtended, stsDeprecated };

class TScriptTemplate {
 public:
  TScriptTemplate() = default;
  void Clear();

  QString Name;
  QString Definition;
  QString DefinitionForInsert;
  QString Description;
  QString ParameterDescription;
  QString UseExample;
  TScriptTemplateType TemplateType = sttFunc;
  TScriptTemplateScope TemplateScope = stsCommon;
  int Index = 0;
  const void* PointerToFunc = nullptr;  // what the engine binds; the engine knows its type
  QString TypeStr;                      // sttVar: "boolean", "integer", "double" or "string"
};

// Fills the descriptions of the catalogue (all but stsDeprecated entries) from a function
// description file found among the resources (FindResourceFile). Load and parse errors and
// missing members are logged; raises TException for a member without "description".
void FillDescriptions(std::vector<std::unique_ptr<TScriptTemplate>>& scriptTemplateList,
                      const QString& fileName);

}  // namespace kp
