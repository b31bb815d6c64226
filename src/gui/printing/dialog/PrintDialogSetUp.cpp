/*
 * Runs the commands that ask the user something and then apply the answer to the print dialog's
 * model. The two label set-ups first check that the user may override label print settings, then
 * ask, and leave the model alone if the user cancels. The two page format commands work from the
 * model's matching format and end in ChoosePageFormat.
 */
#include "gui/printing/dialog/PrintDialogSetUp.h"

#include "gui/datawindows/frmItemSelection.h"
#include "gui/printing/dialog/PrintDialogModel.h"
#include "gui/shell/ShellContext.h"

#include "foundation/LangConst.h"
#include "foundation/UserInteraction.h"
#include "model/settings/AppSettings.h"
#include "model/settings/DataLocations.h"
#include "model/settings/FolderMacros.h"
#include "print/job/TemplateCache.h"

#include <QFileInfo>
#include <QWidget>

namespace kp {

namespace {

// The answer to the message is ignored: the result is false however it is closed.
bool MayOverride() {
  if (CurrentUserMayOverrideLabelPrintSettings()) return true;
  ShowQuestion(QString(), LangConst("cMsg032"), QString(), dbYes, 0, 0, dtWarn);
  return false;
}

}  // namespace

void SetUpSheetLabels(TPrintDialogModel& model) {
  if (!MayOverride()) return;
  const TAppSettings* settings = AppSettings();
  // The closing delimiter makes the prefix test below stop at a folder boundary: "C:/Stock/" does
  // not match "C:/Stock2/a.json", while "C:/Stock" would.
  const QString folder = settings && !settings->Locations.Folders.StockLayouts.isEmpty()
                             ? IncludeTrailingDelimiter(settings->Locations.Folders.StockLayouts)
                             : QString();
  const QString last = ExpandFolderMacros(model.LayoutLocation());
  const bool exists = !last.isEmpty() && QFileInfo(last).isFile();
  // No last layout counts as being in the folder, so a first use starts there.
  const bool inFolder = last.isEmpty() || (!folder.isEmpty() && last.startsWith(folder));
  QString chosen;
  // If the shell provides no catalogue command, a plain file dialog takes its place.
  if (const TCatalogExecute& catalog = ShellContext().CatalogExecute) {
    TFileSelectionOptions options;
    options.ItemKind = 3;  // stock layouts
    options.MultiSelect = false;
    options.IsSelectionDialog = true;
    // The stock layouts folder unless the last layout came from elsewhere; that file selected.
    options.InitialPath = exists ? last : inFolder ? folder : QString();
    if (inFolder) options.RootFolder = folder;
    if (catalog(options) != 1 || options.SelectedPaths.isEmpty()) return;
    chosen = options.SelectedPaths.first();
  } else {
    const QString start = exists ? QFileInfo(last).absolutePath() : inFolder ? folder : QString();
    if (!UserInteraction().SelectFileToOpen(start, exists ? QFileInfo(last).fileName() : QString(),
                                            QStringLiteral("Stock layouts|*.json"), 0, chosen) ||
        chosen.isEmpty())
      return;
  }
  // An empty result means the layout was applied; otherwise it is the message to show.
  const QString error = model.ApplyStockLayoutFile(chosen);
  if (!error.isEmpty()) ShowQuestion(QString(), error, QString(), dbYes, 0, 0, dtError);
}

void SetUpRollLabels(TPrintDialogModel& model) {
  if (!MayOverride()) return;
  int choice = 0;
  if (ShowSelectQuestion(QString(), QString(), {LangConst("cMsg634"), LangConst("cMsg635")},
                         choice) != mrOk)
    return;
  // Choices count from 0. The second applies at once without a size; the first goes on to ask for
  // a page format.
  if (choice == 1) {
    model.SetUpOneLabelPerPage(std::nullopt);
    return;
  }
  if (choice != 0) return;
  const TPageFormats formats = model.PrinterPageFormats();
  if (formats.Items.empty()) return;
  const QStringList names = formats.DisplayNames();
  int chosen = 0;
  // The answer indexes Items below, so DisplayNames must list the formats in the same order and
  // add no further names.
  if (ShowSelectQuestion(LangConst("cMsg637"), QString(), names, chosen) != mrOk || chosen < 0 ||
      chosen >= names.size())
    return;
  const TPageFormat& format = *formats.Items[std::size_t(chosen)];
  model.SetUpOneLabelPerPage(QSizeF(format.SizeMMX, format.SizeMMY));
}

void ShowPageFormatPickList(TPrintDialogModel& model, QWidget* field) {
  const int count = model.PageFormatCount();
  if (count == 0 || !field) return;
  // The name list can be longer than the count of formats. With a count of 3 and four names, the
  // fourth is not offered.
  const QStringList names = model.PageFormatNames().mid(0, count);
  const QRect under(field->mapToGlobal(QPoint(0, 0)), field->size());
  TPrintDialogModel* target = &model;
  // The dialog outlives its pick list, which closes with the dialog's focus.
  TfrmItemSelection::Execute(
      names, model.MatchingPageFormat(),
      [target](TfrmItemSelection*, int index) { target->ChoosePageFormat(index); }, under);
}

// Does not wrap round: with five formats, down from 4 and up from 0 do nothing. Without a matching
// format there is no place to step from.
void StepPageFormat(TPrintDialogModel& model, bool up) {
  const int current = model.MatchingPageFormat();
  if (current < 0) return;
  const int next = up ? current - 1 : current + 1;
  if (next < 0 || next >= model.PageFormatCount()) return;
  model.ChoosePageFormat(next);
}

}  // namespace kp
