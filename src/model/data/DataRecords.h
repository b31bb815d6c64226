// A list of print-data records, and its record-level JSON form (print requests, the command-line
// print, the export of print data).
#pragma once

#include "foundation/JsonHelpers.h"
#include "model/data/DataRec.h"
#include "model/data/ImportDataSourceLink.h"

#include <functional>
#include <istream>
#include <memory>
#include <vector>

namespace kp {

// Called with (number of elements - 1, true) before reading, then with (element position,
// false) after records are added.
using TShowProcessCallback = std::function<void(int position, bool isMaximum)>;

class TDataRecords {
 public:
  TDataRecords() = default;
  TDataRecords(const TDataRecords&) = delete;
  TDataRecords& operator=(const TDataRecords&) = delete;

  int Count() const { return static_cast<int>(Items.size()); }
  TDataRec* Add(std::unique_ptr<TDataRec> record);
  // Frees every record; a caller that keeps records moves them out of Items first.
  void Clear() { Items.clear(); }

  // Frees own records, then copies source records firstInd..lastInd (both included);
  // firstInd below 0 copies all, lastInd below firstInd nothing. Raises TException ("List index
  // out of bounds (n)") for an index past the source's end, after copying the records before it.
  void Assign(const TDataRecords& source, int firstInd = -1, int lastInd = -1);
  std::unique_ptr<TDataRecords> Clone() const;

  TDataRec* FindByRecordIndex(int recordIndex) const;
  // RecordIndex becomes 1, 2, 3 ... in list order.
  void ResetRecordIndexes();
  // With raiseException an invalid index raises TException "The record index <n> is not valid.".
  bool IsIndexValid(int index, bool raiseException) const;
  // The distinct field definitions of the values of the first 101 records, in the order met.
  std::vector<TFieldProps*> GetAllFields() const;

  // Reads an array of record objects, or an object whose "data" (else "readyData") is one,
  // replacing the list's content. Returns the error text, empty on success; a "data" that is
  // not an array or an element that is not an object raises EConvertError.
  QString FromJSON(const Json& value, const TShowProcessCallback& showProcessCallback = {},
                   bool checkTheCancelProcess = false,
                   IImportDataSource* importDataSource = nullptr);
  // The same from a JSON text; every failure comes back as "Error reading DataRecords: ...".
  QString FromJSON(const QString& jsonData, const TShowProcessCallback& showProcessCallback = {},
                   bool checkTheCancelProcess = false,
                   IImportDataSource* importDataSource = nullptr);
  // As FromJSON of the parsed text, for a UTF-8 JSON text that holds an array of records, read
  // one element at a time: only the element being read is held, never the whole document. The
  // text must be valid JSON (Json::accept), which the caller checks first; one that holds no
  // array gives an error text. Raises EConvertError like FromJSON. Each record keeps room for
  // spareValues more values, those the caller adds to every record afterwards.
  QString FromJSONArray(std::istream& input, bool checkTheCancelProcess = false,
                        IImportDataSource* importDataSource = nullptr, int spareValues = 0);

  // Appends one object per record to the array; a target that is not an array is left alone.
  // Counter values are written only with allFields. Returns the error text.
  QString ToJSON(Json& target, bool allFields) const;
  // The whole list as compact JSON text, without counter values.
  QString ToJSON() const;

  std::vector<std::unique_ptr<TDataRec>> Items;
  int Tag = 0;
};

}  // namespace kp
