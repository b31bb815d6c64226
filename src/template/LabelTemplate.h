// The in-memory model of one label file: its designs with their layers and elements, and the
// settings that belong to the whole label.
#pragma once

#include "foundation/Conversions.h"
#include "template/Designs.h"
#include "template/LabelImportSettings.h"
#include "template/LabelPrintSettings.h"
#include "template/MetaLabelStructure.h"
#include "template/PrintDataEntrySettings.h"
#include "template/RecordsMapping.h"
#include "template/TemplateTypes.h"

#include <QString>

#include <memory>
#include <vector>

namespace kp {

// Every change anywhere in the model arrives at DoOnChange, batched while an update is open.
// Takes no locks: a label belongs to one thread at a time, and a thread that needs one of its
// own works on a copy made with Assign.
class TLabelTemplate {
 public:
  // One design "Default" with one layer "Default"; Modified false, nothing reported.
  TLabelTemplate();
  TLabelTemplate(const TLabelTemplate&) = delete;
  TLabelTemplate& operator=(const TLabelTemplate&) = delete;
  // Reports nothing.
  virtual ~TLabelTemplate();

  // Calls nest; the changes of a batch reach the change event once, at the last EndUpdate.
  virtual void BeginUpdate();
  virtual void EndUpdate();
  // Clears the label completely and loads the file (the template's own Location when empty);
  // error text. Any failure sets IsLabelMissing; Location becomes the location used, Modified
  // is false and at least one design exists afterwards, also after a failure.
  virtual QString LoadFromLocation(const QString& location = QString());

  TTemplateType TemplateType() const { return fTemplateType; }
  void SetTemplateType(TTemplateType value) { Store(fTemplateType, value); }
  // Written without a report, as are Version, Location and the dates.
  QString Guid() const { return fGuid; }
  void SetGuid(const QString& value) { fGuid = value; }
  QString Location() const { return fLocation; }
  void SetLocation(const QString& value) { fLocation = value; }
  // The file name of Location without folder and extension.
  QString Name() const;
  TDateTime CreateDate() const { return fCreateDate; }
  void SetCreateDate(TDateTime value) { fCreateDate = value; }
  // Stamped by every change report that is not batched.
  TDateTime ModifiedDate() const { return fModifiedDate; }
  void SetModifiedDate(TDateTime value) { fModifiedDate = value; }
  // The program version number stored in the file.
  int Version() const { return fVersion; }
  void SetVersion(int value) { fVersion = value; }
  bool StorePrintDataInLabel() const { return fStorePrintDataInLabel; }
  // Switching it off also empties PrintData.
  void SetStorePrintDataInLabel(bool value);
  // The embedded print data as print-data JSON text.
  QString PrintData() const { return fPrintData; }
  void SetPrintData(const QString& value) { Store(fPrintData, value); }
  QString OnPrintPrepareScript() const { return fOnPrintPrepareScript; }
  void SetOnPrintPrepareScript(const QString& value) { Store(fOnPrintPrepareScript, value); }
  TDataSourceUsage EmbeddedPrintDataUsage() const { return fEmbeddedPrintDataUsage; }
  void SetEmbeddedPrintDataUsage(TDataSourceUsage value) { Store(fEmbeddedPrintDataUsage, value); }
  TDataSourceUsage ImportDataUsage() const { return fImportDataUsage; }
  void SetImportDataUsage(TDataSourceUsage value) { Store(fImportDataUsage, value); }
  TDataSourceUsage DataEntryUsage() const { return fDataEntryUsage; }
  void SetDataEntryUsage(TDataSourceUsage value) { Store(fDataEntryUsage, value); }

  const TLabelChangeEvent& OnChange() const { return fOnChange; }
  void SetOnChange(TLabelChangeEvent handler) { fOnChange = std::move(handler); }
  int UpdateCount() const { return fUpdateCount; }

  // Set by the designer when it gives a loaded label without GUID a new one; never cleared
  // or copied by the model.
  bool Upgraded() const { return fUpgraded; }
  void SetUpgraded(bool value) { fUpgraded = value; }
  bool IsDestroying() const { return fIsDestroying; }

  TLabelPrintSettings& CommonPrintSettings() { return *fCommonPrintSettings; }
  const TLabelPrintSettings& CommonPrintSettings() const { return *fCommonPrintSettings; }
  TDesigns& Designs() { return *fDesigns; }
  const TDesigns& Designs() const { return *fDesigns; }
  ILabelImportSettings& ImportSettings() { return *fImportSettings; }
  const ILabelImportSettings& ImportSettings() const { return *fImportSettings; }
  TMetaLabelStructure& MetaLabelStructure() { return *fMetaLabelStructure; }
  const TMetaLabelStructure& MetaLabelStructure() const { return *fMetaLabelStructure; }
  TPrintDataEntrySettings& PrintDataEntrySettings() { return *fPrintDataEntrySettings; }
  const TPrintDataEntrySettings& PrintDataEntrySettings() const { return *fPrintDataEntrySettings; }
  TRecordsMapping& RecordsMapping() { return *fRecordsMapping; }
  const TRecordsMapping& RecordsMapping() const { return *fRecordsMapping; }

