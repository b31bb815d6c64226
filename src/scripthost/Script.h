// The engine-neutral script host: TScript runs a Pascal Script or JavaScript text against a
// script context (the object whose script it is, the record, the print data, the pages and the
// result of a print job), keeps the run's output, log and exit code, resolves property paths
// and holds the bodies of every script API function, which the engines bind under their names.
#pragma once

#include "foundation/ContentType.h"
#include "print/job/PrintResult.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace kp {

class TDataRec;
class TDataRecords;
class TGlobalData;
class TImportContext;
class TImportDataSource;
class TLabelTemplate;
class TListOfRecords;
class TPrintPage;
class TScriptTemplate;
class TTask;
class TVisualLabel;
class TVisualLabelElement;

// The object whose script runs; at most one pointer is set (a TVisualLabel is also its
// TLabelTemplate: Label then points to it as well).
struct TScriptCaller {
  TVisualLabelElement* Element = nullptr;
  TVisualLabel* VisualLabel = nullptr;
  TLabelTemplate* Label = nullptr;
  TImportDataSource* DataSource = nullptr;
  TTask* Task = nullptr;
  bool IsNone() const { return !Element && !Label && !DataSource && !Task; }
};

// What a run works on; it owns none of the objects it names.
struct TScriptContext {
  TScriptCaller Caller;
  TDataRec* DataRecord = nullptr;
  TDataRecords* PrintData = nullptr;
  const std::vector<std::unique_ptr<TPrintPage>>* PrintPages = nullptr;
  TPrintJobResult PrintJobResult;  // a copy

  static TScriptContext New() { return {}; }
  void Clear() { *this = TScriptContext(); }
  TScriptContext SetCaller(TVisualLabelElement* element) const;
  TScriptContext SetCaller(TVisualLabel* label) const;
  TScriptContext SetCaller(TLabelTemplate* label) const;
  TScriptContext SetCaller(TImportDataSource* dataSource) const;
  TScriptContext SetCaller(TTask* task) const;
  TScriptContext SetDataRecord(TDataRec* record) const;
  TScriptContext SetPrintData(TDataRecords* printData) const;
  TScriptContext SetPrintPages(const std::vector<std::unique_ptr<TPrintPage>>* pages) const;
  TScriptContext SetPrintJobResult(const TPrintJobResult& result) const;
};

// One step of a property path: "labels[2]" is key "labels", index 2.
struct TPathSegment {
  QString Key;
  int Index = -1;
};

// The arguments of one HTTP request of a script.
struct THTTPRequestArgs {
  QString URI;
  QString RequestType;          // "post" (any case) posts; anything else gets
  QStringList RequestDataList;  // form fields, or a JSON body's first line
  QStringList CustomHeaders_Names;
  QStringList CustomHeaders_Values;
  QString AcceptString;
  QString Encoding;   // empty: "utf-8"
  QString UserAgent;  // empty: the network settings' user agent
  bool HandleRedirects = true;
  int RedirectMaximum = 5;
  int ConnectTimeout = 0;  // ms; 0: the client's default
  int ReadTimeout = 0;     // ms
  bool IsBasicAuth = false;
  QString BasicAuth_Name;
  QString BasicAuth_Pass;
  QString requestContentType;
};

class TScript {
 public:
  TScript();
  virtual ~TScript();
  TScript(const TScript&) = delete;
  TScript& operator=(const TScript&) = delete;

  // ---- The host (Script.cpp) -------------------------------------------------------------

  // Runs the script with the engine of the type (nothing for other types); the outcome is
  // empty for success, "OperationCanceledByUser", "<SetError>..." or an error text.
  static QString Evaluate(TContentType scriptType, const QString& script, bool useScriptFromAFile,
                          const QString& scriptLocation, QString& aWriteResult, QString& aLogResult,
                          bool aIsTestMode, const TScriptContext& aScriptContext);

  // The engines: Pascal makes a new object per run (extended: with the plug-ins for callers
  // that are no label element), JavaScript hands out the program's one object. Set by the
  // engines' libraries at start-up; none means the type cannot run.
  using TEngineFactory = std::function<std::unique_ptr<TScript>(bool extended)>;
  static void SetPascalEngineFactory(TEngineFactory factory);
  // The engine lives elsewhere; the host borrows it for each run.
  using TEngineProvider = std::function<TScript*()>;
  static void SetJavaScriptEngineProvider(TEngineProvider provider);

