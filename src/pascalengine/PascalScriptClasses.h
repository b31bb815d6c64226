// The classes Pascal scripts of the script API see besides the run-time library's: parsed JSON
// values (TJSONValue and its kinds, from JSONParse) and TListOfRecords.
#pragma once

#include "platform/pascal/PascalEngine.h"

#include <QString>

#include <memory>

namespace kp {

class TListOfRecords;

// The registered classes of one engine; objects a binding makes take their class from here.
struct TPascalScriptClasses {
  const TPascalClass* JSONValue = nullptr;
  const TPascalClass* JSONString = nullptr;
  const TPascalClass* JSONNumber = nullptr;
  const TPascalClass* JSONBool = nullptr;
  const TPascalClass* JSONObject = nullptr;
  const TPascalClass* JSONArray = nullptr;
  const TPascalClass* ListOfRecords = nullptr;
};

// A TListOfRecords the script holds; Free releases the list (a view of the print data leaves
// the records alone).
class TPascalListOfRecords : public TPascalObject {
 public:
  TPascalListOfRecords(const TPascalClass* cls, std::unique_ptr<TListOfRecords> list);
  ~TPascalListOfRecords() override;
  TListOfRecords* List() const { return list_.get(); }

 protected:
  void Free() override;

 private:
  std::unique_ptr<TListOfRecords> list_;
};

// Registers the classes, parents first; `classes` must outlive the engine. An error text,
// empty on success.
QString RegisterPascalScriptClasses(TPascalEngine& engine, TPascalScriptClasses& classes);

// JSONParse: the object of a JSON object text; nil for a text that is no JSON; raises
// "Invalid class typecast" for JSON that is no object.
TPascalValue PascalJSONParse(const TPascalScriptClasses& classes, const QString& data);

// A list for the script (nil for none).
TPascalValue PascalListOfRecordsValue(const TPascalScriptClasses& classes,
                                      std::unique_ptr<TListOfRecords> list);
// The list a script passed; none for nil or a freed list.
TListOfRecords* PascalListOfRecordsArg(const TPascalValue& value);

}  // namespace kp
