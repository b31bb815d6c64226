/*
 * Carries out the designer's label file commands: creating, opening, copying, saving, restoring
 * and replacing labels. BuildCommands ties the window's actions to the methods here, and
 * UpdateStates switches them on or off by the current label. New labels are built first and then
 * handed to the window, while replaced content is loaded into a separate label and goes through
 * the document. A replacement takes over the location and GUID of the label it replaces, unless
 * that label was missing. Where a catalogue is installed it does the file picking, otherwise a
 * plain file dialog does.
 */
#include "gui/designer/window/LabelFileCommands.h"

#include "gui/designer/window/DesignerWindow.h"
#include "gui/shell/ShellContext.h"

#include "designer/LabelDocument.h"
#include "foundation/Exceptions.h"
#include "foundation/FileUtils.h"
#include "foundation/JsonHelpers.h"
#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "foundation/Result.h"
#include "foundation/SystemUtils.h"
#include "foundation/UserInteraction.h"
#include "model/settings/AppSettings.h"
#include "model/settings/FolderMacros.h"
#include "model/settings/UsageInfo.h"
#include "model/users/AccessRights.h"
#include "printdata/ImportContext.h"
#include "printdata/ImportSettings.h"
#include "render/VisualLabel.h"
#include "template/Design.h"
#include "template/Designs.h"
#include "template/LabelFileReader.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QToolBar>
#include <QWidget>

#include <exception>

namespace kp {

namespace labelfiles {

// Null while the program has no settings, so callers check it before reading or remembering a
// path.
TUserSettings* User() {
  TAppSettings* settings = AppSettings();
  return settings ? &settings->UserSettings : nullptr;
}

QString Lang(const char* key) { return GetLangConst(QString::fromLatin1(key)); }

// Puts the argument in place of the first "%s" by plain text replacement, so percent signs in a
// label name do no harm: "Copy %s" with "50% off" gives "Copy 50% off". A text without "%s" comes
// back unchanged.
QString WithArgument(const char* key, const QString& argument) {
  QString text = Lang(key);
  const qsizetype at = text.indexOf(QStringLiteral("%s"));
  if (at >= 0) text.replace(at, 2, argument);
  return text;
}

QString Quoted(const QString& text) { return u'"' + text + u'"'; }

// Stays empty when no folder is set, so that callers can test for it; otherwise it ends with a
// delimiter.
QString LabelsFolder() {
  const TAppSettings* settings = AppSettings();
  const QString folder = settings ? settings->Locations.Folders.Labels : QString();
  return folder.isEmpty() ? QString() : IncludeTrailingDelimiter(folder);
}

// The open dialog's filter of every label form the reader takes.
QString LabelFilesFilter() {
  return Lang("cCatalogCaption_Labels") + QStringLiteral("|*.ktpl;*.ktpj;*.ktpz;*.ktoz");
}

// Without an answer that changes it, a question asked again would repeat for ever.
constexpr int kMaxNameQuestions = 20;

}  // namespace labelfiles

TLabelFileCommands::TLabelFileCommands(IDesignerWindow& window) : window_(window) {
  BuildCommands();
}

// Shows the message itself when the right is missing, so a caller only has to return.
bool TLabelFileCommands::CheckDesignRight() const {
  if (window_.CanDesign()) return true;
  TResult result;
  ReportInsufficientRights(false, result);
  return false;
}

void TLabelFileCommands::BuildCommands() {
  IDesignerWindow& w = window_;
  QAction* saveAs = w.AddAction(QStringLiteral("actSaveAs"), QStringLiteral("Save as..."),
                                QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), false);
  QAction* saveCopy =
      w.AddAction(QStringLiteral("actSaveACopy"), QStringLiteral("Save a copy..."), {}, false);
  QAction* load = w.AddAction(QStringLiteral("actLoadTemplateFromFile"),
                              QStringLiteral("Load from a file..."), {}, true);
  QAction* paste = w.AddAction(QStringLiteral("actPasteTemplateFromClipboard"),
                               QStringLiteral("Paste from clipboard"), {}, true);
  QAction* restore = w.AddAction(QStringLiteral("actRestoreTemplateFromHistory"),
                                 QStringLiteral("Restore from history..."), {}, true);
  QAction* show = w.AddAction(QStringLiteral("actShowInExplorer"),
                              QStringLiteral("Show in file manager"), {}, false);
  // The window's widget owns the menu, which is why the handler below can keep the plain pointer.
  auto* menu = new QMenu(w.Widget());
  menu->setObjectName(QStringLiteral("pmenuTemplateActions"));
  menu->addAction(restore);
  menu->addSeparator();
  menu->addAction(saveAs);
  menu->addAction(saveCopy);
  menu->addSeparator();
  menu->addAction(load);
  menu->addAction(paste);
  menu->addSeparator();
  menu->addAction(show);