  // The print server's build of the script API: no dialog or progress functions (a script that
  // calls one fails as for any unknown name), Sleep without window messages, PerformTask that
  // does nothing. Set by the program's start-up before the engines are made and scripts run.
  static void SetPrintServerBuild(bool printServer);
  static bool PrintServerBuild();

  // The program-wide script log, under the program-wide critical section.
  static void AddToScriptLog(const QString& text);
  static void ClearScriptLog();
  static QString GetScriptLog();

  // Time limit of a run: element content stops after the setting's seconds (60 by default),
  // tasks and test runs have none. Engines call TimeLimitExceeded() in their interrupt checks
  // and end the run with TimeLimitText().
  bool TimeLimitExceeded() const;
  QString TimeLimitText() const;
  // Whether the user asked to cancel (test runs only: Shift+F5 or a progress window's Cancel).
  bool CancelRequested() const;

  QVariant GetProperty(const QString& propertyPath);
  void SetProperty(const QString& propertyPath, const QVariant& propertyVal, bool isTestMode);
  static std::vector<TPathSegment> ParsePropertyPath(const QString& path);
  QVariant ResolveProperty(const std::vector<TPathSegment>& segments, const QVariant& newValue,
                           const QString& propertyPath);
  // The record a record index names (-1: the context's record, else print-data record 0);
  // none without print data; raises "record index (%d) >= record count (%d).".
  TDataRec* GetDataRecordFromScriptContext(int recordIndex);

  // ---- The script API (ScriptApi*.cpp); each raises TException with its error text ---------

  // The program's global data and import context that scripts and tasks reach; set by the
  // program's core objects before scripts run, taken out (none) before they are freed.
  static void SetGlobalData(TGlobalData* globalData);
  static TGlobalData* GlobalData();
  static void SetProgramImportContext(TImportContext* importContext);
  static TImportContext* ProgramImportContext();

  // Print data and data records.
  QVariant FuncGetFieldValue(const QString& fieldName);
  QVariant FuncGetFieldValueEx(const QString& fieldName, int recordIndex);
  void FuncSetFieldValue(const QString& fieldName, const QVariant& fieldValue);
  void FuncSetFieldValueEx(const QString& fieldName, const QVariant& fieldValue, int recordIndex);
  int FuncGetFieldCount(int recordIndex);
  QString FuncGetFieldName(int fieldIndex, int recordIndex);
  int FuncGetFieldIndex(const QString& fieldName, int recordIndex);
  int FuncGetRecordCount();
  void FuncInsertRecord(int recordIndex);
  void FuncDeleteRecord(int recordIndex);
  void FuncClearRecords();
  void FuncSwapRecords(int recordIndex1, int recordIndex2);
  void FuncDuplicateRecord(int recordIndex);
  void FuncImportRecords(const QString& importSettingsLocation);
  // A new list that shows the print data itself; the caller owns the list, not the records.
  std::unique_ptr<TListOfRecords> FuncGetPrintData();
  void FuncSetPrintData(const TListOfRecords* listOfRecords);
  void FuncCopyRowFromOneListToAnother(const TListOfRecords* source, int sourceRowIndex,
                                       TListOfRecords* target, int targetRowIndex);
  void FuncLoadFromImportSettings(TListOfRecords* listOfRecords,
                                  const QString& importSettingsLocation);
  // Both import functions: into the list, or (none) into the print data.
  void ImportUsingImportSettings(TListOfRecords* listOfRecords,
                                 const QString& importSettingsLocation);

  // Labels of the print job and counters.
  QVariant FuncGetLabelFieldValue(const QString& counterName, int labelIndex);
  void FuncSetLabelFieldValue(const QString& counterName, const QVariant& counterValue,
                              int labelIndex);
  int FuncCounter(int base, int startNumber, int incrementBy, int repeatTimes, int resetAfter);

  // Properties and global data.
  QVariant FuncGetProperty(const QString& propertyName);
  void FuncSetProperty(const QString& propertyName, const QVariant& propertyVal);
  QVariant FuncGetGlobalFieldValue(const QString& fieldName, const QString& scope);
  void FuncSetGlobalFieldValue(const QString& fieldName, const QVariant& fieldValue,
                               const QString& scope);

