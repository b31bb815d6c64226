// Saving the designer window's current label: in place, as a new file or as a copy, with the
// predefined-labels rule, the history copy, the recent-labels list and the template cache.
#include "gui/designer/window/frmLabelDesigner.h"

#include "designer/DesignerTemplateList.h"
#include "designer/TemplateUndo.h"
#include "foundation/Conversions.h"
#include "foundation/Exceptions.h"
#include "foundation/FileUtils.h"
#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "foundation/ProgramCriticalSection.h"
#include "foundation/Result.h"
#include "foundation/SafeFile.h"
#include "foundation/UserInteraction.h"
#include "model/settings/AppSettings.h"
#include "model/settings/FolderMacros.h"
#include "model/settings/UsageInfo.h"
#include "model/users/AccessRights.h"
#include "print/PrintContext.h"
#include "print/job/TemplateCache.h"
#include "render/VisualLabel.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>

namespace kp {

bool TfrmLabelDesigner::AllowToSaveInPredefinedLabels = false;

namespace labelsaving {

constexpr int kMaxRecentLabels = 99;
const QString kLabelExtension = QStringLiteral(".ktpl");

// Null while the program has no settings; callers check for it before use.
TUserSettings* User() {
  TAppSettings* settings = AppSettings();
  return settings ? &settings->UserSettings : nullptr;
}

QString Lang(const char* key) { return GetLangConst(QString::fromLatin1(key)); }

// Ends with a delimiter, so a file name can be appended directly. Empty when there are no settings
// or no folder is set.
QString LabelsFolder() {
  const TAppSettings* settings = AppSettings();
  const QString folder = settings ? settings->Locations.Folders.Labels : QString();
  return folder.isEmpty() ? QString() : IncludeTrailingDelimiter(folder);
}

QString BoolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// The path with its extension (after the last dot of the file name) replaced by ".ktpl".
QString WithLabelExtension(const QString& path) {
  // A dot counts only after the last separator: in "/a.b/label" the slash is at 4 and the dot at
  // 2, so the result is "/a.b/label.ktpl", while "/a/label.old" becomes "/a/label.ktpl". With
  // neither, both are -1 and the extension is appended.
  const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
  const qsizetype dot = path.lastIndexOf(u'.');
  return (dot > slash ? path.left(dot) : path) + kLabelExtension;
}

void ShowError(const QString& text) {
  ShowQuestion(QString(), text, QString(), dbYes, 0, 0, dtError);
}

}  // namespace labelsaving

// Macros are expanded first, so a location stored with a folder macro is compared by its real
// path. The empty check matters because every string contains the empty one, which would make each
// label count as predefined.
bool TfrmLabelDesigner::IsInPredefinedLabelsFolder(const QString& Location) const {
  const TAppSettings* settings = AppSettings();
  const QString resources =
      settings ? ExcludeTrailingDelimiter(settings->Locations.Folders.Resources) : QString();
  return !resources.isEmpty() &&
         ExpandFolderMacros(Location).contains(resources, Qt::CaseInsensitive);
}

// Chooses the target and the dialog mode, then leaves the writing to SaveTemplateToFile. False
// covers missing rights, a failure and a cancelled dialog alike.
bool TfrmLabelDesigner::SaveCurrentLabel() {
  const TVisualLabel* label = CurrentLabel();
  if (!label) return false;
  if (!CanDesign()) {
    TResult result;
    ReportInsufficientRights(false, result);
    return false;
  }
  QString error;
  // A predefined label is redirected to the Labels folder under its own name. If a file of that
  // name exists there, the dialog opens and the label gets a new GUID. Otherwise the user is
  // asked: mrOk saves straight to that path, any other answer opens the dialog.
  if (IsInPredefinedLabelsFolder(label->Location()) && !AllowToSaveInPredefinedLabels) {
    const QString labels = labelsaving::LabelsFolder();
    const QString inLabels = labels + label->Name() + labelsaving::kLabelExtension;
    if (QFileInfo(inLabels).isFile())
      error = SaveTemplateToFile(inLabels, true, true, satSaveAs, labels);
    else if (ShowQuestion(QString(), labelsaving::Lang("cMsg272"), QString(), dbYesNo, 0, 0,
                          dtQuest) == mrOk)
      error = SaveTemplateToFile(inLabels, false, false, satSaveAs, labels);
    else
      error = SaveTemplateToFile(inLabels, true, false, satSaveAs, labels);
  } else {
    // No dialog is requested here, but SaveTemplateToFile may still open one for a label without a
    // folder or in an older form.
    error = SaveTemplateToFile(label->Location(), false, false, satNone, QString());
  }
  // Cancelling is the user's own choice, so it shows no error box.
  if (!error.isEmpty() && error != kOperationCanceledByUser) labelsaving::ShowError(error);
  return error.isEmpty();
}

// Returns an empty string on success, kOperationCanceledByUser when the dialog was cancelled, else
// the error text. The steps run in a fixed order: settle the target, ask, convert an older form,
// write, then update the window's state.
QString TfrmLabelDesigner::SaveTemplateToFile(const QString& Location, bool WithDialog,
                                              bool NewGuid, TSaveAsType SaveAs,
                                              const QString& DialogFolder) {
  TVisualLabel* label = CurrentLabel();
  TTemplateUndo* history = CurrentUndo();
  if (!label || !history) return QStringLiteral("No label is open.");
  RegisterUsage(QStringLiteral("saveTemplateToFile::begin::WithDialog=") +
                labelsaving::BoolText(WithDialog) + QStringLiteral("::AsACopy=") +
                labelsaving::BoolText(SaveAs == satSaveCopy));
  // Working copies of the request, since the checks below may change the target, the dialog mode,
  // the folder and the kind.
  QString target = Location;
  bool withDialog = WithDialog;
  TSaveAsType kind = SaveAs;
  QString folder = DialogFolder;
  // A label never saved carries only its file name: it goes into the Labels folder.
  const bool neverSaved = !Location.contains(u'/') && !Location.contains(u'\\');
  try {
    if (neverSaved) {
      const QString labels = labelsaving::LabelsFolder();
      target = labels + QFileInfo(Location).fileName();
      // Replaces the caller's WithDialog: the dialog is needed only when the Labels folder is
      // unset or does not exist.
      withDialog = labels.isEmpty() || !QFileInfo(labels).isDir();
      folder = labels;
      // Forces the branch that updates the open label, even if a copy was requested, so the label
      // gets a real location.
      kind = satSaveAs;
    }
    // A label saved to a new file never replaces another label there without the user's
    // choice in the save dialog.
    const bool oldForm = !label->Location().endsWith(labelsaving::kLabelExtension);
    // For an older form the check uses the name that will really be written: for "a.old" it looks
    // for "a.ktpl".
    if (!withDialog && (neverSaved || oldForm) &&
        QFileInfo::exists(oldForm ? labelsaving::WithLabelExtension(target) : target)) {
      withDialog = true;
      if (folder.isEmpty()) folder = QFileInfo(target).absolutePath();
    }
    if (withDialog) {
      const QString chosen = ExecuteLabelSaveDialog(target, folder, kind);
      // Leaves before the label is touched, so cancelling changes nothing in it.
      if (chosen == kOperationCanceledByUser) return chosen;
      target = chosen;
    }
    // Remembers that the label's identity changed, so that the undo history can be given the same
    // GUID after the write.
    bool guidChanged = false;
    // A label read from an older form is written in the current one, as a new label; the old
    // file stays as it is.
    if (oldForm) {
      const TDateTime now = NowDateTime();
      label->BeginUpdate();
      label->SetLocation(labelsaving::WithLabelExtension(label->Location()));
      // Also converts a path that came straight from the caller; one already ending in ".ktpl"
      // comes out the same.
      target = labelsaving::WithLabelExtension(target);
      label->CreateGuid();
      label->SetCreateDate(now);
      label->SetModifiedDate(now);
      label->EndUpdateWithoutCallOnChange();
      guidChanged = true;
    }
    // A copy is written from a separate object with its own GUID, so this branch leaves the open
    // label's modified flag and undo history alone. The modified date is taken from the create
    // date to make the two equal.
    if (kind == satSaveCopy) {
      TLabelTemplate copy;
      copy.Assign(label);
      copy.CreateGuid();
      copy.SetCreateDate(NowDateTime());
      copy.SetModifiedDate(copy.CreateDate());
      const QString error = copy.SaveToLocation(target);
      if (!error.isEmpty()) return error;
    } else {
      if (NewGuid) {
        label->CreateGuid();
        guidChanged = true;
      }
      // The writer goes through a temporary file: a failed save leaves the old file whole.
      const QString error = label->SaveToLocation(target);
      // The modified flag and the undo history are updated only after a successful write, so a
      // failed save does not mark the label as saved.
      if (!error.isEmpty()) return error;
      label->SetLocation(target);
      if (TUserSettings* user = labelsaving::User()) user->CurrentLabelLocation = target;
      label->SetIsNew(false);
      label->SetModified(false);
      history->ResetIsNew();
      history->SetLocation(target);
      if (guidChanged) history->SetGuid(label->Guid());
      // Records the modified date that belongs to the version now on disk.
      history->SavedModifiedDate = label->ModifiedDate();
      if (TTemplateCache* cache = PrintContext().TemplateCache) {
        // The program lock covers just the cache call and is released before the tabs and the
        // history copy are handled.
        const TProgramLock lock(ProgramCriticalSection());
        cache->GetTemplate(target, label);
      }
      RefreshLabelTabs(false);
      // Must follow the write and the state updates; its own failures are only logged, so they do
      // not turn a finished save into an error.
      SaveLabelToHistory();
    }
    // Both branches come here, so a saved copy enters the recent list too.
    AddToRecentLabels(target);
    RegisterUsage(QStringLiteral("saveTemplateToFile::done::WithDialog=") +
                  labelsaving::BoolText(WithDialog) + QStringLiteral("::AsACopy=") +
                  labelsaving::BoolText(SaveAs == satSaveCopy) + QStringLiteral("::fileName=") +
                  target);
  } catch (...) {
    // Exceptions become returned text, which gives callers a single way to handle errors.
    const QString error = CurrentExceptionMessage();
    AddToLog(QStringLiteral("Error to save the label: ") + error, lmtError);
    return error;
  }
  // Reached only after success. The current label's location is already the new file, because a
  // label never saved is forced to satSaveAs above.
  if (neverSaved) {
    QString text = labelsaving::Lang("cMsg046");
    text.replace(QStringLiteral("%s"), CollapseFolderMacros(CurrentLabel()->Location()));
    ShowQuestion(QString(), text, QString(), dbYes, 10, 0, dtAuto);
  }
  return {};
}

QString TfrmLabelDesigner::ExecuteLabelSaveDialog(const QString& Location, const QString& Folder,
                                                  TSaveAsType SaveAs) {
  const QString title = labelsaving::Lang(SaveAs == satSaveCopy ? "cMsg275" : "cMsg276");
  // The proposal is the bare file name without folder or extension, with characters unfit for a
  // file name replaced by "-".
  const QString proposed =
      SanitizeFileName(ExtractFileNameOnly(Location), QStringLiteral("-"), true);
  QString chosen;
  if (UserInteraction().SelectFileToSave(
          Folder, proposed,
          labelsaving::Lang("cMsg107") + QStringLiteral("|*") + labelsaving::kLabelExtension,
          labelsaving::kLabelExtension, title, 0, chosen) != mrOk ||
      chosen.isEmpty())
    return kOperationCanceledByUser;
  // The check ignores case: "a.KTPL" stays as it is, "a" becomes "a.ktpl" and "a.txt" becomes
  // "a.txt.ktpl".
  if (!chosen.endsWith(labelsaving::kLabelExtension, Qt::CaseInsensitive))
    chosen += labelsaving::kLabelExtension;
  return chosen;
}

// Writes an extra copy of the current label into the history folder without changing the label's
// location. It returns nothing: problems go to the log, so the save that called it still counts as
// done.
void TfrmLabelDesigner::SaveLabelToHistory() {
  const TVisualLabel* label = CurrentLabel();
  const TAppSettings* settings = AppSettings();
  if (!label || !settings) return;
  const auto logError = [](const QString& error) {
    AddToLog(QStringLiteral("Error to save the label to history: ") + error, lmtError);
  };
  const QString history = settings->Locations.Folders.History;
  if (history.isEmpty()) {
    logError(QStringLiteral("no History folder is set."));
    return;
  }
  try {
    const QString folder = IncludeTrailingDelimiter(history) + QStringLiteral("Labels/");
    // The GUID is read from the label file: it names a file in this folder and no other.
    const QString key =
        SanitizeFileName(label->GetGuidOrHashOfNameIfNoGuid(), QStringLiteral("-"), true);
    // The label is written only if the folder could be made. Its name is the key, "_" and a
    // fixed-width time stamp, so the versions of one label sort by time.
    QString error = ForceFolder(folder);
    if (error.isEmpty())
      error = label->SaveToLocation(
          folder + key + u'_' +
          QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")) +
          labelsaving::kLabelExtension);
    if (!error.isEmpty()) logError(error);
  } catch (...) {
    logError(CurrentExceptionMessage());
  }
}

void TfrmLabelDesigner::AddToRecentLabels(const QString& Location) {
  TUserSettings* user = labelsaving::User();
  if (!user || Location.isEmpty()) return;
  QStringList& recent = user->RecentTemplateLocations;
  // Removing before prepending keeps each location once, newest first: adding C to A, B, C gives
  // C, A, B. A new location in a full list of 99 makes 100, and the last one is dropped.
  recent.removeAll(Location);
  recent.prepend(Location);
  while (recent.size() > labelsaving::kMaxRecentLabels) recent.removeLast();
}

}  // namespace kp
