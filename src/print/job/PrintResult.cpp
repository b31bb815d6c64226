/*
 * Gathers the outcome of a print from two sources, an error of the operation as a whole and the
 * entries of its outputs, and turns it into a verdict, a text, a TResult or a JSON report. The
 * operation's own error takes precedence in IsOK and ErrS, and the other forms build on those two.
 */
#include "print/job/PrintResult.h"

#include "foundation/JsonHelpers.h"
#include "print/PrintContext.h"

namespace kp {

namespace {

Json TimeText(TDateTime time) {
  // A time of 0 gives an empty string, so the report's keys stay present for an output that never
  // ran.
  return time == 0 ? std::string() : FormatDateTimeText(false, true, true, time).toStdString();
}

}  // namespace

void TPrintJobResult::SetPageNumberList(const QList<int>* pageNumberList) {
  PageNumberList.clear();
  if (pageNumberList) PageNumberList.assign(pageNumberList->begin(), pageNumberList->end());
}

void TPrintJobResult::SetSavedFilePathList(const QStringList* savedFilePathList) {
  SavedFilePathList = savedFilePathList ? *savedFilePathList : QStringList();
}

void TPrintResult::Clear() {
  PrintJobs.clear();
  SimulatePrint = false;
  if (!PrintContext().KeepErrMsgTypeOnClear) ErrMsgType = 0;
  NonPrintJobError.clear();
}

bool TPrintResult::IsOK() const {
  if (!NonPrintJobError.isEmpty()) return false;
  for (const TPrintJobResult& job : PrintJobs)
    if (!job.IsOK()) return false;
  return true;
}

QString TPrintResult::ErrS() const {
  if (!NonPrintJobError.isEmpty()) return NonPrintJobError;
  QString text;
  for (const TPrintJobResult& job : PrintJobs) {
    // The test is on the text so far, not on the entry: errors "", "A", "", "B" give "A", four
    // line feeds, then "B".
    if (!text.isEmpty()) text += QStringLiteral("\n\n");
    text += job.ErrS;
  }
  return text;
}

TResult TPrintResult::GetTResult() const {
  TResult res;
  res.ErrS = ErrS();
  res.ErrMsgType = ErrMsgType;
  return res;
}

// A text set here hides the entries' errors in ErrS; an empty one lets them show again.
void TPrintResult::SetFromTResult(const TResult& res) {
  NonPrintJobError = res.ErrS;
  ErrMsgType = res.ErrMsgType;
}

QString TPrintResult::GetReport_JSON() const {
  Json jobs = Json::array();
  for (const TPrintJobResult& job : PrintJobs) {
    Json entry = Json::object();
    entry["isOk"] = job.IsOK();
    entry["error"] = job.ErrS.toStdString();
    entry["printer"] = job.Printer.toStdString();
    entry["startTime"] = TimeText(job.StartTime);
    entry["endTime"] = TimeText(job.EndTime);
    entry["pageCount"] = job.PageNumberList.size();
    entry["pageNumbers"] = job.PageNumberList;
    // The key is left out when no file was written, rather than given as an empty array.
    if (!job.SavedFilePathList.isEmpty()) {
      Json files = Json::array();
      for (const QString& file : job.SavedFilePathList) files.push_back(file.toStdString());
      entry["outputFiles"] = std::move(files);
    }
    jobs.push_back(std::move(entry));
  }
  Json result = Json::object();
  result["isOk"] = IsOK();
  result["error"] = ErrS().toStdString();
  result["printJobs"] = std::move(jobs);
  Json report = Json::object();
  report["printResult"] = std::move(result);
  return QString::fromStdString(report.dump(4));
}

}  // namespace kp