  // Several of the actions handled from here on are not added above: the window must already have
  // them under these names.
  w.SetActionHandler(QStringLiteral("actSaveTemplate"), [this] {
    window_.Document().SaveCurrentLabel();
    window_.RefreshAfterChange();
  });
  w.SetActionHandler(QStringLiteral("actUndo"), [this] { window_.Document().Undo(); });
  w.SetActionHandler(QStringLiteral("actRedo"), [this] { window_.Document().Redo(); });
  w.SetActionHandler(QStringLiteral("actSaveAs"), [this] { SaveUnder(satSaveAs); });
  w.SetActionHandler(QStringLiteral("actSaveACopy"), [this] { SaveUnder(satSaveCopy); });
  w.SetActionHandler(QStringLiteral("actNewTemplate"), [this] { NewTemplate(); });
  w.SetActionHandler(QStringLiteral("actOpenTemplate"), [this] { OpenTemplate(); });
  w.SetActionHandler(QStringLiteral("actRecentLabels"), [this] { OpenRecentTemplate(); });
  w.SetActionHandler(QStringLiteral("actCopyTemplate"), [this] { CopyTemplate(); });
  w.SetActionHandler(QStringLiteral("actLoadTemplateFromFile"), [this] { LoadTemplateFromFile(); });
  w.SetActionHandler(QStringLiteral("actPasteTemplateFromClipboard"),
                     [this] { PasteTemplateFromClipboard(); });
  w.SetActionHandler(QStringLiteral("actRestoreTemplateFromHistory"),
                     [this] { RestoreTemplateFromHistory(); });
  w.SetActionHandler(QStringLiteral("actShowInExplorer"), [this] { ShowInFileManager(); });
  w.SetActionHandler(QStringLiteral("actTemplateActions"), [this, menu] {
    QAction* action = window_.Action(QStringLiteral("actTemplateActions"));
    // The toolbar has no widget for an action it does not show; then the menu opens at the mouse
    // pointer instead of under the button.
    QWidget* button = window_.LabelToolBar()->widgetForAction(action);
    menu->popup(button ? button->mapToGlobal(QPoint(0, button->height())) : QCursor::pos());
  });
}

// Serves both "Save as" and "Save a copy"; kind alone makes the difference.
void TLabelFileCommands::SaveUnder(TSaveAsType kind) {
  TLabelDocument& document = window_.Document();
  const TVisualLabel* label = document.CurrentLabel();
  if (!label) return;
  // The macros are expanded before the folder is taken, because QFileInfo treats a macro as an
  // ordinary part of the path.
  const QString error =
      document.SaveTemplateToFile(label->Location(), true, false, kind,
                                  QFileInfo(ExpandFolderMacros(label->Location())).absolutePath());
  // Cancelling also comes back as an error text, but it needs no message. The window is refreshed
  // in either case.
  if (!error.isEmpty() && error != kOperationCanceledByUser)
    ShowQuestion(QString(), error, QString(), dbYes, 0, 0, dtError);
  window_.RefreshAfterChange();
}

