// What the print-data reader needs of a data source of import settings. The data-source layer
// implements it; the model only calls it.
#pragma once

#include "model/data/FieldProps.h"

#include <QString>

namespace kp {

class TRecordDetailsSettings;

class IImportDataSource {
 public:
  virtual ~IImportDataSource() = default;

  // The record-details settings of the source's import settings; none when there are none.
  virtual const TRecordDetailsSettings* OwnerRecordDetailsSettings() const = 0;
  // 1-based numbers of the first and last data row to take; 0 or less means no limit.
  virtual int DataFirstRow() const = 0;
  virtual int DataLastRow() const = 0;
  // The current load only collects the names of the source's fields.
  virtual bool IsRetriveingDataFieldsFromSourceMode() const = 0;
  // Whether the source has a list of data fields at all.
  virtual bool HasDataFields() const = 0;
  // The source's data field with that name (stored name with useOriginalName, else
  // TemplateVarName), ASCII letters compared ignoring case; none when there is none.
  virtual const TFieldProps* GetDataFieldByTemplateVarName(const QString& name,
                                                           bool useOriginalName) const = 0;
  // Records a catalogue definition met while loading; each definition is kept once.
  virtual void AddDataFieldLoadedFromSource(TFieldProps* field) = 0;
  // The name of the array that holds the source's records inside a larger JSON value; empty
  // when the records are the value itself.
  virtual QString PrintDataArrayName() const { return {}; }
};

}  // namespace kp
