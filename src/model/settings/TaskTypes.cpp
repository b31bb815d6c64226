#include "model/settings/TaskTypes.h"

#include "foundation/LangConst.h"

#include <atomic>

namespace kp {

namespace {

std::unique_ptr<TAllTaskTypesMain> globalTaskTypesOwner;
std::atomic<TAllTaskTypesMain*> globalTaskTypes{nullptr};

}  // namespace

TAllTaskTypesMain::TAllTaskTypesMain() {
  const auto add = [this](const char* captionKey) {
    Items.push_back(std::make_unique<TTaskType>(GetLangConst(QString::fromLatin1(captionKey))));
    return Items.back().get();
  };
  ttScript = add("cMsgTaskType_Script");
  ttBatchPrint = add("cMsgTaskType_BatchPrint");
  ttForm = add("cMsgTaskType_Form");
}

TAllTaskTypesMain* AllTaskTypesMain() { return globalTaskTypes.load(); }

TAllTaskTypesMain& CreateAllTaskTypesMain() {
  if (!globalTaskTypesOwner) {
    globalTaskTypesOwner = std::make_unique<TAllTaskTypesMain>();
    globalTaskTypes.store(globalTaskTypesOwner.get());
  }
  return *globalTaskTypesOwner;
}

void FreeAllTaskTypesMain() {
  globalTaskTypes.store(nullptr);
  globalTaskTypesOwner.reset();
}

}  // namespace kp
