// The script host's seams that the program fills in: the two engines, the program's global data
// and import context that scripts and tasks reach, and the data entry form that only the window
// layer can show. The program's context installs them (a test's helper the ones it needs);
// TScript::Evaluate, the script API and the task runner read them.
#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace kp {

class TGlobalData;
class TImportContext;
class TScript;

// Pascal makes a new engine per run (extended: with the plug-ins for callers that are no label
// element).
using TScriptEngineFactory = std::function<std::unique_ptr<TScript>(bool extended)>;
// The JavaScript engine lives elsewhere; the host borrows an object of it for each run.
using TScriptEngineProvider = std::function<TScript*()>;
// Shows the data entry form (caption, HTML, size in pixels) and returns its result text.
using TScriptEntryFormHook =
    std::function<QString(const QString& caption, const QString& html, int width, int height)>;

// Each may be empty: a script type without its engine cannot run, scripts without global data
// read nothing and write nowhere, tasks without the import context get empty print data, and
// showEntryForm without the hook shows nothing and returns an empty text.
struct TScriptHostContext {
  TScriptEngineFactory PascalEngineFactory;
  TScriptEngineProvider JavaScriptEngineProvider;
  TGlobalData* GlobalData = nullptr;               // not owned
  TImportContext* ProgramImportContext = nullptr;  // not owned
  TScriptEntryFormHook EntryFormHook;
};

// Installed before other threads start and not replaced while they run (the program at
// start-up and exit, a test in its set-up and tear-down), so it is read without a lock.
const TScriptHostContext& ScriptHostContext();
void InstallScriptHostContext(const TScriptHostContext& context);

TGlobalData* ScriptGlobalData();
TImportContext* ScriptProgramImportContext();
const TScriptEntryFormHook& ScriptEntryFormHook();

}  // namespace kp
