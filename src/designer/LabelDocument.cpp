/*
 * Runs the work on the open labels: adding and closing them, reading their files, keeping undo
 * histories, saving, and asking before unsaved work is given up. The labels live in a
 * TDesignerTemplateList, the caller's or an own one, and most operations act on its current label.
 * A data change reported by a watched label ends in RecordChange, which stores a snapshot; undo
 * and redo put a copy of a snapshot in the label's place. ModifiedDate is both the position in the
 * history and, compared with SavedModifiedDate, the test for unsaved changes. Print data come from
 * a context per label or a shared one, as the user setting says.
 */
#include "designer/LabelDocument.h"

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
#include "model/users/Users.h"
#include "print/PrintContext.h"
#include "print/job/TemplateCache.h"
#include "printdata/ImportContext.h"
#include "printdata/ImportSettings.h"
#include "printdata/PrintDataFile.h"
#include "printdata/TemplateImportSettings.h"
#include "render/VisualLabel.h"
#include "scripthost/ScriptHostContext.h"
#include "template/Design.h"
#include "template/Designs.h"
#include "template/TemplateServices.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>
#include <exception>

namespace kp {

// While false, SaveCurrentLabel redirects a label located in the resources folder to the Labels
// folder.
bool TLabelDocument::AllowToSaveInPredefinedLabels = false;

namespace {

constexpr int kMaxRecentLabels = 99;
const QString kLabelExtension = QStringLiteral(".ktpl");

// Null as long as there are no application settings, so callers check the result.
TUserSettings* User() {
  TAppSettings* settings = AppSettings();
  return settings ? &settings->UserSettings : nullptr;
}

// urAllRights counts as holding the role asked for. Without settings or a current user the answer
// is false, so rights are denied rather than assumed.
bool UserHasRole(TUserRole role) {
  const TAppSettings* settings = AppSettings();
  const TUser* user = settings ? settings->Users.CurrentUser : nullptr;
  return user && (user->HasRole(urAllRights) || user->HasRole(role));
}

QString Lang(const char* key) { return GetLangConst(QString::fromLatin1(key)); }

QString Quoted(const QString& text) { return u'"' + text + u'"'; }

QString BoolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// Brings two spellings of a place into one comparable form: folder macros are expanded and a
// relative path becomes absolute.
QString ExpandedPath(const QString& location) {
  return QFileInfo(ExpandFolderMacros(location)).absoluteFilePath();
}

// Ends with a delimiter so that a file name can be appended directly. Stays empty when no folder
// is set, which callers use as the test.
QString LabelsFolder() {
  const TAppSettings* settings = AppSettings();
  const QString folder = settings ? settings->Locations.Folders.Labels : QString();
  return folder.isEmpty() ? QString() : IncludeTrailingDelimiter(folder);
}

// The path with its extension (after the last dot of the file name) replaced by ".ktpl".
QString WithLabelExtension(const QString& path) {
  // A dot before the last slash belongs to a folder. In "C:/a.b/box" the dot is at 4 and the slash
  // at 6, so the extension is appended; "a.lbl" has its dot at 1 and no slash (-1) and becomes
  // "a.ktpl".
  const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
  const qsizetype dot = path.lastIndexOf(u'.');
  return (dot > slash ? path.left(dot) : path) + kLabelExtension;
}

void ShowError(const QString& text) {
  ShowQuestion(QString(), text, QString(), dbYes, 0, 0, dtError);
}

// The question dialog's three-button form: Save (default), Don't save, Cancel.
int AskSaveQuestion(const QString& text, const QString& question, int seconds) {
  return ShowQuestion(QString(), text, question, dbYesNoCancel, seconds, 0, dtWarn, {}, {}, 0,
                      nullptr, false, false, Lang("cMsg021"), Lang("cMsg022"));
}

}  // namespace

// Without a list from the caller the document makes and owns one. Members are initialised in the
// order the class declares them, so ownLabels_ has to be declared before labels_, which reads it.
TLabelDocument::TLabelDocument(TDesignerTemplateList* labels, ILabelDocumentObserver* observer)
    : ownLabels_(labels ? nullptr : std::make_unique<TDesignerTemplateList>()),
      labels_(labels ? labels : ownLabels_.get()),
      observer_(observer) {}

// A caller's list and its labels can outlive this object, so the handler pointing here is taken
// off each of them, the removed labels included.
TLabelDocument::~TLabelDocument() {
  for (auto* list : {&labels_->Templates, &labels_->RemovedTemplates})
    for (const auto& label : *list)
      if (label) Unwatch(*label);
}

// Open labels.

int TLabelDocument::Count() const { return labels_->Count(); }

int TLabelDocument::CurrentIndex() const { return labels_->CurrentIndex; }

TVisualLabel* TLabelDocument::CurrentLabel() const { return labels_->GetCurrentLabel(); }

TVisualDesign* TLabelDocument::CurrentDesign() const {
  TVisualLabel* label = CurrentLabel();
  return label ? label->GetDesign() : nullptr;
}

TTemplateUndo* TLabelDocument::CurrentUndo() const { return labels_->GetCurrentUndo(); }

// With print data per label this is the context MakeCurrent chose last. Close resets it to null
// and Add leaves it at the former label's, so MakeCurrent has to follow both. Otherwise the script
// program's context goes first, and an own shared one is made on first need.
TImportContext* TLabelDocument::CurrentImportContext() const {
  if (PrintDataPerLabel()) return currentImportContext_;
  if (TImportContext* shared = ScriptProgramImportContext()) return shared;
  if (!sharedImportContext_) sharedImportContext_ = std::make_unique<TImportContext>();
  return sharedImportContext_.get();
}

bool TLabelDocument::PrintDataPerLabel() const {
  const TUserSettings* user = User();
  return user && user->UseDifferentPrintDataForEachTemplate;
}

bool TLabelDocument::CanDesign() const { return UserHasRole(urDesigner); }

bool TLabelDocument::CanChangeData() const { return UserHasRole(urDataChange); }

// An index outside the list is moved to the nearest label: with 3 labels, 7 selects 2 and -1
// selects 0. With print data per label it also switches the import context and ties its file key
// to the label's identity.
TVisualLabel* TLabelDocument::MakeCurrent(int index) {
  if (Count() == 0) return nullptr;
  index = std::clamp(index, 0, Count() - 1);
  labels_->CurrentIndex = index;
  TVisualLabel* label = labels_->Templates[index].get();
  if (PrintDataPerLabel()) {
    currentImportContext_ = labels_->ImportContexts[index].get();
    currentImportContext_->PrintDataFileKey = label->GetGuidOrHashOfNameIfNoGuid();
  }
  return label;
}

// Neither watches the label nor records its first snapshot; Watch and StartHistory do that.
int TLabelDocument::Add(std::unique_ptr<TVisualLabel> label) {
  const int index = labels_->Add(std::move(label), true);
  labels_->CurrentIndex = index;
  return index;
}

int TLabelDocument::Close(int index) {
  if (index < 0 || index >= Count()) return CurrentIndex();
  // Has to come before Delete, after which the index names the next label.
  Unwatch(*labels_->Templates[index]);
  labels_->Delete(index);
  // The label that slides into the freed slot becomes current, or the one before it when the last
  // was closed. Of 3 labels, closing 1 gives 1 and closing 2 gives 1; closing the sole label gives
  // -1.
  const int next = index < Count() ? index : index - 1;
  labels_->CurrentIndex = next;
  if (PrintDataPerLabel()) currentImportContext_ = nullptr;
  return next;
}

// The target counts in the list after the label has been taken out: moving 0 to 2 in A, B, C gives
// B, C, A. Histories and import contexts make the same move, since one index addresses all three.
void TLabelDocument::Move(int from, int to) {
  if (from < 0 || to < 0 || from >= Count() || to >= Count()) return;
  // Remembered by pointer, because CurrentIndex may name another label once the items have moved.
  const TVisualLabel* current = CurrentLabel();
  const auto move = [from, to](auto& items) {
    auto item = std::move(items[from]);
    items.erase(items.begin() + from);
    items.insert(items.begin() + to, std::move(item));
  };
  move(labels_->Templates);
  move(labels_->Undos);
  move(labels_->ImportContexts);
  // The current label stays current at its new place.
  for (int i = 0; i < Count(); ++i)
    if (labels_->Templates[i].get() == current) labels_->CurrentIndex = i;
  labels_->Changed = true;
}

void TLabelDocument::Clear() {
  labels_->Clear();
  // The context may have belonged to the list, which has just freed it.
  currentImportContext_ = nullptr;
}

void TLabelDocument::Watch(TVisualLabel& label) {
  label.AddOnChangeHandler(this, &TLabelDocument::LabelChangeReported);
}

void TLabelDocument::Unwatch(TVisualLabel& label) {
  label.RemoveOnChangeHandler(this, &TLabelDocument::LabelChangeReported);
}

void TLabelDocument::LabelChangeReported(TLabelTemplate* sender, TLabelChangeTypes changes) {
  // Reports from labels that are not current are dropped, because RecordChange writes to the
  // current label's history. Of the current label's changes, those without lctData make no undo
  // step but still reach the observer.
  if (!sender || sender != CurrentLabel()) return;
  if (changes.testFlag(lctData)) RecordChange();
  if (observer_) observer_->LabelChanged(changes);
}

void TLabelDocument::NotifyStateChanged() {
  if (observer_) observer_->LabelStateChanged();
}

// Opening.

TLabelDocument::TReadLabel TLabelDocument::ReadLabel(const QString& location, bool atStart,
                                                     bool quiet) {
  // The result carries the index of a label already open, a new label, or an error text; a blank
  // location leaves it empty. A location without a file is no error: it gives a label marked as
  // missing. The new label is not added to the list here.
  TReadLabel read;
  if (location.trimmed().isEmpty()) return read;
  QString resolved = ResolveTemplateLocation(location, lkLabelTemplate, QString(), true);
  const bool exists = !resolved.isEmpty() && QFileInfo(resolved).isFile();
  // The expanded location still serves the search among the open labels and names the missing
  // label.
  if (!exists) resolved = ExpandFolderMacros(location);
  if (CurrentLabel()) {
    const int open = labels_->IndexOfLocation(resolved);
    if (open >= 0) {
      if (!quiet)
        ShowQuestion(QString(),
                     FormatLangConst(QStringLiteral("cMsg135"),
                                     {Quoted(labels_->Templates[open]->GetName())}),
                     QString(), dbYes, 0, 0, dtInfo);
      read.OpenIndex = open;
      return read;
    }
  }
  QString error;
  try {
    auto label = std::make_unique<TVisualLabel>();
    label->SetLocation(resolved);
    if (exists) {
      error = label->LoadFromLocation(resolved);
    } else {
      label->SetIsLabelMissing(true);
    }
    if (error.isEmpty()) {
      // Labels read at start leave the order of the recent list alone, and missing ones do not
      // enter it.
      if (exists && !atStart) AddToRecentLabels(resolved);
      read.Label = std::move(label);
      return read;
    }
  } catch (...) {
    // A raised error joins the path of an error text returned by the reader, so both are logged
    // and handed back alike.
    error = CurrentExceptionMessage();
  }
  // The file is there: it is not shown as missing, and the reader's reason goes to the user.
  read.Error = QStringLiteral("The label \"%1\" could not be read. %2")
                   .arg(QFileInfo(resolved).absoluteFilePath(), error);
  AddToLog(read.Error, lmtError);
  return read;
}

void TLabelDocument::StartHistory(int index) {
  // Makes the present state both the first snapshot and the saved state. The history is cut before
  // the snapshot goes in, and SavedModifiedDate takes the label's own date, so that IsModified
  // sees no difference until the next change.
  if (index < 0 || index >= Count()) return;
  TVisualLabel& label = *labels_->Templates[index];
  TTemplateUndo& undo = *labels_->Undos[index];
  label.SetModified(false);
  undo.DeleteNewerThan(-1);
  undo.SavedModifiedDate = label.ModifiedDate();
  undo.Add(label);
}

void TLabelDocument::GiveNewGuid(TVisualLabel& label) {
  // The reported change is recorded as one undo step after the opened state.
  label.CreateGuid();
  label.SetModifiedDate(NowDateTime());
  // The report reaches RecordChange through LabelChangeReported, so the label must be watched and
  // current for the undo step to be made.
  label.SimulateChange(lctData);
  NotifyStateChanged();
}

// Looks for signs that the label is a copy: a file that lies elsewhere than the location stored in
// it, or a GUID shared with another open label. The user decides on a new GUID. Missing and
// predefined labels are not checked.
void TLabelDocument::CheckIdentity(TVisualLabel& label) {
  if (label.IsLabelMissing() ||
      ExpandFolderMacros(label.Location())
          .contains(QStringLiteral("Predefined labels"), Qt::CaseInsensitive))
    return;
  // A label that stores no location of its own (older files) cannot have been copied.
  if (!label.LocationOnLoad().trimmed().isEmpty() &&
      ExpandedPath(label.Location())
              .compare(ExpandedPath(label.LocationOnLoad()), Qt::CaseInsensitive) != 0) {
    if (ShowQuestion(QString(), FormatLangConst(QStringLiteral("cMsg716"), {label.GetName()}),
                     QString(), dbYesNo, 0, 0, dtQuest) == mrOk) {
      GiveNewGuid(label);
      return;
    }
  }
  // Also reached after a refusal of the first question, so a moved file can still be asked about
  // for its GUID. Two labels without a GUID do not count as sharing one.
  if (label.Guid().isEmpty()) return;
  for (const auto& other : labels_->Templates) {
    if (other.get() == &label || other->Guid().compare(label.Guid(), Qt::CaseInsensitive) != 0)
      continue;
    if (ShowQuestion(
            QString(),
            FormatLangConst(QStringLiteral("cMsg717"), {label.GetName(), other->GetName()}),
            QString(), dbYesNo, 0, 0, dtQuest) == mrOk)
      GiveNewGuid(label);
    // The first label with the same GUID settles the matter, whatever the answer, so the user gets
    // this question once per call.
    return;
  }
}

// Fills the place of a missing label once its file can be read. When loading returns an error the
// current label stays as it is.
void TLabelDocument::ReplaceMissingLabel(const QString& location) {
  if (!CurrentLabel()) return;
  TVisualLabel loaded;
  if (!loaded.LoadFromLocation(location).isEmpty()) return;
  ReplaceCurrentLabel(loaded);
  // The slot keeps its history through the replacement, and that history still describes the
  // former label. It is started again from the loaded state, which also counts as saved.
  if (TTemplateUndo* undo = CurrentUndo()) {
    undo->DeleteNewerThan(-1);
    undo->SavedModifiedDate = CurrentLabel()->ModifiedDate();
    undo->Add(*CurrentLabel());
  }
  RememberCurrentLabelLocation();
  NotifyStateChanged();
}

void TLabelDocument::RememberCurrentLabelLocation(bool saveSettings) {
  TUserSettings* user = User();
  const TVisualLabel* label = CurrentLabel();
  if (!user || !label) return;
  // A location that differs only in letter case keeps the spelling already stored.
  if (user->CurrentLabelLocation.compare(label->Location(), Qt::CaseInsensitive) != 0)
    user->CurrentLabelLocation = label->Location();
  if (saveSettings) user->SaveToFile(false);
}

// Errors are logged as warnings and do not stop the rest: when the import settings cannot be
// copied, the print data are still loaded.
void TLabelDocument::LoadSavedPrintData(TVisualLabel& label, TImportContext& context) {
  if (!context.ImportSettings) context.ImportSettings = std::make_unique<TImportSettings>();
  QString error = CopyLabelImportSettings(label, *context.ImportSettings);
  if (!error.isEmpty()) AddToLog(error, lmtWarn);
  // Set before the load, because the file reader is given only the context and not the label.
  context.PrintDataFileKey = label.GetGuidOrHashOfNameIfNoGuid();
  // The progress window closes after the load: nothing else here closes it.
  error = label.StorePrintDataInLabel() ? LoadPrintDataFromLabel(label, context, false)
                                        : LoadPrintDataFromFile(context, false);
  if (!error.isEmpty()) AddToLog(error, lmtWarn);
  // Loading is no change.
  context.PrintDataChanged = false;
}

// Refreshes existing import settings from the current label; unlike LoadSavedPrintData it makes
// none when the context has none.
void TLabelDocument::ApplyImportSettings() {
  const TVisualLabel* label = CurrentLabel();
  TImportContext* context = CurrentImportContext();
  if (!label || !context || !context->ImportSettings) return;
  const QString error = CopyLabelImportSettings(*label, *context->ImportSettings);
  if (!error.isEmpty()) AddToLog(error, lmtWarn);
}

// Undo history.

void TLabelDocument::RecordChange() {
  // With snapshots dated 10, 20 and 30 and an undo back to 10, a change dated 40 has 10 as its
  // previous date: 20 and 30 are cut and 40 is added, leaving 10 and 40.
  TVisualLabel* label = CurrentLabel();
  TTemplateUndo* history = CurrentUndo();
  if (!label || !history) return;
  // A change after an undo cuts the redo branch.
  history->DeleteNewerThan(label->PrevModifiedDate());
  // Changes within one millisecond share a time stamp and make one step: its snapshot holds the
  // last of them, so that redo brings all of them back.
  if (!history->Snapshots.empty() &&
      history->Snapshots.back()->ModifiedDate() == label->ModifiedDate())
    history->Snapshots.pop_back();
  history->Add(*label);
  // The snapshot now holds the change, and the unsaved state shows in ModifiedDate differing from
  // SavedModifiedDate.
  label->SetModified(false);
}

bool TLabelDocument::CanUndo() const {
  const TVisualLabel* label = CurrentLabel();
  const TTemplateUndo* history = CurrentUndo();
  return label && history && history->CanUndo(label->ModifiedDate());
}

bool TLabelDocument::CanRedo() const {
  const TVisualLabel* label = CurrentLabel();
  const TTemplateUndo* history = CurrentUndo();
  return label && history && history->CanRedo(label->ModifiedDate());
}

void TLabelDocument::Undo() { StepUndoHistory(true); }

void TLabelDocument::Redo() { StepUndoHistory(false); }

void TLabelDocument::StepUndoHistory(bool back) {
  TVisualLabel* label = CurrentLabel();
  TTemplateUndo* history = CurrentUndo();
  if (!label || !history) return;
  // The snapshot's copy brings its ModifiedDate, the position in the history, and no Modified.
  const TVisualLabel* snapshot =
      back ? history->Undo(label->ModifiedDate()) : history->Redo(label->ModifiedDate());
  // Without a snapshot in that direction the label stays. Nothing is recorded here: a new step
  // would cut the snapshots that the opposite direction needs.
  if (snapshot) ReplaceCurrentLabel(*snapshot);
}

// Puts a copy of the source into the current slot and leaves the history to the caller. The former
// label stays alive in the list's RemovedTemplates but is no longer current, so a pointer taken
// before the call must be fetched again with CurrentLabel.
void TLabelDocument::ReplaceCurrentLabel(const TVisualLabel& source) {
  TVisualLabel* previous = CurrentLabel();
  if (!previous || previous == &source) return;
  auto copy = std::make_unique<TVisualLabel>();
  copy->Assign(&source);
  // Dynamic data carry over from the label being replaced, not from the source.
  copy->SetDynamicData(previous->DynamicData());
  const bool wasInside = previous->StorePrintDataInLabel();
  // The handler moves with the slot: off the outgoing label here and onto its successor below.
  // Without the second half, later edits would never reach the undo history.
  Unwatch(*previous);
  labels_->SetCurrentLabel(std::move(copy));
  TVisualLabel* label = CurrentLabel();
  Watch(*label);
  // Works on the current label, so it has to follow the swap.
  ApplyImportSettings();
  const bool placeChanged = wasInside != label->StorePrintDataInLabel();
  // When the new label keeps its print data in the other place, inside the label or in a separate
  // file, they are not stored there yet and count as changed.
  if (placeChanged)
    if (TImportContext* context = CurrentImportContext()) context->PrintDataChanged = true;
  if (observer_) observer_->LabelReplaced(placeChanged);
}

// Replaces the label as one undoable step. The dates of the label passed in are changed on the
// way.
void TLabelDocument::ReplaceCurrentLabelContent(TVisualLabel& replacement) {
  const TVisualLabel* label = CurrentLabel();
  if (!label || label == &replacement) return;
  // A reported change stamps PrevModifiedDate with the current state and ModifiedDate with now.
  replacement.SetModifiedDate(label->ModifiedDate());
  replacement.SimulateChange({});
  ReplaceCurrentLabel(replacement);
  // The change simulated above came from a label that was not current, so it recorded nothing. The
  // step is added here, after the swap has made the new content current.
  RecordChange();
  if (TVisualLabel* current = CurrentLabel()) SyncDesignNamesToUndoHistory(*current);
  NotifyStateChanged();
}

// A modified copy becomes an undo step; an unmodified one takes the slot without touching the
// history.
void TLabelDocument::ApplyLabelProperties(const TVisualLabel& copy) {
  if (!CurrentLabel()) return;
  // Read from the copy itself, before its content is transferred to a label of its own.
  const bool modified = copy.Modified();
  // A separate label, because ReplaceCurrentLabelContent stamps dates on its argument and the
  // caller's copy is const.
  TVisualLabel content;
  content.Assign(&copy);
  if (modified)
    ReplaceCurrentLabelContent(content);
  else
    ReplaceCurrentLabel(content);
}

// Writes the current design's name and description into the snapshots that have a design at the
// same index, so that an undo does not bring an old name back. Snapshots with fewer designs are
// passed over.
void TLabelDocument::SyncDesignNamesToUndoHistory(TVisualLabel& label) {
  TTemplateUndo* history = CurrentUndo();
  const int index = label.DesignIndex();
  if (!history || index < 0 || index >= label.Designs().Count()) return;
  const TDesign& source = *label.Designs().Items(index);
  for (const auto& snapshot : history->Snapshots) {
    if (!snapshot || index >= snapshot->Designs().Count()) continue;
    TDesign& design = *snapshot->Designs().Items(index);
    // Inside a batch that reports nothing, so the snapshot keeps its time stamp.
    snapshot->BeginUpdate();
    design.SetName(source.Name());
    design.SetDescription(source.Description());
    snapshot->EndUpdateWithoutCallOnChange();
    // Undo copies the snapshot into the label, which would otherwise arrive there marked as
    // modified.
    snapshot->SetModified(false);
  }
}

// Saved state.

bool TLabelDocument::IsModified(int index) const {
  // A label saved at date 20 and changed at 30 counts as modified; an undo back to 20 makes the
  // dates equal again and it no longer does. Print data are not looked at here, unlike in IsSaved.
  if (index < 0 || index >= Count()) return false;
  const TVisualLabel& label = *labels_->Templates[index];
  return label.IsNew() || label.Modified() ||
         label.ModifiedDate() != labels_->Undos[index]->SavedModifiedDate;
}

bool TLabelDocument::IsSaved(int index) const {
  // Unlike IsModified this does not check the index, so the caller passes one inside the list.
  const TVisualLabel& label = *labels_->Templates[index];
  return !label.IsNew() && !label.Modified() &&
         label.ModifiedDate() == labels_->Undos[index]->SavedModifiedDate &&
         IsPrintDataSaved(&label);
}

// Answers only for print data kept inside a label while each label has its own. In the other cases
// it gives true, and print data in separate files are left to CheckAndSaveDataToPrint.
bool TLabelDocument::IsPrintDataSaved(const TVisualLabel* label) const {
  if (!label || !PrintDataPerLabel()) return true;
  const int index = labels_->IndexOfLocation(label->Location());
  if (index < 0 || !label->StorePrintDataInLabel()) return true;
  return !labels_->ImportContexts[index]->PrintDataChanged;
}

// True lets the caller go on: there was nothing to save, the save succeeded, or the user declined
// it. Cancelling and a failed save give false. With withoutMessage no question appears and an
// unsaved label gives false at once.
bool TLabelDocument::AskToSaveCurrentLabel(bool withoutMessage) {
  TVisualLabel* label = CurrentLabel();
  if (!label || IsSaved(CurrentIndex())) return true;
  if (withoutMessage) return false;
  if (observer_) observer_->BeforeQuestion();
  TImportContext* context = CurrentImportContext();
  const bool insideUnsaved = label->StorePrintDataInLabel() && !IsPrintDataSaved(label);
  QString text = FormatLangConst(QStringLiteral("cMsg134"), {Quoted(label->GetName())});
  if (insideUnsaved) text += QStringLiteral("\r\n") + Lang("cMsg051");
  const int answer = AskSaveQuestion(text, Lang("cMsg161"), 30);
  bool result = false;
  QString word;
  if (answer == mrOk) {
    word = QStringLiteral("Yes");
    if (insideUnsaved && context) {
      // The print data go into the label before the label is written, so that the one save stores
      // both.
      SavePrintDataToLabel(*label, *context, true);
      context->PrintDataChanged = false;
    }
    result = SaveCurrentLabel() && IsSaved(CurrentIndex());
  } else if (answer == mrNo) {
    word = QStringLiteral("No");
    label->SetModified(false);
    AddToLog(QStringLiteral("User chose not to save the label ") + Quoted(label->GetName()) +
                 QStringLiteral(". Location: ") + Quoted(label->Location()) + u'.',
             lmtWarn);
    result = true;
  } else {
    word = QStringLiteral("Cancel");
  }
  label = CurrentLabel();
  RegisterUsage(QStringLiteral("templateWasChanged::saveTemplate?=") + word +
                    QStringLiteral("::Name=") + label->GetName() + QStringLiteral("::Location=") +
                    Quoted(label->Location()),
                true);
  NotifyStateChanged();
  return result;
}

// Labels that keep print data inside themselves are left out, since those are saved with the
// label. With a shared context labelNames stays empty even when the result is true.
bool TLabelDocument::AnyOfDataToPrintWasModified(QStringList& labelNames) const {
  labelNames.clear();
  if (!PrintDataPerLabel()) {
    const TVisualLabel* label = CurrentLabel();
    if (label && label->StorePrintDataInLabel()) return false;
    const TImportContext* context = CurrentImportContext();
    return context && context->PrintDataChanged;
  }
  for (int i = 0; i < Count(); ++i)
    if (!labels_->Templates[i]->StorePrintDataInLabel() &&
        labels_->ImportContexts[i]->PrintDataChanged)
      labelNames.append(labels_->Templates[i]->GetName());
  return !labelNames.isEmpty();
}

bool TLabelDocument::DataToPrintWasModified() const {
  const TImportContext* context = CurrentImportContext();
  return context && context->PrintDataChanged;
}

// Stops at the first error and returns its text. Contexts written before it have already lost
// their changed mark, so another call goes on with those still unsaved.
QString TLabelDocument::SaveModifiedDataToPrint() {
  if (PrintDataPerLabel()) {
    for (int i = 0; i < Count(); ++i) {
      TImportContext& context = *labels_->ImportContexts[i];
      if (labels_->Templates[i]->StorePrintDataInLabel() || !context.PrintDataChanged) continue;
      const QString error = SavePrintDataToFile(context, true);
      if (!error.isEmpty()) return error;
      context.PrintDataChanged = false;
    }
    return {};
  }
  TImportContext* context = CurrentImportContext();
  if (!context || !context->PrintDataChanged) return {};
  const QString error = SavePrintDataToFile(*context, true);
  if (error.isEmpty()) context->PrintDataChanged = false;
  return error;
}

// False means that the user neither accepted nor declined, so the caller should not go on. Without
// the right to change data, or with saving of print data switched off, it gives true and asks
// nothing.
bool TLabelDocument::CheckAndSaveDataToPrint(bool onlyCurrent) {
  const TUserSettings* user = User();
  if (!CanChangeData() || !user || !user->SaveDataToPrint) return true;
  QStringList names;
  TImportContext* context = CurrentImportContext();
  const TVisualLabel* label = CurrentLabel();
  // With onlyCurrent the list of names stays empty, and the question then mentions no labels.
  const bool ask =
      onlyCurrent ? label && !label->StorePrintDataInLabel() && context && context->PrintDataChanged
                  : AnyOfDataToPrintWasModified(names);
  if (!ask) return true;
  QString text = Lang("cMsg051");
  QStringList quoted;
  for (const QString& name : names) quoted.append(Quoted(name));
  if (!names.isEmpty())
    text += QStringLiteral("\r\n\r\n") + Lang("cMsg237") + QStringLiteral(": ") +
            quoted.join(QStringLiteral(", "));
  const int answer = AskSaveQuestion(text, Lang("cMsg109"), 60);
  if (answer == mrOk) {
    if (onlyCurrent) {
      SavePrintDataToFile(*context, true);
      context->PrintDataChanged = false;
      RegisterUsage(QStringLiteral("SaveDataToPrintToFile:SaveOnYesAnswer"));
    } else {
      SaveModifiedDataToPrint();
    }
    return true;
  }
  if (answer == mrNo) {
    AddToLog(QStringLiteral("User chose not to save label print data. Labels: ") +
                 quoted.join(QStringLiteral(", ")),
             lmtWarn);
    return true;
  }
  return false;
}

// Saving.

bool TLabelDocument::IsInPredefinedLabelsFolder(const QString& location) const {
  const TAppSettings* settings = AppSettings();
  const QString resources =
      settings ? ExcludeTrailingDelimiter(settings->Locations.Folders.Resources) : QString();
  // The test for an empty folder is needed because every path contains the empty string.
  return !resources.isEmpty() &&
         ExpandFolderMacros(location).contains(resources, Qt::CaseInsensitive);
}

bool TLabelDocument::SaveCurrentLabel() {
  const TVisualLabel* label = CurrentLabel();
  if (!label) return false;
  if (!CanDesign()) {
    TResult result;
    ReportInsufficientRights(false, result);
    return false;
  }
  QString error;
  // A label in the resources folder goes to the Labels folder instead. If a file of that name is
  // there, the save dialog opens and the label gets a new GUID. If not, the user's yes writes it
  // there directly, and another answer opens the dialog in the same folder.
  if (IsInPredefinedLabelsFolder(label->Location()) && !AllowToSaveInPredefinedLabels) {
    const QString labels = LabelsFolder();
    const QString inLabels = labels + label->Name() + kLabelExtension;
    if (QFileInfo(inLabels).isFile())
      error = SaveTemplateToFile(inLabels, true, true, satSaveAs, labels);
    else if (ShowQuestion(QString(), Lang("cMsg272"), QString(), dbYesNo, 0, 0, dtQuest) == mrOk)
      error = SaveTemplateToFile(inLabels, false, false, satSaveAs, labels);
    else
      error = SaveTemplateToFile(inLabels, true, false, satSaveAs, labels);
  } else {
    error = SaveTemplateToFile(label->Location(), false, false, satNone, QString());
  }
  // Cancelling is the user's own choice and shows no error, yet the result is still false because
  // nothing was saved.
  if (!error.isEmpty() && error != kOperationCanceledByUser) ShowError(error);
  return error.isEmpty();
}

QString TLabelDocument::SaveTemplateToFile(const QString& location, bool withDialog, bool newGuid,
                                           TSaveAsType saveAs, const QString& dialogFolder) {
  // Settles the target first, then converts an older form, writes the file, and only then updates
  // the label and its history. An empty result means success; cancelling gives
  // kOperationCanceledByUser, and other texts are errors.
  TVisualLabel* label = CurrentLabel();
  TTemplateUndo* history = CurrentUndo();
  if (!label || !history) return QStringLiteral("No label is open.");
  RegisterUsage(QStringLiteral("saveTemplateToFile::begin::WithDialog=") + BoolText(withDialog) +
                QStringLiteral("::AsACopy=") + BoolText(saveAs == satSaveCopy));
  QString target = location;
  bool dialog = withDialog;
  TSaveAsType kind = saveAs;
  QString folder = dialogFolder;
  // A label never saved carries only its file name: it goes into the Labels folder.
  const bool neverSaved = !location.contains(u'/') && !location.contains(u'\\');
  try {
    if (neverSaved) {
      const QString labels = LabelsFolder();
      target = labels + QFileInfo(location).fileName();
      // Without an existing Labels folder there is no place to propose, so the user has to choose
      // one.
      dialog = labels.isEmpty() || !QFileInfo(labels).isDir();
      folder = labels;
      kind = satSaveAs;
    }
    // A label saved to a new file never replaces another label there without the user's
    // choice in the save dialog.
    const bool oldForm = !label->Location().endsWith(kLabelExtension);
    // An older form is tested under the name it will be written to: for "a.lbl" the question is
    // whether "a.ktpl" exists.
    if (!dialog && (neverSaved || oldForm) &&
        QFileInfo::exists(oldForm ? WithLabelExtension(target) : target)) {
      dialog = true;
      if (folder.isEmpty()) folder = QFileInfo(target).absolutePath();
    }
    if (dialog) {
      const QString chosen = ExecuteLabelSaveDialog(target, folder, kind);
      // Returns before the label, its GUID or its dates are touched, so cancelling leaves it as it
      // was.
      if (chosen == kOperationCanceledByUser) return chosen;
      target = chosen;
    }
    bool guidChanged = false;
    // A label read from an older form is written in the current one, as a new label; the old
    // file stays as it is.
    if (oldForm) {
      const TDateTime now = NowDateTime();
      // The batch ends without a report, so the conversion makes no undo step of its own.
      label->BeginUpdate();
      label->SetLocation(WithLabelExtension(label->Location()));
      target = WithLabelExtension(target);
      label->CreateGuid();
      label->SetCreateDate(now);
      label->SetModifiedDate(now);
      label->EndUpdateWithoutCallOnChange();
      guidChanged = true;
    }
    if (kind == satSaveCopy) {
      // The copy gets its own GUID and dates. This branch leaves the open label's location and
      // saved state alone, so unsaved changes in it still count as unsaved.
      TLabelTemplate copy;
      copy.Assign(label);
      copy.CreateGuid();
      copy.SetCreateDate(NowDateTime());
      copy.SetModifiedDate(copy.CreateDate());
      const QString error = copy.SaveToLocation(target);
      if (!error.isEmpty()) return error;
    } else {
      if (newGuid) {
        label->CreateGuid();
        guidChanged = true;
      }
      // The writer goes through a temporary file: a failed save leaves the old file whole.
      const QString error = label->SaveToLocation(target);
      if (!error.isEmpty()) return error;
      // Location, flags and saved date change only after the write has succeeded; until then the
      // label still counts as unsaved.
      label->SetLocation(target);
      if (TUserSettings* user = User()) user->CurrentLabelLocation = target;
      label->SetIsNew(false);
      label->SetModified(false);
      // The snapshots follow the label to its new place. Otherwise an undo would bring back the
      // old location, and the next save would write there.
      history->ResetIsNew();
      history->SetLocation(target);
      if (guidChanged) history->SetGuid(label->Guid());
      history->SavedModifiedDate = label->ModifiedDate();
      // The program's lock covers only the cache call and is released before the observer is told.
      if (TTemplateCache* cache = PrintContext().TemplateCache) {
        const TProgramLock lock(ProgramCriticalSection());
        cache->GetTemplate(target, label);
      }
      NotifyStateChanged();
      // Copies are not put in the history folder, and a failure there does not turn this save into
      // an error.
      SaveLabelToHistory();
    }
    AddToRecentLabels(target);
    RegisterUsage(QStringLiteral("saveTemplateToFile::done::WithDialog=") + BoolText(withDialog) +
                  QStringLiteral("::AsACopy=") + BoolText(saveAs == satSaveCopy) +
                  QStringLiteral("::fileName=") + target);
  } catch (...) {
    const QString error = CurrentExceptionMessage();
    AddToLog(QStringLiteral("Error to save the label: ") + error, lmtError);
    return error;
  }
  if (neverSaved) {
    QString text = Lang("cMsg046");
    // The real path: a folder macro means nothing to the user.
    text.replace(QStringLiteral("%s"), ExpandedPath(CurrentLabel()->Location()));
    ShowQuestion(QString(), text, QString(), dbYes, 10, 0, dtAuto);
  }
  return {};
}

// Returns the chosen path, or kOperationCanceledByUser when the dialog is cancelled or gives no
// file name.
QString TLabelDocument::ExecuteLabelSaveDialog(const QString& location, const QString& folder,
                                               TSaveAsType saveAs) {
  const QString title = Lang(saveAs == satSaveCopy ? "cMsg275" : "cMsg276");
  const QString proposed =
      SanitizeFileName(ExtractFileNameOnly(location), QStringLiteral("-"), true);
  QString chosen;
  if (UserInteraction().SelectFileToSave(folder, proposed,
                                         Lang("cMsg107") + QStringLiteral("|*") + kLabelExtension,
                                         kLabelExtension, title, 0, chosen) != mrOk ||
      chosen.isEmpty())
    return kOperationCanceledByUser;
  // A name typed without the extension gets it: "box" becomes "box.ktpl", while "box.KTPL" stays
  // as typed.
  if (!chosen.endsWith(kLabelExtension, Qt::CaseInsensitive)) chosen += kLabelExtension;
  return chosen;
}

// Keeps a further copy of each saved label. Failures are only logged, because the label itself is
// already written. The name joins the label's key and the time to the second, so two saves within
// one second share a name.
void TLabelDocument::SaveLabelToHistory() {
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
    QString error = ForceFolder(folder);
    if (error.isEmpty())
      error = label->SaveToLocation(
          folder + key + u'_' +
          QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")) +
          kLabelExtension);
    if (!error.isEmpty()) logError(error);
  } catch (...) {
    logError(CurrentExceptionMessage());
  }
}

void TLabelDocument::AddToRecentLabels(const QString& location) {
  TUserSettings* user = User();
  if (!user || location.isEmpty()) return;
  QStringList& recent = user->RecentTemplateLocations;
  // Removing before inserting keeps a location in the list once and brings it to the front: A, B,
  // C with C added gives C, A, B. Beyond 99 entries the oldest drop off the end.
  recent.removeAll(location);
  recent.prepend(location);
  while (recent.size() > kMaxRecentLabels) recent.removeLast();
}

}  // namespace kp
