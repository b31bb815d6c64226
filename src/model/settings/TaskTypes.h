// The kinds of task (run a script, batch printing, open the data entry form) and the catalogue
// that holds them; a task's kind is one of the catalogue's entries, compared by identity.
#pragma once

#include <QString>

#include <memory>
#include <vector>

namespace kp {

class TTaskType {
 public:
  explicit TTaskType(QString caption) : Caption(std::move(caption)) {}
  QString Caption;  // translated name shown in lists
};

class TAllTaskTypes {
 public:
  TAllTaskTypes() = default;
  virtual ~TAllTaskTypes() = default;
  TAllTaskTypes(const TAllTaskTypes&) = delete;
  TAllTaskTypes& operator=(const TAllTaskTypes&) = delete;

  std::vector<std::unique_ptr<TTaskType>> Items;
  const TTaskType* ttScript = nullptr;
  const TTaskType* ttBatchPrint = nullptr;
  const TTaskType* ttForm = nullptr;
};

// The program's catalogue: script, batch printing and form, in this order.
class TAllTaskTypesMain : public TAllTaskTypes {
 public:
  TAllTaskTypesMain();
};

// The catalogue of the model context (ModelContext.h); none outside a run.
TAllTaskTypesMain* AllTaskTypesMain();

}  // namespace kp
