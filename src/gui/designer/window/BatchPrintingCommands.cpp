/*
 * Puts a batch printing action on the window and its label toolbar, and runs the batch printing
 * dialog when it is triggered. StartBatchPrinting gathers the labels, hands them to the dialog and
 * reads the result: success ends the command, while a failure leads on to the import settings.
 */
#include "gui/designer/window/BatchPrintingCommands.h"

#include "gui/batch/frmBatchPrinting.h"
#include "gui/designer/window/DesignerWindow.h"
#include "gui/designer/window/ImportCommands.h"

#include "designer/DesignerTemplateList.h"
#include "designer/LabelDocument.h"
#include "foundation/Exceptions.h"
#include "foundation/LangConst.h"
#include "foundation/UserInteraction.h"
#include "model/ModelContext.h"
#include "model/settings/UserSettings.h"
#include "render/VisualLabel.h"

#include <QAction>
#include <QToolBar>
#include <QWidget>

#include <algorithm>

namespace kp {

TDesignerBatchPrintingCommands::TDesignerBatchPrintingCommands(IDesignerWindow& window,
                                                               TDesignerImportCommands& imports)
    : QObject(window.Widget()), window_(window), imports_(imports) {
  setObjectName(QStringLiteral("DesignerBatchPrintingCommands"));
  btnBatchPrinting = new QAction(QStringLiteral("Batch printing"), window.Widget());
  btnBatchPrinting->setObjectName(QStringLiteral("btnBatchPrinting"));
  btnBatchPrinting->setToolTip(QStringLiteral("Batch printing"));
  window.Widget()->addAction(btnBatchPrinting);
  if (QToolBar* bar = window.LabelToolBar()) {
    // Beside the print commands, before what follows them.
    const QList<QAction*> actions = bar->actions();
    QAction* menu = window.Action(QStringLiteral("actPrintMenu"));
    // With the print menu at index 2 of 5 actions the button goes in before index 3; with no menu,
    // or with the menu last, it is appended.
    const qsizetype at = menu ? actions.indexOf(menu) : -1;
    if (at >= 0 && at + 1 < actions.size())
      bar->insertAction(actions[at + 1], btnBatchPrinting);
    else
      bar->addAction(btnBatchPrinting);
  }
  connect(btnBatchPrinting, &QAction::triggered, this, [this] { StartBatchPrinting(); });
}

void TDesignerBatchPrintingCommands::StartBatchPrinting() {
  // Runs from a Qt signal, and Qt does not support exceptions passing through its event loop, so
  // they end here as a message.
  try {
    TVisualLabel* current = window_.CurrentLabel();
    if (!current) return;
    // The current label comes first; the search below keeps it from being listed twice among the
    // open labels.
    std::vector<TVisualLabel*> labels{current};
    const TUserSettings* user = CurrentUserSettings();
    if (user && user->PrintAllOpenLabels)
      for (const auto& label : window_.Document().Labels().Templates)
        if (label && std::find(labels.begin(), labels.end(), label.get()) == labels.end())
          labels.push_back(label.get());
    TResult result;
    TfrmBatchPrinting::Execute(&labels, nullptr, result, false, window_.Widget()->window());
    if (result.IsOk()) return;
    // This value is a request to open the settings and not an error text, so it skips the message
    // but still reaches the settings.
    if (result.ErrS != kBatchPrintingOpenSettings)
      ShowQuestion(QString(), FormatLangConst(QStringLiteral("cBatchPrinting06"), {result.ErrS}),
                   QString(), dbYes, 0, 0, dtError);
    imports_.EditImportSettings(true, true, true);
  } catch (...) {
    ShowQuestion(QString(), CurrentExceptionMessage(), QString(), dbYes, 0, 0, dtError);
  }
}

}  // namespace kp
