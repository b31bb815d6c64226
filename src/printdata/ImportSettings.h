// How the print data of a label is obtained: its data sources, how several of them combine,
// and what a load does to the print data already there. A label carries one; shared ones are
// catalogue items of their own.
#pragma once

#include "model/data/RecordDetailsSettings.h"
#include "model/settings/CatalogItem.h"
#include "printdata/ImportDataSource.h"
#include "printdata/ImportPrintDataSettings.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace kp {

class TLabelTemplate;

enum TMultiSourceMode : std::uint8_t {
  ldfsmlLoadAll,
  ldfsmFilterByFirstSource,
  ldfsmSelectByUser,
  ldfsmUnknown,
};

enum TFilterByFirstSource_Type : std::uint8_t { fifFilter, fifLeftJoin, fifJoin, fifRightJoin };

class TImportSettings : public TCatalogItem, public IRecordDetailsOwner {
 public:
  // The owner is the label that carries the settings, or none.
  explicit TImportSettings(TLabelTemplate* owner = nullptr);
  ~TImportSettings() override;

  TLabelTemplate* OwnerTemplate() const { return static_cast<TLabelTemplate*>(Owner); }

  void Clear() override;
  // The source must be import settings too; any other item raises TException.
  void Assign(const TCatalogItem& source) override;
  // The catalogue item's keys, then "multiSourceMode", "firstIsAFilter",
  // "linkedSharedImportSettingsLocation", "printDataSettings", "loadDataBeforePrinting",
  // "dataSources". Error text.
  QString ToJSON(Json& obj) const override;
  using TCatalogItem::ToJSON;
  // Reads what can be read. A data source that cannot be read ends the reading of sources: it
  // and the sources after it are kept as they were written, to be written back unchanged, and
  // the error text names it. Settings older than 1501 are read in their older form and
  // converted; they are written in the current form.
  QString FromJSON(const Json& obj) override;
  using TCatalogItem::FromJSON;

  // IRecordDetailsOwner.
  int SettingsVersion() const override { return Version; }
  std::vector<TFieldProps*> GetAllFieldsWithoutRecordDetails() const override;

  // The catalogue fields of the sources (importSettingsIndex -1: every one that provides
  // fields; else only that one), then those of the record-details field set unless
  // dontUseRecordDetails, without those of the exclusion list. The list is the caller's.
  // Whether the source at index gives fields to GetAllFields(importSettingsIndex).
  bool GivesFields(int index, int importSettingsIndex) const;
  std::vector<TFieldProps*> GetAllFields(int importSettingsIndex,
                                         const std::vector<TFieldProps*>* excludeFieldList,
                                         bool dontUseRecordDetails) const;
  TFieldProps* GetField_BarcodeField(bool getTheAllField) const;
  TFieldProps* GetField_GroupPrintedPagesByThisField() const;
  std::vector<TFieldProps*> GetField_QuickSearchFields(bool getTheAllField) const;
  bool HasImportSources(bool includeLinkedImportSettingsLocation) const;
  // Called after a load by the designer window and the import settings window, which come later.
  bool SaveLoadPathAndSheetNumberIfNeeded(const TImportSettings& loaded, int importSettingsIndex);
  void SetAllFieldsSettingsFromDataFields() const;
  void ClearDataFieldsLoadedFromSource();
  // Called by the designer window when it takes in loaded print data, which comes later.
  void AssignDataFieldsLoadedFromSource(const TImportSettings& source);

  static QString FromMultiSourceModeToString(TMultiSourceMode mode);
  static QString FromFilterByFirstSource_TypeToString(TFilterByFirstSource_Type type);

  // Writes the JSON text to "SharedImportSettings" under the history folder, named by the
  // Guid and the time of saving; failures are logged, not reported.
  void SaveToHistory() const;

  // The sources that could not be read (with the error of the first), kept for writing back.
  bool HasUnreadDataSources() const { return !fUnreadDataSources.empty(); }
  const QString& UnreadDataSourceError() const { return fUnreadDataSourceError; }

  QString LinkedImportSettingsLocation;
  std::vector<std::unique_ptr<TImportDataSource>> Items;
  TMultiSourceMode MultiSourceMode = ldfsmlLoadAll;
  QString FilterByFirstSource_FilterField;
  QString FilterByFirstSource_FilterField2;
  TFilterByFirstSource_Type FilterByFirstSource_Type = fifFilter;
  bool FilterByFirstSource_JoinIsOneToMany = false;
  int ImportSettingsIndexSelectedByUser = -1;  // never stored
  std::unique_ptr<TImportPrintDataSettings> PrintDataSettings;
  bool ImportDataBeforePrinting = false;

 private:
  void ReadImportSettingsFromJSON(const Json& obj);

  QString fUnknownMultiSourceModeText;  // the stored text of an ldfsmUnknown mode
  std::vector<Json> fUnreadDataSources;
  QString fUnreadDataSourceError;
};

// Reads pasted or imported settings text. Error text: "Error reading file." and the reason.
// Called by the import settings window's paste, which comes later.
QString ImportSettingsFromJSONText(const QString& text, TImportSettings& settings);

// Settings that link shared import settings take their content (the link and the owner stay);
// a link that cannot be read keeps the settings as they are.
void LoadLinkedImportSettings(TImportSettings& settings);

}  // namespace kp
