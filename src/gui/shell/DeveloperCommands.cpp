/*
 * Builds the main window's developer buttons and carries out the actions behind them. The mode
 * flag is one program-wide value: the check at the start sets it and Show reads it, so the check
 * has to run first for the buttons to appear. A click asks for an action by caption, and the
 * position picked is what RunAction switches on. Static functions build the texts and upgrade the
 * templates, returning a result or message, while RunAction and the click handlers deal with
 * dialogs, files and the clipboard.
 */
#include "gui/shell/DeveloperCommands.h"

#include "barcode/AllBarcodes.h"
#include "designer/LabelDocument.h"
#include "foundation/Conversions.h"
#include "foundation/FoundationContext.h"
#include "foundation/JsonHelpers.h"
#include "foundation/LogSaver.h"
#include "foundation/SafeFile.h"
#include "foundation/UserInteraction.h"
#include "gui/shell/DialogParent.h"
#include "model/settings/AppSettings.h"
#include "print/outputs/PrintOutputSupport.h"
#include "render/RenderingTextSelfTest.h"
#include "scripting/formula/FormulaFunctionsMain.h"
#include "template/LabelTemplate.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QToolButton>
#include <QWidget>

namespace kp {

namespace {

// The kinds of value a formula parameter takes, by name.
QStringList AllowedTypeNames(const TFormulaFuncParam& param) {
  // The names come out in the order of this table, whatever order the parameter lists its kinds
  // in.
  static const std::pair<TFieldDataType, const char*> kNames[] = {
      {ptString, "string"},   {ptFloat, "float"},        {ptDate, "date"},
      {ptInteger, "integer"}, {ptBoolean, "boolean"},    {ptBLOB, "blob"},
      {ptArray, "array"},     {ptFormula, "formula"},    {ptEmpty, "empty"},
      {ptJSONObject, "json"}, {ptJSONArray, "jsonArray"}};
  QStringList names;
  for (const auto& [type, name] : kNames)
    if (param.Allows(type)) names << QString::fromLatin1(name);
  return names;
}

// A sample value of the first kind the parameter takes, as written in a call.
QString SampleValue(const TFormulaFuncParam& param) {
  // The first predefined value goes before the made-up samples. A string is put in quotes, so abc
  // gives 'abc', while the number 5 stays 5.
  if (!param.PredefinedValues.isEmpty()) {
    const QVariant& value = param.PredefinedValues.front();
    return value.typeId() == QMetaType::QString ? u'\'' + value.toString() + u'\''
                                                : value.toString();
  }
  // The first match wins: a parameter that takes both strings and integers gets 'text'.
  if (param.Allows(ptString)) return QStringLiteral("'text'");
  if (param.Allows(ptInteger)) return QStringLiteral("1");
  if (param.Allows(ptFloat)) return QStringLiteral("1.5");
  if (param.Allows(ptBoolean)) return QStringLiteral("true");
  if (param.Allows(ptDate)) return QStringLiteral("'2026-01-31'");
  // Reached when none of the kinds above is allowed, for instance by a parameter that takes just
  // arrays.
  return QStringLiteral("[Field]");
}

}  // namespace

// Returns a reference so that callers can set the flag as well as read it; the value lasts until
// the program ends.
bool& DeveloperMode() {
  static bool on = false;
  return on;
}

QString DeveloperDigestFile() {
  const TAppSettings* settings = AppSettings();
  // Without settings or a data folder the name is empty, and the start check then fails to open
  // the file and stops.
  if (!settings || settings->Locations.Folders.Data.isEmpty()) return {};
  return IncludeTrailingDelimiter(settings->Locations.Folders.Data) +
         QStringLiteral("developer.sha256");
}

void CheckDeveloperModeAtStart(QWidget* parent) {
  const Qt::KeyboardModifiers all = Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier;
  // Asks the system which keys are down now, since at the start no key event need have reached the
  // program yet.
  if ((QGuiApplication::queryKeyboardModifiers() & all) != all) return;
  QFile file(DeveloperDigestFile());
  if (!file.open(QIODevice::ReadOnly)) return;
  // toHex below gives lower-case digits, so a digest stored in capitals or with a line end still
  // matches.
  const QByteArray digest = file.readAll().trimmed().toLower();
  if (digest.isEmpty()) return;
  QString phrase;
  if (ShowInputQuestion(QString(), phrase, QStringLiteral("Pass phrase:"), dbYesCancel, 0, 0,
                        dtQuest, {}, true, {}, HandleOfWindow(parent), nullptr, false,
                        true) != mrOk)
    return;
  // Assigns the result either way: a wrong phrase switches the mode off, while a cancelled
  // question leaves it as it was.
  DeveloperMode() =
      QCryptographicHash::hash(phrase.toUtf8(), QCryptographicHash::Sha256).toHex() == digest;
  if (DeveloperMode()) AddToLog(QStringLiteral("Developer mode is on."), lmtWarn);
}

// The bar is the Qt parent of both buttons and deletes them, which is why this class does not.
TDeveloperCommands::TDeveloperCommands(QWidget* bar) : bar_(bar) {
  btnTest_ = new QToolButton(bar);
  btnTest_->setObjectName(QStringLiteral("btnTest"));
  btnTest_->setText(QStringLiteral("Test"));
  btnTest_->setToolTip(QStringLiteral("Run the rendering-text self-test"));
  btnDeveloper_ = new QToolButton(bar);
  btnDeveloper_->setObjectName(QStringLiteral("btnDeveloper"));
  btnDeveloper_->setText(QStringLiteral("Developer"));
  for (QToolButton* button : {btnTest_, btnDeveloper_}) {
    button->setAutoRaise(true);
    button->setStyleSheet(QStringLiteral("QToolButton { color: white; padding: 3px 8px; }"));
    // Hidden explicitly, as child widgets would otherwise appear together with the bar.
    button->hide();
  }
  // The handlers capture this object, while the connections end with the bar or the button. The
  // object must therefore live as long as the buttons can be clicked.
  QObject::connect(btnDeveloper_, &QToolButton::clicked, bar, [this] { btnDeveloperClick(); });
  QObject::connect(btnTest_, &QToolButton::clicked, bar, [this] { btnTestClick(); });
}

void TDeveloperCommands::Show() {
  btnTest_->setVisible(DeveloperMode());
  btnDeveloper_->setVisible(DeveloperMode());
}

// The order must follow TAction, because a position in this list is used as the action number: the
// third caption is index 2, daSaveBarcodeTypesToFile. A new action needs its caption at the same
// place.
QStringList TDeveloperCommands::ActionCaptions() {
  return {QStringLiteral("Save all templates with random data as images"),
          QStringLiteral("Set main domain to normal"),
          QStringLiteral("Save all supported barcode types as string list to a file"),
          QStringLiteral("Copy all supported barcode types as string list with IDs"),
          QStringLiteral("Copy all formula functions with their descriptions to JSON."),
          QStringLiteral("Hide debug buttons"),
          QStringLiteral("Upgrade all templates in a folder And Delete the old ones"),
          QStringLiteral("Allow to save in Predefined Labels catalog"),
          QStringLiteral("Set main domain to debug")};
}

void TDeveloperCommands::btnDeveloperClick() {
  int index = 0;
  if (ShowSelectQuestion(QString(), QStringLiteral("Action:"), ActionCaptions(), index, dbYesCancel,
                         0, 0, dtQuest, {}, {}, HandleOfWindow(bar_)) != mrOk)
    return;
  RunAction(index);
}

void TDeveloperCommands::RunAction(int index) {
  TAppSettings* settings = AppSettings();
  switch (index) {
    // Both actions change the address in the settings object in memory; nothing is saved here.
    case daSetMainDomainNormal:
    case daSetMainDomainDebug:
      if (settings)
        settings->NetParams.SiteAddress =
            index == daSetMainDomainNormal ? kProductionSiteAddress : kTestSiteAddress;
      break;
    case daSaveBarcodeTypesToFile: {
      const TAllBarcodes* barcodes = AllBarcodes();
      // Leaves before the file dialog, so nobody is asked for a name when there is nothing to
      // write.
      if (!barcodes) break;
      QString file;
      if (UserInteraction().SelectFileToSave(
              QString(), QStringLiteral("barcodes.txt"), QStringLiteral("Text files (*.txt)|*.txt"),
              QStringLiteral(".txt"), QString(), HandleOfWindow(bar_), file) != mrOk)
        break;
      QStringList lines;
      for (const TBarcode& barcode : barcodes->items) lines << barcode.BarcodeCaption;
      // Captions go out as UTF-8, one a line, with a line feed after the last one too. An empty
      // result means success.
      const QString error = WriteFileSafely(file, (lines.join(u'\n') + u'\n').toUtf8());
      if (!error.isEmpty())
        ShowQuestion(QString(), error, QString(), dbYes, 0, 0, dtError, {}, {},
                     HandleOfWindow(bar_));
      break;
    }
    case daCopyBarcodeTypesWithIds:
      UserInteraction().SetClipboardText(BarcodeTypesWithIds());
      break;
    case daCopyFormulaFunctions:
      UserInteraction().SetClipboardText(FormulaFunctionsJson());
      break;
    // The mode itself stays on, so the next Show brings the buttons back.
    case daHideDebugButtons:
      btnDeveloper_->hide();
      btnTest_->hide();
      break;
    case daUpgradeTemplatesInFolder: {
      const QString start =
          settings ? settings->Locations.FindResourceFolder(QStringLiteral("labels")) : QString();
      QString folder;
      if (UserInteraction().SelectFolder(QStringLiteral("Upgrade all templates in a folder"), start,
                                         HandleOfWindow(bar_), folder) != mrOk)
        break;
      // The outcome is shown as it comes; its "ERROR: " prefix decides between the error and the
      // information dialog, so the prefix must stay the same in both places.
      const QString outcome = UpgradeTemplatesInFolder(folder);
      ShowQuestion(QString(), outcome, QString(), dbYes, 0, 0,
                   outcome.startsWith(QStringLiteral("ERROR: ")) ? dtError : dtInfo, {}, {},
                   HandleOfWindow(bar_));
      break;
    }
    case daAllowSaveInPredefinedLabels:
      // A static flag shared by all documents; no action here takes it back.
      TLabelDocument::AllowToSaveInPredefinedLabels = true;
      break;
    default:  // saving templates as images does nothing
      break;
  }
}

QString TDeveloperCommands::BarcodeTypesWithIds() {
  const TAllBarcodes* barcodes = AllBarcodes();
  QStringList lines;
  if (barcodes)
    for (const TBarcode& barcode : barcodes->items)
      lines << QString::number(barcode.BarcodeType) + QStringLiteral(" - ") +
                   barcode.BarcodeCaption;
  // The line break stands between entries, not after the last. Without a barcode list the text is
  // empty.
  return lines.join(QStringLiteral("\r\n"));
}

QString TDeveloperCommands::FormulaFunctionsJson() {
  Json all = Json::object();
  if (const TFormulaFunctions* catalogue = FormulaFunctionsMain()) {
    for (const auto& entry : catalogue->Entries) {
      if (entry->Name.isEmpty()) continue;
      QStringList placeholders;
      QStringList samples;
      Json parameters = Json::array();
      for (int i = 0; i < static_cast<int>(entry->Params.size()); ++i) {
        const TFormulaFuncParam& param = entry->Params[i];
        // Placeholders count from 1. A function F taking a string and then an integer gets the key
        // "F(param1, param2)" and, lacking its own example, the example "F('text', 1)".
        placeholders << QStringLiteral("param%1").arg(i + 1);
        samples << SampleValue(param);
        Json kinds = Json::array();
        for (const QString& kind : AllowedTypeNames(param)) kinds.push_back(kind.toStdString());
        parameters.push_back(
            Json{{"description", param.Description.toStdString()}, {"accepts", kinds}});
      }
      const QString call = entry->Name + u'(' + placeholders.join(QStringLiteral(", ")) + u')';
      const QString example = entry->Example.isEmpty()
                                  ? entry->Name + u'(' + samples.join(QStringLiteral(", ")) + u')'
                                  : entry->Example;
      // The call text is the key, so a later entry with the same name and number of parameters
      // replaces an earlier one.
      all[call.toStdString()] = Json{{"description", entry->Description.toStdString()},
                                     {"parameters", parameters},
                                     {"example", example.toStdString()}};
    }
  }
  return QString::fromStdString(all.dump(4));
}

// Handles the files one by one and stops at the first failure; files done before it stay upgraded.
QString TDeveloperCommands::UpgradeTemplatesInFolder(const QString& folder) {
  const int version = CurrentProgramVersion();
  QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
  // The whole list is gathered before any work, because saving adds files to the very folders
  // being walked.
  QStringList paths;
  while (files.hasNext()) paths << files.next();
  // A fixed order makes repeated runs meet the files, and so the first error, in the same
  // sequence.
  paths.sort();
  for (const QString& path : paths) {
    TLabelTemplate label;
    // Loading brings the content up to date, older formatting calls included.
    QString error = label.LoadFromLocation(path);
    if (!error.isEmpty()) return QStringLiteral("ERROR: ") + path + QStringLiteral(": ") + error;
    // Must be compared before SetVersion below, after which the difference is gone: a label of
    // version 5 under program version 7 counts as changed here, but would not afterwards.
    bool changed = label.Version() < version;
    if (label.Guid().isEmpty()) {
      label.CreateGuid();
      changed = true;
    }
    if (label.Version() < version) label.SetVersion(version);
    // The date moves just for a raised version or a new Guid, although the label is saved in
    // either case.
    if (changed) label.SetModifiedDate(NowDateTime());
    const QFileInfo info(path);
    // completeBaseName drops the last extension alone: "a.b.old" becomes "a.b.ktpl" in the same
    // folder.
    const QString target = info.path() + u'/' + info.completeBaseName() + QStringLiteral(".ktpl");
    error = label.SaveToLocation(target);
    if (!error.isEmpty()) return QStringLiteral("ERROR: ") + target + QStringLiteral(": ") + error;
    // The old file goes after the new one has been saved without an error, so a failed save never
    // costs the source.
    if (target != path && !QFile::remove(path))
      return QStringLiteral("ERROR: ") + path + QStringLiteral(": the old file cannot be deleted.");
  }
  return QStringLiteral("Done.");
}

void TDeveloperCommands::btnTestClick() {
  QStringList report;
  // The suite fills the report, which is shown below the verdict whether the tests passed or not.
  const bool passed = RunRenderingTextTestSuite(report);
  ShowQuestion(
      QStringLiteral("Rendering text self-test"),
      (passed ? QStringLiteral("All tests passed.") : QStringLiteral("Some tests failed.")) +
          QStringLiteral("\n\n") + report.join(u'\n'),
      QString(), dbYes, 0, 0, passed ? dtInfo : dtError, {}, {}, HandleOfWindow(bar_));
}

}  // namespace kp
