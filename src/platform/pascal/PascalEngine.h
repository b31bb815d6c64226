// The Pascal Script engine as a host uses it: register host functions, types, classes,
// variables and allowed units, then compile scripts once and run them (see TPascalRun).
#pragma once

#include "platform/pascal/PascalCall.h"
#include "platform/pascal/PascalClass.h"
#include "platform/pascal/PascalError.h"
#include "platform/pascal/PascalRun.h"
#include "platform/pascal/PascalValue.h"

#include <QString>

#include <memory>
#include <vector>

namespace kp {

class TPascalLibrary;
class TPascalProgram;

struct TPascalCompileResult {
  std::shared_ptr<const TPascalProgram> program;  // none when compiling failed
  std::vector<TPascalMessage> messages;
  bool IsOk() const { return program != nullptr; }
  // The outcome of a failed compile: a line "Compiler: " + message for every message, a line
  // of eighteen hyphens, then the lines of the script, each line ended by CR LF.
  QString OutcomeText(const QString& source) const;
};

class TPascalEngine {
 public:
  // The run-time library and the classes unit are always there.
  TPascalEngine();
  ~TPascalEngine();

  // Registration is done before compiling; each returns an error text (empty on success).
  // "function GetFieldValue(FieldName: string): variant;" bound to a host function; a
  // registered name hides a run-time library routine of the same name.
  QString AddFunction(const QString& declaration, TPascalNativeFunction function);
  // A named type from its declaration: "procedure(Btn: integer; Val: string)", "(a, b)", ...
  QString AddType(const QString& name, const QString& declaration);
  // A host class below `parentName` (empty: TObject); members are added on the result.
  TPascalClass* AddClass(const QString& name, const QString& parentName = QString(),
                         QString* error = nullptr);
  // A registered class by name (the run-time library's included); none when unknown.
  const TPascalClass* FindClass(const QString& name) const;
  // A named integer constant ("mrOk = 1").
  QString AddIntegerConstant(const QString& name, qint64 value);
  // A global the script can use, set and read per run through TPascalRun.
  QString AddVariable(const QString& name, const QString& typeName);
  // Unit names a "uses" clause may name besides System, SysUtils, Classes, DateUtils, Math,
  // StrUtils and Variants.
  void AllowUnit(const QString& unitName);
  // A unit the host knows but does not offer: naming it fails to compile with
  // "Unit 'Name' is not available: " and the reason (instead of "Unknown unit").
  void RefuseUnit(const QString& unitName, const QString& reason);

  // Compiling only reads the registrations, so several threads may compile at once.
  TPascalCompileResult Compile(const QString& source) const;

 private:
  std::shared_ptr<TPascalLibrary> library_;
};

}  // namespace kp
