/*
 * Runs a data source's script through the registered script host, which receives the print data to
 * fill and the source as the caller. Load only passes on the context's print data;
 * LoadScriptDataSource checks, prepares and runs.
 */
#include "printdata/ScriptSourceLoader.h"

#include "foundation/ContentType.h"
#include "foundation/LangConst.h"
#include "foundation/LangFormat.h"
#include "foundation/UserInteraction.h"
#include "printdata/ImportContext.h"
#include "printdata/ImportDataSource.h"
#include "scripting/content/ScriptHost.h"

#include <QFileInfo>

namespace kp {

QString TScriptSourceLoader::Load(TImportContext& context, TImportDataSource& source) const {
  return LoadScriptDataSource(*context.PrintData, &source);
}

QString LoadScriptDataSource(TDataRecords& printData, TImportDataSource* source) {
  // No source means nothing to load, which is not an error.
  if (!source) return {};
  if (source->UseExternalScript) {
    const QString location = source->ScriptLocation.trimmed();
    if (!QFileInfo(location).isFile())
      return FormatLangText(GetLangConst(QStringLiteral("cMsg514")), {location});
  }
  // Clears an earlier cancel request, so that it is not still set when this script starts.
  ClearProgressCancel();
  IContentScriptHost* host = ContentScriptHost();
  if (!host) return QStringLiteral("No script host is registered to run the data source's script.");
  TPrintDataScriptRun run;
  run.Type = GetContentTypeOfText(source->Script);
  run.Script = source->Script;
  run.UseScriptFromAFile = source->UseExternalScript;
  run.ScriptLocation = source->ScriptLocation.trimmed();
  run.Caller = source;
  run.PrintData = &printData;
  return host->EvaluateForPrintData(run).ErrorText;
}

}  // namespace kp