  // Print data carried by an old-format print job.
  QString OldPrintJobFormat_PrintData() const { return fOldPrintJobFormat_PrintData; }
  void SetOldPrintJobFormat_PrintData(const QString& value) {
    fOldPrintJobFormat_PrintData = value;
  }
  bool Modified() const { return fModified; }
  void SetModified(bool value) { fModified = value; }
  // A label not yet saved (set by the designer).
  bool IsNew() const { return fIsNew; }
  void SetIsNew(bool value) { fIsNew = value; }
  // The ModifiedDate that the latest stamped change replaced.
  TDateTime PrevModifiedDate() const { return fPrevModifiedDate; }
  // The last load failed; saving is refused while set.
  bool IsLabelMissing() const { return fIsLabelMissing; }
  void SetIsLabelMissing(bool value) { fIsLabelMissing = value; }
  // The file came from a newer program version; saving is refused while set.
  bool IsLabelNewerThanProgram() const { return fIsLabelNewerThanProgram; }
  void SetIsLabelNewerThanProgram(bool value) { fIsLabelNewerThanProgram = value; }
  int VersionOnLoad() const { return fVersionOnLoad; }
  void SetVersionOnLoad(int value) { fVersionOnLoad = value; }
  // The file read held no design, so its one design is the default made in its place; the
  // first change made after the read clears it.
  bool NoDesignInFile() const { return fNoDesignInFile; }
  void SetNoDesignInFile(bool value) { fNoDesignInFile = value; }
  // Where the label was read from; the base folder of relative meta-label locations.
  QString LocationOnLoad() const { return fLocationOnLoad; }
  void SetLocationOnLoad(const QString& value) { fLocationOnLoad = value; }

  // The single point where every change of the model arrives: marks the label modified and,
  // outside an update, stamps ModifiedDate and reports the set with lctData.
  void DoOnChange(TLabelChangeTypes changeType);
  // Reports the set exactly as a property change would.
  void SimulateChange(TLabelChangeTypes changeType) { DoOnChange(changeType); }

  // Back to an empty label; unless clearCompletely one default design remains.
  void Clear(bool excludeImportSettings, bool clearCompletely);
  // A deep copy; reports lctData at the end (copy inside an update, Modified set to false
  // before EndUpdate, to keep the source's dates).
  void Assign(const TLabelTemplate* source);

  // A new GUID; a failure is logged and the GUID stays.
  void CreateGuid();
  // Guid, or the upper-case MD5 hex of Name when there is none: the label's key.
  QString GetGuidOrHashOfNameIfNoGuid() const;
  // The elements (layers) of all designs, design after design; the list does not own them.
  std::vector<TLabelElement*> GetAllElements() const;
  std::vector<TLabelLayer*> GetAllLayers() const;
  // True when an element loads its picture from the data when drawn.
  bool IsLabelDisplaysDynamicImage() const;

  // The root object of the label file. A failure of an element raises TException.
  QString ToJSON(Json& obj) const;
  // The label file's compact JSON text; raises as above.
  QString ToJSON() const;
  // Indented by 4 (the clipboard form); the compact text when formatting fails.
  QString ToJSON_Formatted() const;
  // Writes the label file (to the template's own Location when empty): byte-order mark,
  // compact JSON, CR LF, through a temporary file renamed into place. Refused for a label
  // whose load failed or that came from a newer program. Error text. Changes neither
  // Location, Modified nor ModifiedDate.
  QString SaveToLocation(const QString& location = QString()) const;
  // A label loaded from a location that resolves to an existing file (also when loading
  // failed: the caller tests IsLabelMissing); none when no file resolves.
  static std::unique_ptr<TLabelTemplate> CreateFromLocation(const QString& location);

  int LabelTemplateVersion() const { return fVersion; }

 private:
  template <class V>
  void Store(V& field, const V& value) {
    if (field == value) return;
    field = value;
    DoOnChange({});
  }

  TTemplateType fTemplateType = ttNormal;
  QString fGuid;
  QString fLocation;
  TDateTime fCreateDate = 0;
  TDateTime fModifiedDate = 0;
  int fVersion = 0;
  bool fStorePrintDataInLabel = false;
  QString fPrintData;
  QString fOnPrintPrepareScript;
  TDataSourceUsage fEmbeddedPrintDataUsage = dsuAuto;
  TDataSourceUsage fImportDataUsage = dsuAuto;
  TDataSourceUsage fDataEntryUsage = dsuAuto;
  TLabelChangeEvent fOnChange;
  int fUpdateCount = 0;
  TLabelChangeTypes fChangeType;
  bool fUpgraded = false;
  bool fIsDestroying = false;
  std::unique_ptr<TLabelPrintSettings> fCommonPrintSettings;
  std::unique_ptr<TDesigns> fDesigns;
  std::unique_ptr<ILabelImportSettings> fImportSettings;
  std::unique_ptr<TMetaLabelStructure> fMetaLabelStructure;
  std::unique_ptr<TPrintDataEntrySettings> fPrintDataEntrySettings;
  std::unique_ptr<TRecordsMapping> fRecordsMapping;
  QString fOldPrintJobFormat_PrintData;
  bool fModified = false;
  bool fIsNew = false;
  TDateTime fPrevModifiedDate = 0;
  bool fIsLabelMissing = false;
  bool fIsLabelNewerThanProgram = false;
  int fVersionOnLoad = 0;
  QString fLocationOnLoad;
  bool fNoDesignInFile = false;
};

}  // namespace kp