void TLabelFileCommands::UpdateStates() {
  const TLabelDocument& document = window_.Document();
  const TVisualLabel* label = document.CurrentLabel();
  // A name the window has no action for is passed over.
  const auto enable = [this](const char* name, bool value) {
    if (QAction* action = window_.Action(QString::fromLatin1(name))) action->setEnabled(value);
  };
  // Saving needs unsaved changes in the current label, not just an open label.
  enable("actSaveTemplate", label && document.IsModified(document.CurrentIndex()));
  enable("actUndo", document.CanUndo());
  enable("actRedo", document.CanRedo());
  for (const char* name :
       {"actCopyTemplate", "actLoadTemplateFromFile", "actSaveAs", "actSaveACopy",
        "actRestoreTemplateFromHistory", "actShowInExplorer", "actTemplateActions"})
    enable(name, label != nullptr);
  // A label marked missing has no properties to edit, though the commands above stay on, so that
  // its content can still be loaded or restored.
  enable("actLabelProperties", label && !label->IsLabelMissing());
}

// New labels.

QString TLabelFileCommands::AskNewLabelName(const QString& caption, const QString& question,
                                            QString name) {
  // Asks until the name is usable as a file name. An empty result means that the user cancelled or
  // that the rounds ran out, and callers treat both as cancelled.
  for (int round = 0; round < labelfiles::kMaxNameQuestions; ++round) {
    if (ShowInputQuestion(caption, name, question) != mrOk) return {};
    name = name.trimmed();
    if (name.isEmpty()) {
      ShowQuestion(QString(),
                   labelfiles::Lang("cMsg737") + u' ' + labelfiles::Lang("cMsg413") + u'.',
                   QString(), dbYes, 0, 0, dtWarn);
      continue;
    }
    if (!HasInvalidFileNameChars(name)) return name;
    if (ShowQuestion(QString(), labelfiles::Lang("cMsg003"), QString(), dbYesNo, 0, 0, dtQuest) ==
        mrOk)
      name = SanitizeFileName(name, QStringLiteral("-"), true).trimmed();
  }
  return {};
}

// The design right is checked here for both kinds of new label; the two methods it leads to do not
// check it again.
void TLabelFileCommands::NewTemplate() {
  if (!CheckDesignRight()) return;
  int selected = 0;
  if (ShowSelectQuestionFromText(labelfiles::Lang("cMsg728"), QString(),
                                 labelfiles::Lang("cMsg293") + u'\n' + labelfiles::Lang("cMsg294"),
                                 selected, dbYesCancel, 0, 0, dtAuto, {}, {}, 0, nullptr,
                                 labelfiles::Lang("cMsg145")) != mrOk)
    return;
  // The index follows the order of the two lines in the question: 0 is the blank label, 1 the
  // catalogue.
  if (selected == 0)
    NewBlankTemplate();
  else if (selected == 1)
    NewTemplateFromCatalog();
}

// Asks for everything that can be cancelled before the label exists, so an empty name leaves the
// window as it was.
void TLabelFileCommands::NewBlankTemplate() {
  RegisterUsage(QStringLiteral("newBlankTemplate::begin"));
  const QString name =
      AskNewLabelName(labelfiles::Lang("cMsg145"), labelfiles::Lang("cMsg146"), QString());
  if (name.isEmpty()) return;
  // Valid only until the new label is shown, so the import settings and page setup are taken from
  // it before that.
  const TVisualLabel* previous = window_.CurrentLabel();
  const bool copyImport = previous && ShowQuestion(QString(), labelfiles::Lang("cMsg624"),
                                                   QString(), dbYesNo, 0, 0, dtQuest) == mrOk;
  auto label = std::make_unique<TVisualLabel>(nullptr, name);
  if (copyImport) label->ImportSettings().Assign(previous->ImportSettings());
  // The properties dialog asks for the size. Without it the label takes the page setup of the
  // label open before, else one 100 x 50 mm label per page, so that it can be drawn on at once.
  if (label->GetDesign()) {
    TLabelPrintSettings& print = label->GetDesign()->Source->ActualPrintSettings();
    // With a properties dialog the size is left at 0 x 0 for the user to fill in; the other two
    // branches must give a usable size, as no dialog follows.
    if (OnEditLabelProperties) {
      print.SetWidth(0);
      print.SetHeight(0);
    } else if (previous && previous->Designs().Count() > 0) {
      print.Assign(previous->Designs().First()->ActualPrintSettings());
    } else {
      print.SetWidth(100);
      print.SetHeight(50);
      // The paper is as large as the label, with no margins and a 1 x 1 grid, so the page holds
      // exactly one label.
      print.SetPaperWidth(100);
      print.SetPaperHeight(50);
      print.SetMarginsLeft(0);
      print.SetMarginsTop(0);
      print.SetMarginsRight(0);
      print.SetMarginsBottom(0);
      print.SetHorizontalCount(1);
      print.SetVerticalCount(1);
    }
  }
  // The window takes over the label here. From now on it is reached through CurrentLabel, as the
  // local pointer is empty.
  window_.ShowNewLabel(std::move(label));
  RegisterUsage(QStringLiteral("newBlankTemplate::done::templateName=") + name);
  // Works on the current label, so it has to follow ShowNewLabel.
  ShowLabelProperties(true);
  // Fetched again because the properties dialog can change the label. The hint below is for labels
  // without a data source: if import settings with a source were copied from the previous label,
  // it does not appear.
  const TVisualLabel* shown = window_.CurrentLabel();
  const auto* import =
      shown ? dynamic_cast<const TImportSettings*>(&shown->ImportSettings()) : nullptr;
  if (shown && !(import && import->HasImportSources(true)))
    ShowQuestion(QString(), labelfiles::Lang("cMsg544"), QString(), dbYes, 0, 0, dtAuto);
}

