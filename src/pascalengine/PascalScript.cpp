#include "pascalengine/PascalScript.h"

#include "foundation/LogSaver.h"
#include "foundation/Result.h"
#include "foundation/UserInteraction.h"
#include "pascalengine/PascalDatabase.h"
#include "pascalengine/PascalScriptClasses.h"
#include "pascalengine/PascalScriptFunctions.h"
#include "pascalengine/PascalWindowControls.h"
#include "platform/pascal/PascalEngine.h"
#include "scripthost/ScriptTemplate.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QThread>

#include <atomic>
#include <mutex>

namespace kp {

namespace {

// Statements between two looks at the time limit and the cancel request.
constexpr qint64 kLineCheckSteps = 1000;
// Window messages of a test run are processed at most this often.
constexpr qint64 kMessagesEveryMs = 20;
// Compiled scripts kept for their next run (element content runs once per record).
constexpr int kCompiledProgramsKept = 64;

const char* const kListOfRecordsMembers[] = {
    "constructor Create;",
    "procedure Clear;",
    "function Count: integer;",
    "function Add: integer;",
    "procedure Insert(RowIndex: integer);",
    "procedure Delete(RowIndex: integer);",
    "procedure SetFieldValue(RowIndex: integer; FieldName: string; FieldValue: variant);",
    "function GetFieldValue(RowIndex: integer; FieldName: string): variant;",
};

// Units of the extra plug-ins: the window units and the database unit.
const char* const kWindowUnits[] = {"Controls", "StdCtrls", "Forms"};
const char* const kDatabaseUnit = "DB";

// The parameter names of a declaration, "(a, b: integer; var c: string)" gives "a, b, c".
QString ParameterNames(const QString& declaration) {
  const qsizetype open = declaration.indexOf(u'(');
  const qsizetype close = declaration.lastIndexOf(u')');
  if (open < 0 || close <= open) return QString();
  QStringList names;
  for (const QString& group : declaration.mid(open + 1, close - open - 1).split(u';')) {
    QString part = group.section(u':', 0, 0).trimmed();
    for (const char* mode : {"var ", "const ", "out "})
      if (part.startsWith(QLatin1String(mode), Qt::CaseInsensitive))
        part = part.mid(qsizetype(qstrlen(mode))).trimmed();
    for (const QString& name : part.split(u',', Qt::SkipEmptyParts)) names << name.trimmed();
  }
  return names.join(QStringLiteral(", "));
}

QString InsertText(const TPascalScriptFunction& f, const QString& definition) {
  const QString name = QString::fromLatin1(f.name);
  static const QStringList nameOnly{
      QStringLiteral("IsEditorMode"), QStringLiteral("ProgressIsShowing"),
      QStringLiteral("ProgressClose"), QStringLiteral("ProgressGetCaption"),
      QStringLiteral("IsTestRun")};
  static const QStringList withTypes{QStringLiteral("ShowMessage"),
                                     QStringLiteral("ShowInput"),
                                     QStringLiteral("ShowSelect"),
                                     QStringLiteral("GetPrintData"),
                                     QStringLiteral("CopyRowFromOneListToAnother"),
                                     QStringLiteral("LoadFromImportSettings"),
                                     QStringLiteral("PrintLabels"),
                                     QStringLiteral("GetPrinterNames"),
                                     QStringLiteral("PerformTask")};
  if (name == QLatin1String("GetRecordCount") || name == QLatin1String("Printers"))
    return name + QStringLiteral("();");
  if (nameOnly.contains(name)) return name + QStringLiteral(";");
  if (name == QLatin1String("MakeBarcode"))
    return name + QStringLiteral("(Data, Prefix, 'EAN-13');");
  if (name == QLatin1String("SPrintF"))
    return name + QStringLiteral("(FormatString, [Arg1, Arg2..ArgN]);");
  if (withTypes.contains(name)) return name + QString::fromLatin1(f.declaration);
  if (name == QLatin1String("HTTPRequest")) return definition;
  return name + QStringLiteral("(") + ParameterNames(QString::fromLatin1(f.declaration)) +
         QStringLiteral(");");
}

// Where nobody may be asked (the print server), the dialog and progress functions are left out:
// there is no window to show them in, so a script that calls one does not compile there.
void FillCatalogue(std::vector<std::unique_ptr<TScriptTemplate>>& list, bool addCaption,
                   bool mayAsk) {
  for (const TPascalScriptFunction& f : PascalScriptFunctions()) {
    if (!mayAsk && f.needsAPerson) continue;
    auto entry = std::make_unique<TScriptTemplate>();
    entry->Index = int(list.size());
    entry->Name = QString::fromLatin1(f.name);
    entry->Definition = QString::fromLatin1(f.isFunction ? "function " : "procedure ") +
                        entry->Name + QString::fromLatin1(f.declaration);
    entry->PointerToFunc = &f;
    if (addCaption) {
      entry->DefinitionForInsert = InsertText(f, entry->Definition);
      entry->TemplateType = sttFunc;
      entry->TemplateScope = f.scope;
    }
    list.push_back(std::move(entry));
  }
  auto listClass = std::make_unique<TScriptTemplate>();
  listClass->Index = int(list.size());
  listClass->Name = QStringLiteral("TListOfRecords");
  listClass->TemplateType = sttClass;
  QStringList members;
  for (const char* member : kListOfRecordsMembers) members << QString::fromLatin1(member);
  listClass->Definition = members.join(QStringLiteral("\r\n"));
  if (addCaption) {
    listClass->DefinitionForInsert = QStringLiteral("list: ") + listClass->Name + u';';
    listClass->Description = QStringLiteral("class ") + listClass->Name;
    listClass->TemplateScope = stsExtended;
  }
  list.push_back(std::move(listClass));
}

// The script API registered once with an interpreter engine; the bindings find the run's
// TPascalScript through the run's host data, so one engine serves every run.
struct TSharedEngine {
  TPascalEngine engine;
  TPascalScriptClasses classes;
  QString errors;
  // Compiled scripts by text, the most recently used last; guarded by compiledProgramsLock.
  std::mutex compiledProgramsLock;
  QHash<QString, std::pair<std::shared_ptr<const TPascalProgram>, quint64>> compiledPrograms;
  quint64 uses = 0;
};

TPascalScript& ScriptOf(TPascalCall& call) {
  auto* script = call.Run().HostDataAs<TPascalScript>();
  if (script == nullptr) throw TException(QStringLiteral("The script engine is not running."));
  return *script;
}

void BuildEngine(TSharedEngine& shared, bool extended, bool mayAsk) {
  QStringList errors;
  const auto check = [&errors](const QString& what, const QString& error) {
    if (!error.isEmpty()) errors << what + QStringLiteral(": ") + error;
  };
  TPascalEngine& engine = shared.engine;
  check(QStringLiteral("TInputCallbackProc"),
        engine.AddType(QStringLiteral("TInputCallbackProc"),
                       QStringLiteral("procedure(Btn: integer; Val: string);")));
  check(QStringLiteral("TSelectCallbackProc"),
        engine.AddType(QStringLiteral("TSelectCallbackProc"),
                       QStringLiteral("procedure(Btn: integer; SelectedIndex: integer);")));
  check(QStringLiteral("classes"), RegisterPascalScriptClasses(engine, shared.classes));

  std::vector<std::unique_ptr<TScriptTemplate>> catalogue;
  FillCatalogue(catalogue, false, mayAsk);
  for (const std::unique_ptr<TScriptTemplate>& entry : catalogue) {
    if (entry->TemplateType == sttVar) {
      check(entry->Name, engine.AddVariable(entry->Name, entry->TypeStr));
      continue;
    }
    if (entry->TemplateType != sttFunc) continue;
    const auto* function = static_cast<const TPascalScriptFunction*>(entry->PointerToFunc);
    check(entry->Name, engine.AddFunction(entry->Definition, [function](TPascalCall& call) {
      TPascalScript& script = ScriptOf(call);
      try {
        return CallPascalScriptFunction(*function, script, call);
      } catch (const TException& e) {
        script.NoteApiError(e.Message());
        throw;
      }
    }));
  }
  // The plug-ins for scripts of data sources, tasks and labels; the scripts of label elements
  // run for every record they draw and are refused them. Where nobody may be asked no window
  // can be shown, and the window units are refused.
  if (extended) {
    if (mayAsk) {
      check(QStringLiteral("window controls"), RegisterPascalWindowControls(engine));
      for (const char* unit : kWindowUnits) engine.AllowUnit(QString::fromLatin1(unit));
    } else {
      for (const char* unit : kWindowUnits)
        engine.RefuseUnit(QString::fromLatin1(unit),
                          QStringLiteral("no window can be shown where nobody is asked"));
    }
    check(QStringLiteral("database"), RegisterPascalDatabase(engine));
    engine.AllowUnit(QString::fromLatin1(kDatabaseUnit));
  } else {
    QStringList units;
    for (const char* unit : kWindowUnits) units << QString::fromLatin1(unit);
    units << QString::fromLatin1(kDatabaseUnit);
    for (const QString& unit : units)
      engine.RefuseUnit(unit, QStringLiteral("the scripts of label elements have no window "
                                             "controls, forms or database access"));
  }
  shared.errors = errors.join(QStringLiteral("\r\n"));
  if (!shared.errors.isEmpty())
    AddToLog(QStringLiteral("Pascal Script declarations refused: ") + shared.errors, lmtError);
}

// One engine for each set of functions: with or without the plug-ins, with or without the
// dialogs (where somebody may be asked, or nobody may: the print server); each is built at its
// first use.
template <bool extended, bool mayAsk>
TSharedEngine& BuiltEngine() {
  static TSharedEngine* const engine = [] {
    static TSharedEngine shared;
    BuildEngine(shared, extended, mayAsk);
    return &shared;
  }();
  return *engine;
}

TSharedEngine& SharedEngine(bool extended) {
  if (UserInteraction().MayAsk())
    return extended ? BuiltEngine<true, true>() : BuiltEngine<false, true>();
  return extended ? BuiltEngine<true, false>() : BuiltEngine<false, false>();
}

// The compiled program of the text, from the cache when it was compiled before; none with the
// compiler's outcome text.
std::shared_ptr<const TPascalProgram> CompiledProgram(TSharedEngine& shared, const QString& text,
                                                      QString& errorText) {
  {
    const std::lock_guard<std::mutex> lock(shared.compiledProgramsLock);
    const auto found = shared.compiledPrograms.find(text);
    if (found != shared.compiledPrograms.end()) {
      found->second = ++shared.uses;
      return found->first;
    }
  }
  const TPascalCompileResult compiled = shared.engine.Compile(text);
  if (!compiled.IsOk()) {
    errorText = compiled.OutcomeText(text);
    return nullptr;
  }
  const std::lock_guard<std::mutex> lock(shared.compiledProgramsLock);
  if (shared.compiledPrograms.size() >= kCompiledProgramsKept) {
    auto oldest = shared.compiledPrograms.begin();
    for (auto it = shared.compiledPrograms.begin(); it != shared.compiledPrograms.end(); ++it)
      if (it->second < oldest->second) oldest = it;
    shared.compiledPrograms.erase(oldest);
  }
  shared.compiledPrograms.insert(text, {compiled.program, ++shared.uses});
  return compiled.program;
}

// What a catalogue variable receives when the run starts (by its script type).
TPascalValue CatalogueVariableValue(const TScriptTemplate& entry) {
  const QString type = entry.TypeStr.toLower();
  if (type == QLatin1String("boolean")) return *static_cast<const bool*>(entry.PointerToFunc);
  if (type == QLatin1String("integer")) return *static_cast<const int*>(entry.PointerToFunc);
  if (type == QLatin1String("double")) return *static_cast<const double*>(entry.PointerToFunc);
  return *static_cast<const QString*>(entry.PointerToFunc);
}

}  // namespace

struct TPascalScript::TLiveRun {
  TPascalRun* run = nullptr;  // the run going on, none before and after it
};

TPascalScript::TPascalScript(bool addExtraPlugins)
    : addExtraPlugins_(addExtraPlugins), live_(std::make_shared<TLiveRun>()) {}

TPascalScript::~TPascalScript() { live_->run = nullptr; }

TScriptEngineFactory TPascalScript::Factory() {
  return [](bool extended) { return std::make_unique<TPascalScript>(extended); };
}

QString TPascalScript::RegistrationErrors() {
  QString errors = SharedEngine(false).errors;
  if (errors.isEmpty()) errors = SharedEngine(true).errors;
  return errors;
}

void TPascalScript::AddAllFunctions(bool addCaption) {
  if (!ScriptTemplateList.empty()) return;
  FillCatalogue(ScriptTemplateList, addCaption, UserInteraction().MayAsk());
}

const TPascalScriptClasses& TPascalScript::Classes() const {
  return SharedEngine(addExtraPlugins_).classes;
}

std::function<void(const std::vector<TPascalValue>&)> TPascalScript::Callback(
    const TPascalValue& routine) {
  if (routine.Kind() != TPascalValueKind::Routine || routine.RawRoutine() == nullptr) return {};
  const std::shared_ptr<TLiveRun> live = live_;
  return [live, routine](const std::vector<TPascalValue>& args) {
    if (live->run == nullptr) {
      AddToLog(QStringLiteral("A script dialog closed after its script had ended; its OnClose "
                              "routine is not called."),
               lmtWarn);
      return;
    }
    const TPascalRunResult result = live->run->Call(routine, args);
    if (!result.IsOk())
      AddToLog(QStringLiteral("The script's OnClose routine failed: ") + result.OutcomeText(),
               lmtError);
  };
}

bool TPascalScript::ScriptExec(const QString& text, QString& errorText) {
  AddAllFunctions(false);
  TSharedEngine& shared = SharedEngine(addExtraPlugins_);
  const std::shared_ptr<const TPascalProgram> program = CompiledProgram(shared, text, errorText);
  if (!program) return false;

  TPascalRun run(program);
  run.SetHostData(this);
  for (const std::unique_ptr<TScriptTemplate>& entry : ScriptTemplateList) {
    if (entry->TemplateType != sttVar || entry->PointerToFunc == nullptr) continue;
    const QString type = entry->TypeStr.toLower();
    if (type == QLatin1String("boolean") || type == QLatin1String("integer") ||
        type == QLatin1String("double") || type == QLatin1String("string"))
      run.SetGlobal(entry->Name, CatalogueVariableValue(*entry));
  }

  // The line handler, in every run: the time limit (and the program's end); window messages
  // and the user's cancel request in test runs only.
  std::atomic<bool> cancel{false};
  {
    QElapsedTimer sinceMessages;
    sinceMessages.start();
    run.SetCancelFlag(&cancel);
    run.SetPollHook(
        [this, &run, &cancel, sinceMessages]() mutable {
          if (TimeLimitExceeded()) run.Stop(TimeLimitText());
          if (!IsTestMode) return;
          if (sinceMessages.elapsed() >= kMessagesEveryMs) {
            sinceMessages.restart();
            const QCoreApplication* application = QCoreApplication::instance();
            if (application && QThread::currentThread() == application->thread())
              QCoreApplication::processEvents();
          }
          if (CancelRequested()) cancel = true;
        },
        kLineCheckSteps);
  }

  apiError_.clear();
  live_->run = &run;
  const TPascalRunResult result = run.Execute();
  live_->run = nullptr;
  switch (result.status) {
    case TPascalRunStatus::Ok:
      return true;
    case TPascalRunStatus::Cancelled:
      ExitCode = kOperationCanceledByUser;
      return true;
    case TPascalRunStatus::Error:
      // An operation's own error text stands alone, as the operation words it.
      errorText = !apiError_.isEmpty() && result.message == apiError_ ? result.message
                                                                      : result.OutcomeText();
      return false;
    default:
      errorText = result.OutcomeText();
      return false;
  }
}

}  // namespace kp
