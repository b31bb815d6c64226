// The one entry into printing: a caller describes what it wants in a print configuration, and
// the print operation resolves the labels, gathers each label's print data (the caller's, the
// request's, the label's own or an import), and builds and prints one job per label.
#pragma once

#include "foundation/Result.h"
#include "foundation/UserInteraction.h"
#include "model/requests/PrintChoices.h"
#include "print/job/PrintObject.h"
#include "print/job/PrintResult.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

namespace kp {

class TAPIParams;
class TDataRec;
class TDataRecords;
class TVisualLabel;

// What a job is started with. The records and the label are borrowed, or handed over (the Own
// members, which the borrowed pointers then point to) for the job to free.
struct TPrintJobStart {
  TDataRecords* Records = nullptr;
  std::unique_ptr<TDataRecords> OwnRecords;
  TVisualLabel* VisualLabel = nullptr;
  std::unique_ptr<TVisualLabel> OwnVisualLabel;
  bool ShowSettingsBeforePrint = false;
  TAPIParams* APIParams = nullptr;  // not owned
  QString ExternalPdfFile;
  bool ShowModal = false;
  TOnAfterPrint OnAfterPrint;
  bool SimulatePrint = false;
  // The files the operation's earlier jobs wrote (TPrintObject::EarlierOutputFiles).
  QStringList EarlierOutputFiles;
  // A job that is already built; it stays its owner's.
  TPrintObject* PrintObject = nullptr;

  void GiveRecords(std::unique_ptr<TDataRecords> records) {
    OwnRecords = std::move(records);
    Records = OwnRecords.get();
  }
  void GiveVisualLabel(std::unique_ptr<TVisualLabel> label) {
    OwnVisualLabel = std::move(label);
    VisualLabel = OwnVisualLabel.get();
  }
};

class TPrintHelper {
 public:
  // A value record; each setter gives a copy with one field replaced. Nothing in it is owned
  // but PrintData, which the operation takes over and frees.
  struct TPrintConfig {
    TVisualLabel* VisualLabel = nullptr;           // the caller's; never freed
    std::vector<TVisualLabel*>* Labels = nullptr;  // the caller's list, used unchanged
    QStringList Locations;
    QString TemplateLocation;  // several locations separated by "|", macros, wildcards
    std::shared_ptr<TDataRecords> PrintData;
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
    TPrintConfig WithPrintData(std::unique_ptr<TDataRecords> value) const {
      return With(&TPrintConfig::PrintData, std::move(value));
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

  TPrintHelper() = delete;

  // The whole print operation. Never raises for an ordinary failure: the result carries the
  // error text and its kind, or the job results.
  static TPrintResult RunPrintOperation(TPrintConfig config);
  // Builds one job and prints it, or hands it to the print settings and preview window.
  static TPrintResult StartPrintJob(TPrintJobStart start);
  // The files a location text names: its parts separated by "|", folder macros, a folder's
  // files, and masks with "*" or "?" (".ktpl" files of one folder).
  static QStringList ExpandLabelLocations(const QString& locationText);
  // Appends copies of the labels of the location text; stops at the first missing label with
  // its error in the result. The list owns what is appended.
  static void LoadVisualLabels(const QString& locationText,
                               std::vector<std::unique_ptr<TVisualLabel>>& labels, TResult& result);
};

}  // namespace kp