void TLabelFileCommands::NewTemplateFromCatalog() {
  QString chosen;
  // An installed catalogue replaces the file dialog. Any answer other than 1, or an empty
  // selection, counts as cancelled.
  if (const TCatalogExecute& catalog = ShellContext().CatalogExecute) {
    TFileSelectionOptions options;
    options.ItemKind = 5;  // predefined labels
    options.MultiSelect = false;
    const TVisualLabel* current = window_.CurrentLabel();
    options.DataRec = current ? current->DynamicData() : nullptr;
    if (catalog(options) != 1 || options.SelectedPaths.isEmpty()) return;
    chosen = options.SelectedPaths.first();
  } else if (!UserInteraction().SelectFileToOpen(
                 ExpandFolderMacros(QStringLiteral("[PredefinedLabels]")), QString(),
                 labelfiles::LabelFilesFilter(), 0, chosen) ||
             chosen.isEmpty()) {
    return;
  }
  RegisterUsage(QStringLiteral("newTemplateFromCatalog::begin"));
  const QString name = AskNewLabelName(
      labelfiles::Lang("cMsg145"), labelfiles::Lang("cMsg146"),
      ExtractFileNameOnly(chosen) + QStringLiteral(" - ") + labelfiles::Lang("cMsg069"));
  if (name.isEmpty()) return;
  std::unique_ptr<TVisualLabel> label;
  // A failure to read is logged and not passed on, which leaves label null for the fallback below.
  try {
    label = TVisualLabel::CreateFromLocation(chosen, name);
  } catch (const std::exception& e) {
    AddToLog(QStringLiteral("Error to load the label from catalog while creating a new label: ") +
                 QString::fromUtf8(e.what()),
             lmtError);
  }
  // A predefined label that cannot be read still gives the new label, marked missing.
  if (!label) {
    label = std::make_unique<TVisualLabel>(nullptr, name);
    label->SetIsLabelMissing(true);
  }
  window_.ShowNewLabel(std::move(label));
  RegisterUsage(QStringLiteral("newTemplateFromCatalog::done::templateName=") + name);
}

void TLabelFileCommands::CopyTemplate() {
  if (!CheckDesignRight()) return;
  const TVisualLabel* label = window_.CurrentLabel();
  if (!label) return;
  RegisterUsage(QStringLiteral("copyLabel::begin::CurrentLabel=") +
                labelfiles::Quoted(label->GetName()));
  // Proposes the old name with a suffix, so that the copy does not start out under the same name.
  const QString name = AskNewLabelName(
      labelfiles::Lang("cMsg163"), labelfiles::WithArgument("cMsg164", label->GetName()),
      label->GetName() + QStringLiteral(" - ") + labelfiles::Lang("cMsg069"));
  if (name.isEmpty()) return;
  // New, with a new GUID, new dates and the location name plus ".ktpl".
  window_.ShowNewLabel(std::make_unique<TVisualLabel>(window_.CurrentLabel(), name));
  RegisterUsage(QStringLiteral("copyLabel::done::newLabel=") + labelfiles::Quoted(name));
}

