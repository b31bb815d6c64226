// The list of print-data records that scripts create, fill, import into, copy between and
// print. A list made as a view of the print data holds the print data's own records and never
// frees them.
#pragma once

#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace kp {

class TDataRec;
class TImportDataSource;

class TListOfRecords {
 public:
  // The owner is the object the list was made for (a script's caller); its data source, when
  // it is one, learns the fields that SetFieldValue adds.
  explicit TListOfRecords(TImportDataSource* owner = nullptr);
  // A view of records that someone else owns (the print data's Items): changes through the list
  // are changes of those records, and the list leaves them alone when it goes.
  TListOfRecords(std::vector<std::unique_ptr<TDataRec>>* foreignItems, TImportDataSource* owner);
  ~TListOfRecords();
  TListOfRecords(const TListOfRecords&) = delete;
  TListOfRecords& operator=(const TListOfRecords&) = delete;

  void CheckItemsIsAssigned() const {}
  void Clear();
  // A new record at the end, with the fields of record 0 and no values; its index.
  int Add();
  // Raises the range error for an index outside 0 to Count().
  void Insert(int rowIndex);
  int Count() const;
  void Delete(int rowIndex);
  // Every record gets an empty value for a field that one of them is given.
  void SetFieldValue(int rowIndex, const QString& fieldName, const QVariant& fieldValue);
  // Unassigned for a name no field has (the row is not looked at).
  QVariant GetFieldValue(int rowIndex, const QString& fieldName) const;

  // The records in order; the list's own unless it is a view (DontFreeRecordListOnDestroy).
  std::vector<std::unique_ptr<TDataRec>>& Items() { return *items_; }
  const std::vector<std::unique_ptr<TDataRec>>& Items() const { return *items_; }
  bool DontFreeRecordListOnDestroy = false;
  TImportDataSource* Owner = nullptr;

 private:
  std::vector<std::unique_ptr<TDataRec>> own_;
  std::vector<std::unique_ptr<TDataRec>>* items_ = &own_;
};

}  // namespace kp
