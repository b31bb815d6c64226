/*
 * Collects what a script emits into the texts of its run state and turns its error reports into
 * marks on the calling element or the print job. Plain output goes to WriteResult and, in a test
 * run, also to LogResult, where it mixes with the log lines in the order the script produced them.
 * The caller in ScriptContext decides where an error lands and how the program log names the
 * source.
 */
#include "scripthost/ScriptOutputFunctions.h"

#include "foundation/LogSaver.h"
#include "model/data/DataRec.h"
#include "model/settings/Task.h"
#include "printdata/ImportDataSource.h"
#include "render/VisualLabel.h"
#include "render/VisualLabelElement.h"
#include "scripthost/ScriptValues.h"
#include "template/LabelElement.h"
#include "template/LabelTemplate.h"

#include <QDateTime>

#include <utility>

namespace kp {

namespace {

const QString kLineBreak = QStringLiteral("\r\n");

// Breaks go only between lines. An empty line added to an empty target leaves it empty, so "" and
// then "a" gives just "a".
void AppendLine(QString& target, const QString& line) {
  if (target.isEmpty())
    target = line;
  else
    target += kLineBreak + line;
}

// The kind and name of the caller as the program log names them.
std::pair<QString, QString> CallerForLog(const TScriptCaller& caller) {
  // The order matters: an element names the entry even if the caller also carries a label, data
  // source or task.
  if (caller.Element) {
    const TLabelElement* source = caller.Element->Source();
    return {QStringLiteral("LabelElement"), source ? QString::number(source->ID()) : QString()};
  }
  if (caller.VisualLabel || caller.Label) {
    const TLabelTemplate* label =
        caller.Label ? caller.Label : static_cast<const TLabelTemplate*>(caller.VisualLabel);
    return {QStringLiteral("Label"), label->Name()};
  }
  if (caller.DataSource) return {QStringLiteral("DataSource"), caller.DataSource->Name};
  if (caller.Task) return {QStringLiteral("Task"), caller.Task->Name()};
  return {QStringLiteral("-"), QStringLiteral("-")};
}

}  // namespace

// ---- Output, log and outcome -------------------------------------------------------------

void TScriptOutputFunctions::FuncWrite(const QVariant& v) {
  const QString text = ScriptValueText(v);
  // No break is added here, and FuncWriteLn puts its break before the text. WriteLn("a") followed
  // by Write("b") therefore gives "ab" on one line.
  WriteResult += text;
  if (IsTestMode) LogResult += text;
}

void TScriptOutputFunctions::FuncWriteLn(const QVariant& v) {
  const QString text = ScriptValueText(v);
  AppendLine(WriteResult, text);
  if (IsTestMode) AppendLine(LogResult, text);
}

void TScriptOutputFunctions::FuncLog(const QVariant& v) {
  const QString text = ScriptValueText(v);
  AppendLine(LogResult,
             QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")) +
                 QStringLiteral("  ") + text);
  const auto [kind, name] = CallerForLog(ScriptContext.Caller);
  AddToLog(QStringLiteral("Script Log (ObjectType=") + kind + QStringLiteral("::Name=") + name +
               QStringLiteral("): ") + text,
           lmtInfo);
}

void TScriptOutputFunctions::FuncSetError(const QVariant& text) {
  const QString error = ScriptValueText(text);
  // An empty text is ignored, so a script cannot clear an earlier error with it.
  if (error.isEmpty()) return;
  if (TVisualLabelElement* element = ScriptContext.Caller.Element) {
    element->ErrorsInfo = error;
    return;
  }
  // Reached only without a calling element. Outside a print job the error is then dropped, and
  // ExitCode stays as it was.
  if (ScriptContext.PrintPages) {
    ScriptContext.PrintJobResult.ErrS = error;
    ExitCode = QStringLiteral("<SetError>") + error;
  }
}

void TScriptOutputFunctions::FuncSetExitCode(const QString& execResult) { ExitCode = execResult; }

bool TScriptOutputFunctions::FuncIsTestRun() const { return IsTestMode; }

bool TScriptOutputFunctions::FuncIsEditorMode() const {
  const TVisualLabelElement* element = ScriptContext.Caller.Element;
  // Without an element, or with one that has no label, the answer is false.
  const TVisualLabel* label = element ? element->VisualLabel() : nullptr;
  return label && label->EditMode;
}

void TScriptOutputFunctions::FuncSetWordWrappingCharacters(const QVariant& text) {
  if (TVisualLabelElement* element = ScriptContext.Caller.Element)
    element->SetWrapCharacters(ScriptValueText(text));
}

}  // namespace kp