// Opening.

void TLabelFileCommands::OpenTemplate() {
  TUserSettings* user = labelfiles::User();
  // Starts in the folder of the label opened last, or in the labels folder when none is
  // remembered.
  const QString last = user ? user->OpenLabelPath : QString();
  const QString folder = last.isEmpty() ? labelfiles::LabelsFolder()
                                        : QFileInfo(ExpandFolderMacros(last)).absolutePath();
  // True also when the user cancelled in the catalogue, so that no second dialog opens after it.
  if (OpenLabelWithCatalog(folder, TFileSelectionDialogType::Files)) return;
  QString chosen;
  if (!UserInteraction().SelectFileToOpen(folder, QString(), labelfiles::LabelFilesFilter(), 0,
                                          chosen) ||
      chosen.isEmpty())
    return;
  window_.OpenLabel(chosen);
  if (user) user->OpenLabelPath = chosen;
}

// Returns false only when no catalogue is installed, which tells the caller to use its own dialog.
// True means that the catalogue was shown, whatever the user did in it.
bool TLabelFileCommands::OpenLabelWithCatalog(const QString& startFolder,
                                              TFileSelectionDialogType dialogType) {
  const TCatalogExecute& catalog = ShellContext().CatalogExecute;
  if (!catalog) return false;
  TFileSelectionOptions options;
  options.ItemKind = 0;  // labels
  options.DialogType = dialogType;
  options.Caption = labelfiles::Lang("cCatalogCaption_OpenLabel");
  options.MultiSelect = true;
  options.IsSelectionDialog = true;
  const TVisualLabel* current = window_.CurrentLabel();
  if (dialogType == TFileSelectionDialogType::Files && !startFolder.isEmpty())
    options.InitialPath = IncludeTrailingDelimiter(startFolder);
  // The history view needs the label whose saved copies are wanted; the other views do not.
  if (dialogType == TFileSelectionDialogType::History) options.VisualLabel = current;
  options.DataRec = current ? current->DynamicData() : nullptr;
  if (catalog(options) != 1 || options.SelectedPaths.isEmpty()) return true;
  // A history copy is not opened as a label of its own: it replaces the content of the current
  // one, and only the first selected path counts.
  if (dialogType == TFileSelectionDialogType::History) {
    RestoreFromFile(options.SelectedPaths.first());
    return true;
  }
  TUserSettings* user = labelfiles::User();
  // Opens all selected labels in turn. The path is remembered each time, so the last one decides
  // where the next open dialog starts.
  for (const QString& location : options.SelectedPaths) {
    window_.OpenLabel(location);
    if (user) user->OpenLabelPath = location;
  }
  return true;
}

void TLabelFileCommands::OpenRecentTemplate() {
  if (OpenLabelWithCatalog(QString(), TFileSelectionDialogType::Recent)) return;
  const TUserSettings* user = labelfiles::User();
  if (!user || user->RecentTemplateLocations.isEmpty()) return;
  // A copy, so that the selected index still fits even if the user's list changes meanwhile. The
  // question shows the locations shortened by folder macros, but the entry as stored is opened.
  const QStringList recent = user->RecentTemplateLocations;
  QStringList items;
  for (const QString& location : recent) items.append(CollapseFolderMacros(location));
  int selected = 0;
  if (ShowSelectQuestion(labelfiles::Lang("cCatalogCaption_OpenLabel"), QString(), items,
                         selected) != mrOk ||
      selected < 0 || selected >= recent.size())
    return;
  window_.OpenLabel(recent[selected]);
}

// Content replacements.

