// Starting one print job: an external PDF opened when one is asked for, the job made (or a
// ready one taken), the request's options applied, templates and pages filled, then the job
// printed or handed to the print settings and preview window.
#pragma once

#include "print/job/PrintResult.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace kp {

class TAPIParams;
class TDataRecords;
class TPrintDataBatches;
class TPrintObject;
class TVisualLabel;
struct TMasterLabelText;

// What a job is started with. The records and the label are borrowed, or handed over (the Own
// members, which the borrowed pointers then point to) for the job to free.
struct TPrintJobStart {
  // Out of line, so that a caller needs neither records nor labels complete.
  TPrintJobStart();
  TPrintJobStart(TPrintJobStart&&) noexcept;
  TPrintJobStart& operator=(TPrintJobStart&&) noexcept;
  ~TPrintJobStart();

  TDataRecords* Records = nullptr;
  std::unique_ptr<TDataRecords> OwnRecords;
  // The rest of the records, read while the pages are filled (TPrintObject::PrintDataBatches).
  std::shared_ptr<TPrintDataBatches> PrintDataBatches;
  TVisualLabel* VisualLabel = nullptr;
  std::unique_ptr<TVisualLabel> OwnVisualLabel;
  // The text of the cached master that OwnVisualLabel was copied from, when it was
  // (TPrintObject::ReadyLabelMasterText).
  std::shared_ptr<TMasterLabelText> VisualLabelMasterText;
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

  void GiveRecords(std::unique_ptr<TDataRecords> records);
  void GiveVisualLabel(std::unique_ptr<TVisualLabel> label);
};

class TPrintJobStarter {
 public:
  explicit TPrintJobStarter(TPrintJobStart start);
  TPrintJobStarter(const TPrintJobStarter&) = delete;
  TPrintJobStarter& operator=(const TPrintJobStarter&) = delete;
  ~TPrintJobStarter();

  // Builds the job and prints it, or hands it to the print settings and preview window; once.
  // A job filled here that reaches its page limit goes on in next jobs of the same settings.
  TPrintResult Run();

 private:
  TPrintJobStart start_;
};

}  // namespace kp
