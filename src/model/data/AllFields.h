// The field catalogue: one definition per field name for the whole process. It only grows
// during a run, and may be read and extended from any thread. Names that only a request's print
// data brings are transient fields beside it (TransientFields.h), which go with the records
// that use them; a lookup of such a name through the catalogue takes it in for good.
#pragma once

#include "model/data/DataFieldList.h"
#include "model/data/TransientFields.h"

#include <memory>
#include <vector>

namespace kp {

class TAllFields : public TDataFieldList {
 public:
  // The definition found by GetFieldByTemplateVarName; when none, a new one made by
  // CreateDataFieldProps is appended with Index = its position. The look-up and the append are
  // one step, so two threads adding the same name get the same definition.
  TFieldProps* GetOrAddField(const QString& templateVarName, const QString& fieldName,
                             TFieldDataType dataType, TFieldPurposeType purpose);
  // The field of a name of print data: the catalogue's when it has one, else the transient
  // field of the name (made when there is none yet), counted as used by the scope.
  TFieldProps* GetOrAddDataField(const QString& templateVarName, TFieldDataType dataType,
                                 TFieldScope& scope);
  // A new scope for records whose fields may be transient.
  std::shared_ptr<TFieldScope> NewFieldScope() { return transient_->NewScope(); }
  // The transient fields that records use now.
  int TransientFieldCount() const { return transient_->Count(); }

  // Also the transient fields, which the lookup takes into the catalogue.
  TFieldProps* GetFieldByFieldName(const QString& fieldName) const override;
  TFieldProps* GetFieldByTemplateVarName(const QString& name) const override;

  // TFieldProps::SetFieldSettingsFromAnotherField on one of the catalogue's definitions, made
  // while no look-up runs (the settings include the alias that look-ups compare). Code that
  // reads a shared definition's texts outside the look-ups is not covered.
  void SetFieldSettingsFromAnotherField(TFieldProps& field, const TFieldProps& source);

  // The general template variables (not owned), filled while the built-in catalogue is built.
  std::vector<TFieldProps*> GeneralTemplateVars;

 protected:
  // Called at the end of the built-in catalogue's construction.
  virtual void AfterBuiltInFieldsCreated() {}

 private:
  // Appends the transient field to the catalogue for good; the caller holds transient_->lock.
  TFieldProps* TakeInLocked(TFieldProps* field) const;

  // Lock order: transient_->lock, then itemsLock. Every addition to either holds the first.
  std::shared_ptr<TTransientFields> transient_ = std::make_shared<TTransientFields>();
};

}  // namespace kp