void TLabelFileCommands::LoadTemplateFromFile() {
  if (!CheckDesignRight()) return;
  const TVisualLabel* label = window_.CurrentLabel();
  if (!label) return;
  RegisterUsage(QStringLiteral("loadTemplateFromFile::begin"));
  // Noted before the replacement, because it decides several steps below and the current label
  // changes in between.
  const bool missing = label->IsLabelMissing();
  // For a missing label the dialog starts where its file should have been, as the file may have a
  // new name there.
  const QString folder =
      missing ? QFileInfo(ExpandFolderMacros(label->Location())).absolutePath() : QString();
  QString chosen;
  if (!UserInteraction().SelectFileToOpen(folder, QString(), labelfiles::LabelFilesFilter(), 0,
                                          chosen) ||
      chosen.isEmpty())
    return;
  // Copied as values, since label must not be relied on once its content is replaced.
  const QString location = label->Location();
  const QString guid = label->Guid();
  // A file that cannot be read gives an empty label marked missing, which replaces the content.
  TVisualLabel loaded;
  loaded.LoadFromLocation(chosen);
  // A missing label gives up its old identity: the loaded label keeps its own location and GUID,
  // so later saves go by those and not by the path that could not be read.
  if (missing) {
    AddToLog(QStringLiteral("The user replaced the missing label \"%1\" with \"%2\" in Designer.")
                 .arg(CollapseFolderMacros(location), CollapseFolderMacros(chosen)),
             lmtInfo);
  } else {
    // The next save overwrites the label's own file with the loaded content.
    loaded.SetLocation(location);
    loaded.SetGuid(guid);
  }
  window_.Document().ReplaceCurrentLabelContent(loaded);
  RegisterUsage(QStringLiteral("loadTemplateFromFile::done::fileName=") + chosen);
  // Showing the label again makes the window follow the change from missing to loaded.
  if (missing) window_.ShowLabel(window_.Document().CurrentIndex());
}

// Reads the clipboard text as a label in JSON form. Nothing in the document changes until the
// whole text has been read without an error.
void TLabelFileCommands::PasteTemplateFromClipboard() {
  if (!CheckDesignRight()) return;
  const TVisualLabel* label = window_.CurrentLabel();
  if (!label) return;
  RegisterUsage(QStringLiteral("pasteTemplateFromClipboard::begin"));
  TLabelTemplate pasted;
  QString error;
  try {
    Json obj;
    QString reason;
    const QString text = UserInteraction().GetClipboardText();
    // The checks build on each other: text present, valid JSON, a JSON object, then a label. The
    // first that fails sets the error and the rest are skipped.
    if (text.trimmed().isEmpty()) {
      error = labelfiles::Lang("cMsg223");
    } else if (!ParseJSONTextWithReason(text, obj, reason)) {
      error = QStringLiteral("Error parsing JSON: ") + reason;
    } else if (!obj.is_object()) {
      error = QStringLiteral("Error parsing JSON: the text holds no JSON object.");
    } else {
      pasted.Clear(false, true);
      error = LabelTemplateFromJSON(&obj, pasted);
      // A label needs a design to draw on, so a text without designs gets the default one.
      if (pasted.Designs().IsEmpty()) pasted.Designs().CreateDefaultDesign();
    }
  } catch (...) {
    // Any exception from the clipboard or the reader becomes an error text and takes the same way
    // as the failed checks: logged, shown, nothing replaced.
    error = CurrentExceptionMessage();
  }
  if (!error.isEmpty()) {
    AddToLog(QStringLiteral("Error to paste from clipboard the label ") +
                 labelfiles::Quoted(label->Location()) + QStringLiteral(": ") + error,
             lmtError);
    ShowQuestion(QString(), QStringLiteral("The clipboard holds no label. ") + error, QString(),
                 dbYes, 0, 0, dtError);
    return;
  }
  TVisualLabel replacement(&pasted);
  // The pasted content takes the place of the current label, so it keeps that label's file and
  // GUID and the next save goes there.
  replacement.SetLocation(label->Location());
  replacement.SetGuid(label->Guid());
  window_.Document().ReplaceCurrentLabelContent(replacement);
  RegisterUsage(QStringLiteral("pasteTemplateFromClipboard::done"));
}

