// The field catalogue: one definition per field name for the whole process. It only grows
// during a run, and may be read and extended from any thread.
#pragma once

#include "model/data/DataFieldList.h"

#include <vector>

namespace kp {

class TAllFields : public TDataFieldList {
 public:
  // The definition found by GetFieldByTemplateVarName; when none, a new one made by
  // CreateDataFieldProps is appended with Index = its position. The look-up and the append are
  // one step, so two threads adding the same name get the same definition.
  TFieldProps* GetOrAddField(const QString& templateVarName, const QString& fieldName,
                             TFieldDataType dataType, TFieldPurposeType purpose);

  // TFieldProps::SetFieldSettingsFromAnotherField on one of the catalogue's definitions, made
  // while no look-up runs (the settings include the alias that look-ups compare). Code that
  // reads a shared definition's texts outside the look-ups is not covered.
  void SetFieldSettingsFromAnotherField(TFieldProps& field, const TFieldProps& source);

  // The general template variables (not owned), filled while the built-in catalogue is built.
  std::vector<TFieldProps*> GeneralTemplateVars;

 protected:
  // Called at the end of the built-in catalogue's construction.
  virtual void AfterBuiltInFieldsCreated() {}
};

}  // namespace kp
