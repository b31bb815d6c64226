// The script designer's entry points.
#include "gui/script/ScriptEditors.h"

#include "foundation/ContentType.h"
#include "gui/importsettings/ImportSettingsContext.h"
#include "gui/script/ScriptDesigner.h"
#include "gui/script/ScriptKeyWatch.h"
#include "gui/script/ScriptWidgetControl.h"
#include "gui/shell/ShellContext.h"

namespace kp {

void OpenScriptDesigner() {
  TScriptDesigner::Execute(SetContentTypeMarker(QString(), ctJavaScript, true), {}, {}, nullptr,
                           false, QString(), nullptr);
}

namespace {

// A data source's script, its after-import script, and the label's scripts (which come without
// their object): Apply and OK hand the text back.
bool EditScriptInDesigner(TScriptEdit& script, QWidget*) {
  // A script without a marker is the data source's Pascal Script.
  QString text = script.Script;
  const TContentType type = GetContentTypeOfText(text);
  if (type != ctJavaScript && type != ctPascal && type != ctTextWithFormulas)
    text = SetContentTypeMarker(text, ctPascal, true);
  TScriptDesignerObject object;
  object.Caller.DataSource = script.DataSource;
  bool applied = false;
  const auto takeBack = [&script, &applied](const QString& edited, bool useExternal,
                                            const QString& location) {
    script.Script = edited;
    if (script.ExternalAllowed) {
      script.UseExternalScript = useExternal;
      script.ScriptLocation = location;
    }
    applied = true;
  };
  const bool ok = TScriptDesigner::Execute(text, takeBack, object, nullptr,
                                           script.ExternalAllowed && script.UseExternalScript,
                                           script.ScriptLocation, script.DataSource);
  return ok || applied;
}

}  // namespace

void InstallScriptEditors() {
  TScriptKeyWatch::Install();
  TScriptWidgetControl::Install();

  TImportSettingsContext import = ImportSettingsContext();
  import.EditScript = EditScriptInDesigner;
  InstallImportSettingsContext(import);

  TShellContext shell = ShellContext();
  shell.OpenScriptDesigner = OpenScriptDesigner;
  InstallShellContext(shell);
}

}  // namespace kp
