// A compiled script: its routines as trees of resolved nodes, the layout of its globals and
// the types it declared. Immutable after compiling, so several runs (and threads) share it.
#pragma once

#include "platform/pascal/PascalError.h"
#include "platform/pascal/PascalType.h"

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

namespace kp {

class TPascalLibrary;
class TPascalStmt;

struct TPascalSlotInit {
  int slot = 0;
  const TPascalType* type = nullptr;
};

struct TPascalRoutine {
  QString name;
  TPascalPos pos;
  TPascalSignature signature;
  int level = 1;  // lexical level; top-level routines are 1
  int frameSize = 0;
  int resultSlot = -1;
  std::vector<int> paramSlots;
  std::vector<TPascalSlotInit> locals;  // slots (result included) that start with a typed value
  std::unique_ptr<TPascalStmt> body;
  bool defined = false;  // false while only declared forward
  ~TPascalRoutine();
};

struct TPascalGlobal {
  QString name;
  int slot = 0;
  const TPascalType* type = nullptr;
  bool hasInitial = false;
  TPascalValue initial;
};

class TPascalProgram {
 public:
  TPascalProgram();
  ~TPascalProgram();
  TPascalProgram(const TPascalProgram&) = delete;
  TPascalProgram& operator=(const TPascalProgram&) = delete;

  std::shared_ptr<const TPascalLibrary> library;
  std::vector<std::unique_ptr<TPascalType>> types;
  std::vector<std::unique_ptr<TPascalRoutine>> routines;
  std::vector<TPascalGlobal> globals;  // script variables, typed constants and host variables
  QHash<QString, int> globalByName;    // lower-case name to index in `globals`
  QHash<QString, const TPascalRoutine*> routineByName;  // top-level routines
  int globalCount = 0;
  int maxLevel = 0;
  std::unique_ptr<TPascalStmt> main;

  const TPascalGlobal* FindGlobal(const QString& name) const;
  const TPascalRoutine* FindRoutine(const QString& name) const;
};

}  // namespace kp
