/*
 * Builds the program's catalogue of task kinds, translating their captions once at construction,
 * and returns the catalogue held by the model context.
 */
#include "model/settings/TaskTypes.h"

#include "foundation/LangConst.h"
#include "model/ModelContext.h"

namespace kp {

TAllTaskTypesMain::TAllTaskTypesMain() {
  const auto add = [this](const char* captionKey) {
    Items.push_back(std::make_unique<TTaskType>(GetLangConst(QString::fromLatin1(captionKey))));
    // The pointer stays valid when Items grows, as only the owning pointers move.
    return Items.back().get();
  };
  ttScript = add("cMsgTaskType_Script");
  ttBatchPrint = add("cMsgTaskType_BatchPrint");
  ttForm = add("cMsgTaskType_Form");
}

TAllTaskTypesMain* AllTaskTypesMain() { return ModelContext().AllTaskTypes; }

}  // namespace kp
