/*
 * Finds a compiled script's globals and top-level routines by name. Names are lowered before the
 * hash lookup, so case does not matter, and an unknown name gives a null pointer.
 */
#include "platform/pascal/PascalProgram.h"

#include "platform/pascal/PascalLibrary.h"
#include "platform/pascal/PascalNode.h"

namespace kp {

// Defined here because destroying the unique_ptr body needs the complete TPascalStmt.
TPascalRoutine::~TPascalRoutine() = default;

TPascalProgram::TPascalProgram() = default;

TPascalProgram::~TPascalProgram() = default;

const TPascalGlobal* TPascalProgram::FindGlobal(const QString& name) const {
  const auto it = globalByName.constFind(name.toLower());
  return it == globalByName.constEnd() ? nullptr : &globals[static_cast<size_t>(it.value())];
}

const TPascalRoutine* TPascalProgram::FindRoutine(const QString& name) const {
  return routineByName.value(name.toLower(), nullptr);
}

}  // namespace kp