  // Output, log and outcome.
  void FuncWrite(const QVariant& v);
  void FuncWriteLn(const QVariant& v);
  void FuncLog(const QVariant& v);
  void FuncSetError(const QVariant& text);
  void FuncSetExitCode(const QString& execResult);
  bool FuncIsTestRun() const;
  bool FuncIsEditorMode() const;
  void FuncSetWordWrappingCharacters(const QVariant& text);

  // Text, numbers and barcodes.
  QString FuncFormat(const QVariant& arg, const QString& formatStr, const QString& options);
  // The values formatted by our own formatter: a format text can never reach beyond them.
  QString FuncSPrintF(const QString& formatStr, const QVariantList& args);
  QString FuncMakeBarcode(const QVariant& arg, const QString& prefix, const QString& barcodeType);
  QString FuncNumberToX(qint64 arg1, int arg2);
  qint64 FuncXToNumber(const QString& arg1, int arg2);
  QString FuncMD5(const QString& arg1);
  int FuncRandom(int range);
  QString FuncUnicodeChar(int arg);
  double FuncFrac(double arg);
  QVariant FuncStringReplace(const QString& sourceString, const QString& oldPattern,
                             const QString& newPattern, bool isRegularExpression);
  bool FuncIsVarEmptyOrNull(const QVariant& val) const;

  // GS1 element strings.
  QString FuncGetGS1ParsedData(const QString& gs1String, const QString& ai);
  QString FuncGetGS1HumanReadableInterpretation(const QString& gs1String,
                                                const QString& aiDelimiter);
  QString FuncParseGS1(const QString& gs1String);
  QString FuncGetGS1ParsedDataByAI(const QString& ai);
  QString FuncGetGS1ParsedDataByIndex(int elementIndex);

  // Files, printers, labels, tasks and the network.
  QString FuncLoadTextFromFile(const QString& path, const QString& encoding);
  void FuncSaveTextToFile(const QString& text, const QString& path, const QString& encoding);
  QString FuncPrinters();
  void FuncGetPrinterNames(QStringList& printerNames);
  QString FuncLabelTemplates(const QString& folder);
  void FuncPrintLabels(const TListOfRecords* listOfRecords, const QString& templateLocation,
                       const QString& printerName, const QString& printToFilePath, bool enableUI,
                       bool showSettingsBeforePrint, bool showModal);
  void FuncPerformTask(const QString& taskLocation);
  QString FuncHTTPRequest(const THTTPRequestArgs& args, int& responseCode);
  void FuncSleep(int delayMs);

  // Dialogs and the progress window. OnClose callbacks make a dialog modeless (answer 0).
  using TInputCallback = std::function<void(int answer, const QString& value)>;
  using TSelectCallback = std::function<void(int answer, int selectedIndex)>;
  int FuncShowMessage(const QString& caption, const QString& msg, int btns, int time, int defBtn,
                      int icon);
  int FuncShowInput(QString& val, const QString& caption, const QString& msg, bool isPassword,
                    bool gs1Mode, bool dontTrim, TInputCallback onClose = {});
  int FuncShowSelect(int& selectedIndex, const QString& caption, const QString& msg,
                     const QStringList& items, TSelectCallback onClose = {});
  QString FuncShowEntryForm(const QString& caption, const QString& html, int width, int height);
  void FuncProgressShow(const QString& title, const QString& caption, bool showCancelButton);
  bool FuncProgressIsShowing();
  void FuncProgressClose();
  void FuncProgressSetCaption(const QString& caption);
  QString FuncProgressGetCaption();
  void FuncProgressSetMaxAndMinPosition(int max, int min);
  void FuncProgressSetPosition(int position);

  // ---- Per-run state ------------------------------------------------------------------------

  QString WriteResult;
  QString LogResult;
  QString ExitCode;
  bool IsTestMode = false;
  quintptr frmProcessState = 0;  // the progress window the script opened; 0 for none
  TScriptContext ScriptContext;
  std::vector<std::unique_ptr<TScriptTemplate>> ScriptTemplateList;
  qint64 TimeLimitMs = 0;   // 0: none
  qint64 RunStartedMs = 0;  // the run's start, ms since the epoch

 protected:
  // The engine's run of the text (marker removed, not empty): false with the error text.
  virtual bool ScriptExec(const QString& text, QString& errorText) = 0;

 private:
  // The run protocol shared by both engines.
  QString Run(const QString& script, bool useScriptFromAFile, const QString& scriptLocation,
              QString& aWriteResult, QString& aLogResult, bool aIsTestMode,
              const TScriptContext& aScriptContext);
};

}  // namespace kp
