/*
 * Puts the host-facing engine on top of one library object: registrations pass through to it, and
 * Compile lends it to a compiler that lives for that call only. What is registered stays for later
 * compiles, so it must be in place before the first script that uses it. A failed result can be
 * written out as a text of messages and script.
 */
#include "platform/pascal/PascalEngine.h"

#include "platform/pascal/PascalCompiler.h"
#include "platform/pascal/PascalLibrary.h"
#include "platform/pascal/PascalType.h"

namespace kp {

QString TPascalCompileResult::OutcomeText(const QString& source) const {
  const QString lineBreak = QStringLiteral("\r\n");
  QString text;
  for (const TPascalMessage& m : messages)
    text += QStringLiteral("Compiler: ") + m.ToString() + lineBreak;
  text += QString(18, QLatin1Char('-')) + lineBreak;
  const qsizetype n = source.size();
  qsizetype start = 0;
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = source[i];
    if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
      text += source.mid(start, i - start) + lineBreak;
      // Skips the LF of a CR LF pair, which would otherwise add an empty line: in "a\r\nb" the CR
      // at 1 ends "a" and start becomes 3.
      if (c == QLatin1Char('\r') && i + 1 < n && source[i + 1] == QLatin1Char('\n')) ++i;
      start = i + 1;
    }
  }
  // Adds a last line that has no line break; a source that is empty or ends in a break has start
  // equal to n and gets no extra line.
  if (start < n) text += source.mid(start) + lineBreak;
  return text;
}

// The library object belongs to this engine, so registrations go into it and not into the system
// library it is built from.
TPascalEngine::TPascalEngine()
    : library_(std::make_shared<TPascalLibrary>(PascalSystemLibrary())) {}

TPascalEngine::~TPascalEngine() = default;

QString TPascalEngine::AddFunction(const QString& declaration, TPascalNativeFunction function) {
  return library_->AddFunction(declaration, std::move(function));
}

QString TPascalEngine::AddType(const QString& name, const QString& declaration) {
  return library_->AddType(name, declaration);
}

TPascalClass* TPascalEngine::AddClass(const QString& name, const QString& parentName,
                                      QString* error) {
  return library_->AddClass(name, parentName, error);
}

QString TPascalEngine::AddVariable(const QString& name, const QString& typeName) {
  return library_->AddVariable(name, typeName);
}

const TPascalClass* TPascalEngine::FindClass(const QString& name) const {
  return library_->FindClass(name);
}

QString TPascalEngine::AddIntegerConstant(const QString& name, qint64 value) {
  // An empty name is turned down here, before the library is touched.
  if (name.isEmpty()) return QStringLiteral("A constant needs a name.");
  library_->AddConstant(name, TPascalBuiltinTypes::Integer(), TPascalValue(value));
  return QString();
}

void TPascalEngine::AllowUnit(const QString& unitName) { library_->AllowUnit(unitName); }

void TPascalEngine::RefuseUnit(const QString& unitName, const QString& reason) {
  library_->RefuseUnit(unitName, reason);
}

TPascalCompileResult TPascalEngine::Compile(const QString& source) const {
  TPascalCompileResult result;
  TPascalCompiler compiler(library_, source);
  result.program = compiler.Compile(result.messages);
  return result;
}

}  // namespace kp
