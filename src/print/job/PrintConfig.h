// What a caller asks a print operation for: the labels (given, or named by locations), the
// print data, how the embedded data, an import and the data entry are used, the windows and the
// request. A value record; each setter gives a copy with one field replaced.
#pragma once

#include "foundation/UserInteraction.h"
#include "model/requests/PrintChoices.h"
#include "print/job/PrintResult.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace kp {

class TAPIParams;
class TDataRec;
class TDataRecords;
class TPrintDataBatches;
class TPrintObject;
class TVisualLabel;

// Nothing in it is owned but PrintData, which the operation takes over and frees.
struct TPrintConfig {
  TVisualLabel* VisualLabel = nullptr;           // the caller's; never freed
  std::vector<TVisualLabel*>* Labels = nullptr;  // the caller's list, used unchanged
  QStringList Locations;
  QString TemplateLocation;  // several locations separated by "|", macros, wildcards
  std::shared_ptr<TDataRecords> PrintData;
  // The rest of PrintData, read in batches while the pages are filled; the operation reads it
  // all at once where it needs every record.
  std::shared_ptr<TPrintDataBatches> PrintDataBatches;
  const TDataRec* DataRec = nullptr;  // written into every print record
  bool ShowSettingsBeforePrint = false;
  bool ShowModal = false;
  bool SimulatePrint = false;
  TPrintObject* PrintObject = nullptr;  // a ready job, printed unchanged
  TDataSourceUsage EmbeddedPrintDataUsage = dsuAuto;
  TDataSourceUsage ImportDataUsage = dsuAuto;
  TDataSourceUsage DataEntryUsage = dsuAuto;
  bool RepeatDataEntry = false;
  QString PrintQuantity;
  TAPIParams* APIParams = nullptr;  // not owned
  QString ExternalPdfFile;
  bool PauseBeforePrintingEachRecord = false;
  TWindowHandle HostWindowHandle = 0;
  TOnAfterPrint OnAfterPrint;

  static TPrintConfig Init() { return TPrintConfig(); }
  TPrintConfig WithVisualLabel(TVisualLabel* value) const {
    return With(&TPrintConfig::VisualLabel, value);
  }
  TPrintConfig WithTemplateLocation(const QString& value) const {
    return With(&TPrintConfig::TemplateLocation, value);
  }
  // The operation takes the records over.
  TPrintConfig WithPrintData(std::unique_ptr<TDataRecords> value) const;
  TPrintConfig WithPrintDataBatches(std::shared_ptr<TPrintDataBatches> value) const {
    return With(&TPrintConfig::PrintDataBatches, std::move(value));
  }
  TPrintConfig WithDataRec(const TDataRec* value) const {
    return With(&TPrintConfig::DataRec, value);
  }
  TPrintConfig WithShowSettingsBeforePrint(bool value) const {
    return With(&TPrintConfig::ShowSettingsBeforePrint, value);
  }
  TPrintConfig WithShowModal(bool value) const { return With(&TPrintConfig::ShowModal, value); }
  TPrintConfig WithPrintObject(TPrintObject* value) const {
    return With(&TPrintConfig::PrintObject, value);
  }
  TPrintConfig WithEmbeddedPrintDataUsage(TDataSourceUsage value) const {
    return With(&TPrintConfig::EmbeddedPrintDataUsage, value);
  }
  TPrintConfig WithImportDataUsage(TDataSourceUsage value) const {
    return With(&TPrintConfig::ImportDataUsage, value);
  }
  TPrintConfig WithDataEntryUsage(TDataSourceUsage value) const {
    return With(&TPrintConfig::DataEntryUsage, value);
  }
  TPrintConfig WithRepeatDataEntry(bool value) const {
    return With(&TPrintConfig::RepeatDataEntry, value);
  }
  TPrintConfig WithAPIParams(TAPIParams* value) const {
    return With(&TPrintConfig::APIParams, value);
  }
  TPrintConfig WithExternalPdfFile(const QString& value) const {
    return With(&TPrintConfig::ExternalPdfFile, value);
  }
  TPrintConfig WithPauseBeforePrintingEachRecord(bool value) const {
    return With(&TPrintConfig::PauseBeforePrintingEachRecord, value);
  }
  TPrintConfig WithHostWindowHandle(TWindowHandle value) const {
    return With(&TPrintConfig::HostWindowHandle, value);
  }
  TPrintConfig WithOnAfterPrint(TOnAfterPrint value) const {
    return With(&TPrintConfig::OnAfterPrint, std::move(value));
  }

 private:
  template <class TField, class TValue>
  TPrintConfig With(TField TPrintConfig::*field, TValue&& value) const {
    TPrintConfig c = *this;
    c.*field = std::forward<TValue>(value);
    return c;
  }
};

}  // namespace kp