void TLabelFileCommands::RestoreTemplateFromHistory() {
  if (!CheckDesignRight()) return;
  const TVisualLabel* label = window_.CurrentLabel();
  const TAppSettings* settings = AppSettings();
  if (!label || !settings) return;
  RegisterUsage(QStringLiteral("restoreTemplateFromHistory::begin"));
  // The catalogue's history view restores the chosen copy itself; the file dialog below is for a
  // program without a catalogue.
  if (OpenLabelWithCatalog(QString(), TFileSelectionDialogType::History)) return;
  // The copies that SaveLabelToHistory wrote for this label.
  const QString folder =
      IncludeTrailingDelimiter(settings->Locations.Folders.History) + QStringLiteral("Labels/");
  // The key begins the file names in the filter. For the key "K1" the pattern is "K1_*.ktpl",
  // which leaves out the copies of other labels in the same folder.
  const QString key =
      SanitizeFileName(label->GetGuidOrHashOfNameIfNoGuid(), QStringLiteral("-"), true);
  QString chosen;
  if (!UserInteraction().SelectFileToOpen(
          folder, QString(),
          labelfiles::Lang("cMsg107") + QStringLiteral("|") + key + QStringLiteral("_*.ktpl"), 0,
          chosen) ||
      chosen.isEmpty())
    return;
  RestoreFromFile(chosen);
}

// The common last step of both ways to pick a history copy, from the catalogue and from the file
// dialog.
void TLabelFileCommands::RestoreFromFile(const QString& chosen) {
  const TVisualLabel* label = window_.CurrentLabel();
  if (!label) return;
  TVisualLabel restored;
  restored.LoadFromLocation(chosen);
  // The restored content goes back under the label's own location and GUID, not those of the
  // history copy. A missing label takes over what the copy brings.
  if (!label->IsLabelMissing()) {
    restored.SetLocation(label->Location());
    restored.SetGuid(label->Guid());
  }
  window_.Document().ReplaceCurrentLabelContent(restored);
  RegisterUsage(QStringLiteral("restoreTemplateFromHistory::done::fileName=") + chosen);
}

// Lets the dialog edit a copy and applies it only when the dialog is accepted. Without a dialog
// installed it does nothing.
void TLabelFileCommands::ShowLabelProperties(bool newBlankLabel) {
  if (!CheckDesignRight()) return;
  TVisualLabel* label = window_.CurrentLabel();
  if (!label || !OnEditLabelProperties) return;
  TVisualLabel copy;
  copy.Assign(label);
  if (!OnEditLabelProperties(copy, newBlankLabel)) return;
  // Whether the print data is stored in the label has been switched, so the print data counts as
  // changed even though no record is different. Compared before the copy is applied, while the
  // label still has the old value.
  if (copy.StorePrintDataInLabel() != window_.CurrentLabel()->StorePrintDataInLabel())
    if (TImportContext* context = window_.CurrentImportContext()) context->PrintDataChanged = true;
  // The design selected now stays selected, whatever index the copy carries after the dialog.
  copy.SetDesignIndex(window_.CurrentLabel()->DesignIndex());
  window_.Document().ApplyLabelProperties(copy);
}

void TLabelFileCommands::ShowInFileManager() {
  const TVisualLabel* label = window_.CurrentLabel();
  if (!label) return;
  // The desktop's file manager opens the label's folder; a label never saved has none yet.
  const QString location = ExpandFolderMacros(label->Location());
  // A location without a slash is a bare name: "Box.ktpl" leads to the labels folder,
  // "/data/Box.ktpl" to "/data".
  const bool hasFolder = location.contains(u'/');
  const QString folder =
      hasFolder ? QFileInfo(location).absolutePath() : labelfiles::LabelsFolder();
  if (folder.isEmpty()) return;
  const QString error = ShellOpen(0, QStringLiteral("open"), folder, QString(), QString(), 1, true);
  // A failure is only logged, as nothing in the label depends on it.
  if (!error.isEmpty()) AddToLog(error, lmtWarn);
}

}  // namespace kp
