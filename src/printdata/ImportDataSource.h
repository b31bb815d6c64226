// One place print data comes from: its kind, where the data is and how to read it, the data
// fields it provides with their roles, its filter formula and after-import script, its
// batch-printing settings, and what the last load found out.
#pragma once

#include "foundation/JsonHelpers.h"
#include "model/data/FieldProps.h"
#include "model/data/ImportDataSourceLink.h"
#include "model/settings/BatchPrintingSettings.h"
#include "scripting/formula/FormulaServices.h"

#include <QPoint>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace kp {

class TImportSettings;
class TImportSettingsType;

// Versions of the stored forms that the readers of data sources, import settings and print
// data files all test.
inline constexpr int kFirstVersionWithPrintDataSettings = 2624;
inline constexpr int kLastVersionWithLabelLocationField = 1515;

// A data source is the caller of its scripts (IFormulaCaller) and the watched source of its
// batch-printing settings.
class TImportDataSource : public IFormulaCaller, public IBatchPrintingDataSource {
 public:
  explicit TImportDataSource(TImportSettings* owner = nullptr);
  ~TImportDataSource() override;
  TImportDataSource(const TImportDataSource&) = delete;
  TImportDataSource& operator=(const TImportDataSource&) = delete;

  // The defaults of the reading settings; the owner, name, data fields, kind, batch-printing
  // settings and the results of the last load stay.
  void Init();
  // The ANSI code page for the PDF kind, else UTF-8.
  void InitEncodingID();
  // No kind, the data fields freed when asked, then Init.
  void Clear(bool doClearDataFieldList);
  void ClearDataFieldList() { DataFields.clear(); }
  // A full copy (data fields copied, loaded fields referenced); nothing for none.
  void Assign(const TImportDataSource* source);

  const TImportSettingsType* ImportSettingsType() const { return fImportSettingsType; }
  void SetImportSettingsType(const TImportSettingsType* kind) { fImportSettingsType = kind; }
  // The current JSON name of a kind; "unknown" for none or a kind outside the catalogue.
  static QString FromDataTypeToStr(const TImportSettingsType* kind);
  // Reads a file: not the script, Google Sheets, ODBC, clipboard and Epos Now kinds nor the
  // inline JSON, XML, Loftware XML and CSV ones.
  bool IsAFile() const override;
  // Asked by the import settings window, which comes later.
  bool IsNeedSetEncoding() const;
  bool IsKind(const TImportSettingsType* kind) const { return kind && fImportSettingsType == kind; }

  // The 0-based position among the sheet names of the last load (letter case ignored) of the
  // given name, or of SheetName when it is empty; -1 when none.
  int GetSheetIndexByName(const QString& sheetName) const;
  // By the stored name with useOriginalName, else by TemplateVarName; none for an empty name.
  TFieldProps* GetDataFieldByTemplateVarName(const QString& name, bool useOriginalName) const;
  // Called by the import settings window's reading of the fields, which comes later.
  void GetDataFieldIndexesByTemplateVarName(const QString& name, std::vector<int>& indexList,
                                            bool searchInDataFieldsLoadedFromSource) const;
  TFieldProps* GetField_BarcodeField() const;
  TFieldProps* GetField_GroupPrintedPagesByThisField() const;
  TFieldProps* GetField_UseAsSourceForPrintQuantity() const;
  // Gives each data field's settings to the catalogue's field of that name (added when
  // missing); appends those catalogue fields to the list when one is given.
  void SetAllFieldsSettingsFromDataFields(std::vector<TFieldProps*>* fieldListToAddFields) const;
  // Keeps the sheet and the file the loaded copy worked on, when asked to; true when changed.
  bool SaveLoadPathAndSheetNumberIfNeeded(const TImportDataSource& loaded);

  // The JSON form; the password (and an Epos Now token) only protected. Error text.
  QString ToJSON(Json& obj) const;
  // The text the import settings window copies, which comes later.
  QString ToJSON() const;
  // Reads the JSON form into the source, whose data fields stay and are matched by name.
  // Error text (the source is then not usable).
  QString FromJSON(const Json& obj);

  // What the print-data reader sees of the source.
  IImportDataSource& RecordsSource();
  // IBatchPrintingDataSource.
  QString ConnectionText() const override { return ConnStr; }

  TImportSettings* Owner = nullptr;  // not owned
  QString Name;
  QString ConnStr;
  QString SQLStr;
  QString FieldsDelimiter;
  QString FieldsQuoteChar;
  QString UserName;
  QString Password;
  QString Script;
  QString ScriptLocation;
  bool UseExternalScript = false;
  int EncodingID = 65001;
  int DataFirstRow = 0;
  int DataLastRow = 0;
  int HeadersRow = 1;
  int SheetNumber = 0;
  QString SheetName;
  bool DoNotUseExcelFormatting = false;
  bool AutoDetectLastRowBasedOnEmptyFields = true;
  bool LoginOption01 = false;
  bool IsInline = false;
  std::vector<std::unique_ptr<TFieldProps>> DataFields;
  bool StringTriming = true;
  QString LoadFilterFormula;
  QString OnAfterImportScript;
  QString PrintDataArrayName;
  int Recognition_BarcodeType = 0;
  bool SaveLoadPathAndSheetNumberAfterLoad = true;
  TBatchPrintingSettings BatchPrintingSettings;
  // Results of the last load.
  std::vector<TFieldProps*> DataFieldsLoadedFromSource;  // catalogue fields, not owned
  bool IsRetriveingDataFieldsFromSourceMode = false;
  std::vector<int> FieldIndexesToSkip;
  QStringList SheetNamesLoadedFromSource;
  bool IsRetriveingSheetNamesFromSourceMode = false;
  QString LoadPath;
  int SheetCount = 0;
  int SelectedSheetNumber = 0;
  QPoint ImportedDataRange{-1, -1};  // x the first, y the last index in the print data

 private:
  class TRecordsSource;
  // A secret as read: the protected text it came from, so that an unchanged secret is written
  // back as it was, and one this machine cannot read is kept for the accounts that can.
  struct TStoredSecret {
    QString plain;
    QString protectedText;
    bool unreadable = false;
  };

  QString ReadSecret(const QString& stored, TStoredSecret& memo, const char* what);
  QString WriteSecret(const QString& plain, TStoredSecret& memo, QString& stored) const;
  void ReadOlderMergeRules(const Json& obj);
  void ReadDataFields(const Json& array, int version);
  void ReadBatchPrintingSettings(const Json& obj);

  const TImportSettingsType* fImportSettingsType = nullptr;  // in the global catalogue
  std::unique_ptr<TRecordsSource> fRecordsSource;
  // Updated by ToJSON with the protected form it wrote.
  mutable TStoredSecret fStoredPassword;
  mutable TStoredSecret fStoredUserName;
};

// Reads a pasted data source: ConnStr, SQLStr and the kind are cleared first; the data fields
// already in the source stay. Error text.
// Called by the import settings window's paste, which comes later.
QString ImportDataSourceFromJSONText(const QString& text, TImportDataSource& source);

}  // namespace kp
