#include "scripthost/ScriptRunState.h"

#include "foundation/UserInteraction.h"

#include <QDateTime>

namespace kp {

bool TScriptRunState::TimeLimitExceeded() const {
  return TimeLimitMs > 0 && QDateTime::currentMSecsSinceEpoch() - RunStartedMs > TimeLimitMs;
}

QString TScriptRunState::TimeLimitText() const {
  QString span;
  if (TimeLimitMs % 1000 == 0)
    span = TimeLimitMs == 1000 ? QStringLiteral("1 second")
                               : QString::number(TimeLimitMs / 1000) + QStringLiteral(" seconds");
  else
    span = QString::number(TimeLimitMs) + QStringLiteral(" milliseconds");
  return QStringLiteral("The script was stopped: it ran longer than ") + span +
         QStringLiteral(" (the script time limit).");
}

bool TScriptRunState::CancelRequested() const { return IsTestMode && ProgressCancelRequested(); }

}  // namespace kp
