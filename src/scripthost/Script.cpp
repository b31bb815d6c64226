#include "scripthost/Script.h"

#include "foundation/ContentType.h"
#include "foundation/Conversions.h"
#include "foundation/Exceptions.h"
#include "foundation/LogSaver.h"
#include "foundation/ProgramCriticalSection.h"
#include "foundation/Result.h"
#include "foundation/UserInteraction.h"
#include "model/data/DataRec.h"
#include "model/data/DataRecords.h"
#include "model/data/FieldTypes.h"
#include "model/settings/AppSettings.h"
#include "print/job/PrintObject.h"
#include "printdata/ImportDataSource.h"
#include "render/VisualDesign.h"
#include "render/VisualLabel.h"
#include "render/VisualLabelElement.h"
#include "render/VisualLabelElements.h"
#include "scripthost/ListOfRecords.h"
#include "scripthost/ScriptTemplate.h"
#include "template/Design.h"
#include "template/LabelElement.h"

#include <QDateTime>
#include <QFile>

#include <atomic>

namespace kp {

namespace {

// Set by the engines' libraries at start-up, before other threads run, and not replaced while
// scripts run; read without a lock.
TScript::TEngineFactory& PascalEngineFactory() {
  static TScript::TEngineFactory factory;
  return factory;
}

TScript::TEngineProvider& JavaScriptEngineProvider() {
  static TScript::TEngineProvider provider;
  return provider;
}

std::atomic<bool> printServerBuild{false};

// Guarded by the program-wide critical section.
QString& ScriptLogText() {
  static QString log;
  return log;
}

QString EngineNotAvailableText(TContentType type) {
  return QStringLiteral("Script engine is not available: ") +
         (type == ctPascal ? QStringLiteral("Pascal Script.") : QStringLiteral("JavaScript."));
}

// Element content runs under the setting's limit; tasks, test runs and every other caller run
// without one.
qint64 ScriptTimeLimitMsFor(const TScriptContext& context, bool isTestMode) {
  if (isTestMode || context.Caller.Element == nullptr) return 0;
  const TAppSettings* settings = AppSettings();
  const int seconds = settings ? settings->ScriptTimeLimitSeconds : 60;
  return seconds > 0 ? qint64(seconds) * 1000 : 0;
}

bool SamePathKey(const QString& a, const char* b) {
  return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// The label that a placed label shows, without making its drawing copy.
const TLabelTemplate* JobLabelTemplate(const TPlacedLabel& placed) {
  if (TVisualLabel* source = placed.Source()) return source;
  return placed.Made();
}

// Label n of the job, counted over all pages in each page's label order.
const TPlacedLabel* JobLabelAt(const std::vector<std::unique_ptr<TPrintPage>>* pages, int index) {
  if (pages == nullptr || index < 0) return nullptr;
  for (const std::unique_ptr<TPrintPage>& page : *pages) {
    if (!page) continue;
    if (index < page->LabelCount()) return &page->Labels[std::size_t(index)];
    index -= page->LabelCount();
  }
  return nullptr;
}

int JobLabelsCount(const std::vector<std::unique_ptr<TPrintPage>>* pages) {
  int count = 0;
  if (pages)
    for (const std::unique_ptr<TPrintPage>& page : *pages)
      if (page) count += page->LabelCount();
  return count;
}

// The print-context table: what a step name continues with, or the value it yields.
enum class TPrintContextStep { None, Intermediate, Value };

TPrintContextStep PrintContextValue(const QString& stepName, const TScriptContext& context,
                                    int index, QVariant& value) {
  const QString step = stepName.toLower();
  static const QStringList intermediate{
      QStringLiteral("printcontextlabels"), QStringLiteral("printcontextlabelsdesign"),
      QStringLiteral("printcontextprintpages"), QStringLiteral("printcontextprintpageslabels"),
      QStringLiteral("printcontextprintresult")};
  if (intermediate.contains(step)) return TPrintContextStep::Intermediate;

  const auto* pages = context.PrintPages;
  if (step == QLatin1String("printcontextlabelscount")) {
    value = JobLabelsCount(pages);
    return TPrintContextStep::Value;
  }
  if (step == QLatin1String("printcontextlabelslocation") ||
      step == QLatin1String("printcontextlabelsname")) {
    const TPlacedLabel* placed = JobLabelAt(pages, index);
    const TLabelTemplate* label = placed ? JobLabelTemplate(*placed) : nullptr;
    QString text;
    if (label) text = step.endsWith(QLatin1String("location")) ? label->Location() : label->Name();
    value = text;
    return TPrintContextStep::Value;
  }
  if (step == QLatin1String("printcontextlabelsdesignname")) {
    const TPlacedLabel* placed = JobLabelAt(pages, index);
    const TVisualDesign* design = placed ? placed->SourceDesign() : nullptr;
    value = design && design->Source ? design->Source->Name() : QString();
    return TPrintContextStep::Value;
  }
  if (step == QLatin1String("printcontextlabelsdesignindex")) {
    const TPlacedLabel* placed = JobLabelAt(pages, index);
    value = placed ? placed->DesignIndex() : -1;
    return TPrintContextStep::Value;
  }
  if (step == QLatin1String("printcontextprintpagescount")) {
    value = pages ? int(pages->size()) : 0;
    return TPrintContextStep::Value;
  }
  if (step == QLatin1String("printcontextprintpageslabelscount")) {
    int count = 0;
    if (pages && index >= 0 && index < int(pages->size()) && (*pages)[std::size_t(index)])
      count = (*pages)[std::size_t(index)]->LabelCount();
    value = count;
    return TPrintContextStep::Value;
  }
  if (step.startsWith(QLatin1String("printcontextprintresult"))) {
    const TPrintJobResult& result = context.PrintJobResult;
    const QString key = step.mid(int(qstrlen("printcontextprintresult")));
    const bool known = key == QLatin1String("pagecount") || key == QLatin1String("isok") ||
                       key == QLatin1String("error") || key == QLatin1String("starttime") ||
                       key == QLatin1String("endtime");
    if (!known) return TPrintContextStep::None;
    // The values exist only for a job that printed pages.
    if (result.PageNumberList.empty()) return TPrintContextStep::Value;
    if (key == QLatin1String("pagecount"))
      value = int(result.PageNumberList.size());
    else if (key == QLatin1String("isok"))
      value = BoolToText(result.IsOK());
    else if (key == QLatin1String("error"))
      value = result.ErrS;
    else
      value = FormatDateTimeText(
          false, true, true, key == QLatin1String("starttime") ? result.StartTime : result.EndTime);
    return TPrintContextStep::Value;
  }
  return TPrintContextStep::None;
}

QVariant ResolveDataSourceProperty(TImportDataSource& source, const QString& key,
                                   const QVariant& newValue) {
  QString* property = nullptr;
  if (SamePathKey(key, "userName"))
    property = &source.UserName;
  else if (SamePathKey(key, "userPassword"))
    property = &source.Password;
  else if (SamePathKey(key, "sourceLocation"))
    property = &source.ConnStr;
  if (property == nullptr) return {};
  if (IsVariantEmpty(newValue)) return *property;
  *property = VariantToText(newValue);
  return {};
}

// element.<name>.<property>: the name is "__self__" for the calling element.
QVariant ResolveElementProperty(TVisualLabelElement& caller,
                                const std::vector<TPathSegment>& segments,
                                const QVariant& newValue) {
  if (segments.size() < 3) return {};
  TVisualLabelElement* element = nullptr;
  if (SamePathKey(segments[1].Key, "__self__"))
    element = &caller;
  else if (caller.Owner && caller.Owner->VisualElements)
    element = caller.Owner->VisualElements->GetElementByName(segments[1].Key);
  if (element == nullptr || element->Source() == nullptr) return {};
  TLabelElement& source = *element->Source();
  const QString& property = segments[2].Key;
  const bool read = IsVariantEmpty(newValue);
  if (SamePathKey(property, "text")) {
    if (read) return source.Text();
    source.SetText(VariantToText(newValue));
  } else if (SamePathKey(property, "visible")) {
    if (read) return element->Visible;
    element->Visible = newValue.toBool();
  } else if (SamePathKey(property, "backgroundVisible")) {
    if (read) return element->BackgroundVisible;
    element->BackgroundVisible = newValue.toBool();
  } else if (SamePathKey(property, "backgroundColor")) {
    // The design colour, not one written earlier in the run.
    if (read) return ColorToHTMLColor(source.BrushColor1());
    element->BackgroundColor = HTMLColorToColor(VariantToText(newValue), clNone);
  } else if (SamePathKey(property, "loadDynamicImage")) {
    // Written to the element's source, as text is: the element's next evaluation loads (or
    // stops loading) its picture from the content.
    if (read) return source.BackgroundImage_LoadDynamicImage();
    source.SetBackgroundImage_LoadDynamicImage(newValue.toBool());
  }
  return {};
}

}  // namespace

// ---- TScriptContext ------------------------------------------------------------------------

TScriptContext TScriptContext::SetCaller(TVisualLabelElement* element) const {
  TScriptContext copy = *this;
  copy.Caller = {};
  copy.Caller.Element = element;
  return copy;
}

TScriptContext TScriptContext::SetCaller(TVisualLabel* label) const {
  TScriptContext copy = *this;
  copy.Caller = {};
  copy.Caller.VisualLabel = label;
  copy.Caller.Label = label;
  return copy;
}

TScriptContext TScriptContext::SetCaller(TLabelTemplate* label) const {
  TScriptContext copy = *this;
  copy.Caller = {};
  copy.Caller.Label = label;
  return copy;
}

TScriptContext TScriptContext::SetCaller(TImportDataSource* dataSource) const {
  TScriptContext copy = *this;
  copy.Caller = {};
  copy.Caller.DataSource = dataSource;
  return copy;
}

TScriptContext TScriptContext::SetCaller(TTask* task) const {
  TScriptContext copy = *this;
  copy.Caller = {};
  copy.Caller.Task = task;
  return copy;
}

TScriptContext TScriptContext::SetDataRecord(TDataRec* record) const {
  TScriptContext copy = *this;
  copy.DataRecord = record;
  return copy;
}

TScriptContext TScriptContext::SetPrintData(TDataRecords* printData) const {
  TScriptContext copy = *this;
  copy.PrintData = printData;
  return copy;
}

TScriptContext TScriptContext::SetPrintPages(
    const std::vector<std::unique_ptr<TPrintPage>>* pages) const {
  TScriptContext copy = *this;
  copy.PrintPages = pages;
  return copy;
}

TScriptContext TScriptContext::SetPrintJobResult(const TPrintJobResult& result) const {
  TScriptContext copy = *this;
  copy.PrintJobResult = result;
  return copy;
}

// ---- TScript: engines and runs -------------------------------------------------------------

TScript::TScript() = default;

TScript::~TScript() = default;

void TScript::SetPascalEngineFactory(TEngineFactory factory) {
  PascalEngineFactory() = std::move(factory);
}

void TScript::SetJavaScriptEngineProvider(TEngineProvider provider) {
  JavaScriptEngineProvider() = std::move(provider);
}

QString TScript::Evaluate(TContentType scriptType, const QString& script, bool useScriptFromAFile,
                          const QString& scriptLocation, QString& aWriteResult, QString& aLogResult,
                          bool aIsTestMode, const TScriptContext& aScriptContext) {
  aWriteResult.clear();
  aLogResult.clear();
  try {
    switch (scriptType) {
      case ctPascal: {
        const TEngineFactory& factory = PascalEngineFactory();
        // The plug-ins (controls, forms, databases) for every caller but a label element.
        const bool extended =
            !aScriptContext.Caller.IsNone() && aScriptContext.Caller.Element == nullptr;
        std::unique_ptr<TScript> engine = factory ? factory(extended) : nullptr;
        if (!engine) return EngineNotAvailableText(ctPascal);
        return engine->Run(script, useScriptFromAFile, scriptLocation, aWriteResult, aLogResult,
                           aIsTestMode, aScriptContext);
      }
      case ctJavaScript: {
        // The engine serialises its runs itself (it hands each one to the main thread).
        const TEngineProvider& provider = JavaScriptEngineProvider();
        TScript* engine = provider ? provider() : nullptr;
        if (engine == nullptr) return EngineNotAvailableText(ctJavaScript);
        return engine->Run(script, useScriptFromAFile, scriptLocation, aWriteResult, aLogResult,
                           aIsTestMode, aScriptContext);
      }
      default:
        return {};
    }
  } catch (...) {
    // An engine that could not be made.
    return CurrentExceptionMessage();
  }
}

QString TScript::Run(const QString& script, bool useScriptFromAFile, const QString& scriptLocation,
                     QString& aWriteResult, QString& aLogResult, bool aIsTestMode,
                     const TScriptContext& aScriptContext) {
  QString outcome;
  aWriteResult.clear();
  aLogResult.clear();
  ExitCode.clear();
  WriteResult.clear();
  LogResult.clear();
  IsTestMode = aIsTestMode;
  ScriptContext = aScriptContext;
  TimeLimitMs = ScriptTimeLimitMsFor(aScriptContext, aIsTestMode);
  RunStartedMs = QDateTime::currentMSecsSinceEpoch();

  try {
    QString text = script;
    bool readable = true;
    if (useScriptFromAFile) {
      QFile file(scriptLocation);
      if (file.open(QIODevice::ReadOnly)) {
        text = QString::fromUtf8(file.readAll());
        if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
      } else {
        readable = false;
        outcome = QStringLiteral("The script file \"") + scriptLocation +
                  QStringLiteral("\" cannot be read: ") + file.errorString();
      }
    }
    if (readable) {
      text = StripContentTypeMarker(text);
      if (!text.trimmed().isEmpty()) {
        QString errorText;
        bool ok = false;
        try {
          ok = ScriptExec(text, errorText);
        } catch (...) {
          errorText = CurrentExceptionMessage();
        }
        if (ok)
          outcome = ExitCode;
        else
          outcome = errorText.isEmpty() ? QStringLiteral("The script failed.") : errorText;
        if (outcome == kOperationCanceledByUser) {
          try {
            FuncLog(QStringLiteral("Script execution is canceled by user."));
          } catch (...) {
            AddToLog(QStringLiteral("Script log error: ") + CurrentExceptionMessage(), lmtError);
          }
        }
      }
    }
  } catch (...) {
    outcome = CurrentExceptionMessage();
  }

  aWriteResult = WriteResult;
  aLogResult = LogResult;
  AddToScriptLog(LogResult);

  if (frmProcessState != 0) {
    const quintptr window = frmProcessState;
    frmProcessState = 0;
    try {
      UserInteraction().ProgressCloseForm(window);
    } catch (...) {
      AddToLog(QStringLiteral("Closing the script's progress window failed: ") +
                   CurrentExceptionMessage(),
               lmtWarn);
    }
  }
  return outcome;
}

void TScript::SetPrintServerBuild(bool printServer) { printServerBuild = printServer; }

bool TScript::PrintServerBuild() { return printServerBuild; }

// ---- The script log ------------------------------------------------------------------------

void TScript::AddToScriptLog(const QString& text) {
  const TProgramLock lock(ProgramCriticalSection());
  ScriptLogText() += QStringLiteral("\r\n") + text;
}

void TScript::ClearScriptLog() {
  const TProgramLock lock(ProgramCriticalSection());
  ScriptLogText().clear();
}

QString TScript::GetScriptLog() {
  const TProgramLock lock(ProgramCriticalSection());
  return ScriptLogText();
}

// ---- Time limit and cancellation -----------------------------------------------------------

bool TScript::TimeLimitExceeded() const {
  return TimeLimitMs > 0 && QDateTime::currentMSecsSinceEpoch() - RunStartedMs > TimeLimitMs;
}

QString TScript::TimeLimitText() const {
  QString span;
  if (TimeLimitMs % 1000 == 0)
    span = TimeLimitMs == 1000 ? QStringLiteral("1 second")
                               : QString::number(TimeLimitMs / 1000) + QStringLiteral(" seconds");
  else
    span = QString::number(TimeLimitMs) + QStringLiteral(" milliseconds");
  return QStringLiteral("The script was stopped: it ran longer than ") + span +
         QStringLiteral(" (the script time limit).");
}

bool TScript::CancelRequested() const { return IsTestMode && ProgressCancelRequested(); }

// ---- Property paths ------------------------------------------------------------------------

QVariant TScript::GetProperty(const QString& propertyPath) {
  if (ScriptContext.Caller.IsNone()) return {};
  QString path = propertyPath;
  if (ScriptContext.Caller.Element && !path.contains(u'.'))
    path = QStringLiteral("element.__self__.") + path;
  const std::vector<TPathSegment> segments = ParsePropertyPath(path);
  if (segments.empty()) return {};
  return ResolveProperty(segments, QVariant(), path);
}

void TScript::SetProperty(const QString& propertyPath, const QVariant& propertyVal,
                          bool isTestMode) {
  Q_UNUSED(isTestMode);
  if (ScriptContext.Caller.IsNone()) return;
  QString path = propertyPath;
  if (ScriptContext.Caller.Element && !path.contains(u'.'))
    path = QStringLiteral("element.__self__.") + path;
  const std::vector<TPathSegment> segments = ParsePropertyPath(path);
  if (segments.empty()) return;
  ResolveProperty(segments, propertyVal, path);
}

std::vector<TPathSegment> TScript::ParsePropertyPath(const QString& path) {
  std::vector<TPathSegment> segments;
  if (path.isEmpty()) return segments;
  for (const QString& part : path.split(u'.')) {
    TPathSegment segment;
    const qsizetype open = part.indexOf(u'[');
    const qsizetype close = open >= 0 ? part.indexOf(u']', open + 1) : -1;
    if (close > open && open >= 0) {
      segment.Key = part.left(open);
      bool ok = false;
      const int index = part.mid(open + 1, close - open - 1).toInt(&ok);
      segment.Index = ok ? index : -1;
    } else {
      segment.Key = part;
    }
    segments.push_back(std::move(segment));
  }
  return segments;
}

QVariant TScript::ResolveProperty(const std::vector<TPathSegment>& segments,
                                  const QVariant& newValue, const QString& propertyPath) {
  Q_UNUSED(propertyPath);
  const TScriptCaller& caller = ScriptContext.Caller;
  if (caller.IsNone() || segments.empty()) return {};
  QString stepName = segments[0].Key;
  for (std::size_t i = 1; i < segments.size(); ++i) {
    stepName += segments[i].Key;
    QVariant value;
    // The indexed segment of the print-context paths is the second one (labels[n],
    // printPages[n]).
    switch (PrintContextValue(stepName, ScriptContext, segments[1].Index, value)) {
      case TPrintContextStep::Intermediate:
        continue;
      case TPrintContextStep::Value:
        return IsVariantEmpty(newValue) ? value : QVariant();
      case TPrintContextStep::None:
        break;
    }
    if (caller.DataSource)
      return ResolveDataSourceProperty(*caller.DataSource, segments[i].Key, newValue);
    if (caller.Element && SamePathKey(segments[0].Key, "element"))
      return ResolveElementProperty(*caller.Element, segments, newValue);
    return {};
  }
  return {};
}

TDataRec* TScript::GetDataRecordFromScriptContext(int recordIndex) {
  if (recordIndex < 0) {
    if (ScriptContext.DataRecord) return ScriptContext.DataRecord;
    recordIndex = 0;
  }
  TDataRecords* printData = ScriptContext.PrintData;
  if (printData == nullptr) return nullptr;
  if (recordIndex >= printData->Count())
    throw TException(QStringLiteral("record index (%1) >= record count (%2).")
                         .arg(recordIndex)
                         .arg(printData->Count()));
  return printData->Items[std::size_t(recordIndex)].get();
}

}  // namespace kp
