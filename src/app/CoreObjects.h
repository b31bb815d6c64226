// The program context of one pass: it owns what the run shares (the settings and the log
// writer, the catalogues, caches and pools, the printer list, the seams' implementations and
// the run's state), makes them in one order, installs them in the layers' contexts and frees
// them again in the reverse order.
#pragma once

#include "app/RunState.h"
#include "app/SingleInstance.h"
#include "barcode/BarcodeContext.h"
#include "foundation/FoundationContext.h"
#include "model/ModelContext.h"
#include "print/PrintContext.h"
#include "printdata/PrintDataContext.h"
#include "render/RenderContext.h"
#include "scripthost/ScriptHostContext.h"
#include "scripting/ScriptingContext.h"
#include "template/TemplateContext.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace kp {

class IFormulaGlobalData;
class IPrintWindows;
class ITemplateServices;
class IUserInteraction;
class TAllBarcodes;
class TAllFieldsMain;
class TAllImportSettingsTypesMain;
class TAllTablesMain;
class TAllTaskTypesMain;
class TAppSettings;
class TDesignerTemplateList;
class TDownloadedImagesCache;
class TDrawParamsCache;
class TFormulaFunctionsMain;
class TGetDefaultPrinterName;
class TGlobalData;
class TGridSettings;
class TImportContext;
class TLogSaver;
class TPrintLayer;
class TPrintPool;
class TPrinterList;
class TScriptHost;
class TTemplateCache;
struct TAllEci;

// The order of making, which is the order of the members below. Each object is installed in
// its layer's context as soon as it is made (the next ones may use it) and leaves the context
// before it is freed.
//   With the context:
//     0. the user-interaction seam, kept until the context goes (the post-exit operation still
//        reports through it)
//   The first stage (InitMainConfig in StartUp.h), the run's base:
//     1. the application settings
//     2. the log writer, in the log folder the settings name
//     3. the instance locks
//   The core objects (Create):
//     4. the default printer's look-up (a thread of its own) and the icon font
//     5. the catalogues: data-source kinds and task types, barcodes, ECI character sets, barcodes
//        for recognition, formula functions (they list the barcodes), tables, fields
//     6. the global data and its seam for formulas
//     7. printer list, draw parameters cache, template cache (the print settings' cache too),
//        print pool, and the print windows of the window-mode hooks
//     8. the downloaded-pictures cache and the designer's list of open labels (their records
//        and labels point into the catalogues, so they go before them)
//     9. the seams the layers below need: template services, the print layer (and the rich
//        text drawing in the table of element drawing), the script host (the scripts of
//        contents, print data and print jobs, and the property paths of formulas)
//    10. after the log-on and the user settings: the import context and the print data's grid
//        settings
// The exit stops the look-up's thread, removes the icon font and closes the progress window,
// saves the user settings, the settings and the global data, then frees 10 to 4 in the
// reverse order, then the settings (unless a post-exit operation keeps them: FreeSettings
// frees them after it), the log writer last so that every step before it can log, and
// releases the instance locks.
class TCoreObjects {
 public:
  // Installs the user interaction at once (the headless one answers when none is given).
  explicit TCoreObjects(std::unique_ptr<IUserInteraction> userInteraction = nullptr);
  TCoreObjects(const TCoreObjects&) = delete;
  TCoreObjects& operator=(const TCoreObjects&) = delete;
  // Frees what the exit left, in the same order.
  ~TCoreObjects();

  TRunState Run;
  TInstanceLocks InstanceLocks;

  // The first stage's objects; a second call frees the first ones and makes them anew.
  TAppSettings& CreateSettings();
  void CreateLog(const QString& fileName);

  // Makes the core objects. Leaves its result in Run.ExitCodeText: empty on success,
  // "LogonCanceledByUser", "MandatoryUpdate" or an error text. Does nothing when ExitCodeText
  // is set or the objects exist already.
  void Create();
  // Read by the print server's start, which comes later.
  bool Created() const { return created_; }

  // Saves and frees everything as the order above says; keepSettings keeps the settings for a
  // post-exit operation. Never raises. The errors of the saves, one a line (logged already);
  // empty when all were saved.
  QString Exit(bool keepSettings);
  void FreeSettings();

  // The core objects without an accessor of their own; null outside a run.
  // Edited by the global data editor, which comes later.
  TGlobalData* GlobalData() const { return globalData_.get(); }
  // Cleared by the main window, read by the task runner and print-data grid, which come later.
  TImportContext* GlobalImportContext() const { return importContext_.get(); }
  // The columns of the print-data grid, which comes later.
  TGridSettings* PrintDataGridSettings() const { return gridSettings_.get(); }

 private:
  void MakeCoreObjects();
  void LoadIconFont();
  // Installs every layer's context as the members below hold it.
  void Install();
  // Registers the freeing of what was just made, for the exit to run in the reverse order.
  void OnExit(const char* what, std::function<void()> free);
  void FreeCoreObjects();
  void FreeLog();

  // In the order of making.
  std::unique_ptr<IUserInteraction> userInteraction_;
  std::unique_ptr<TAppSettings> settings_;
  std::shared_ptr<TLogSaver> log_;
  std::unique_ptr<TGetDefaultPrinterName> defaultPrinterNameLookup_;
  bool iconFontLoaded_ = false;
  std::unique_ptr<TAllImportSettingsTypesMain> importSettingsTypes_;
  std::unique_ptr<TAllTaskTypesMain> taskTypes_;
  std::unique_ptr<TAllBarcodes> barcodes_;
  std::unique_ptr<TAllEci> eci_;
  std::unique_ptr<TAllBarcodes> barcodesForRecognition_;
  std::unique_ptr<TFormulaFunctionsMain> formulaFunctions_;
  std::unique_ptr<TAllTablesMain> tables_;
  std::unique_ptr<TAllFieldsMain> fields_;
  std::unique_ptr<TGlobalData> globalData_;
  std::unique_ptr<IFormulaGlobalData> formulaGlobalData_;
  std::unique_ptr<TPrinterList> printerList_;
  std::unique_ptr<TDrawParamsCache> drawParamsCache_;
  std::unique_ptr<TTemplateCache> templateCache_;
  std::unique_ptr<TPrintPool> printPool_;
  std::unique_ptr<IPrintWindows> printWindows_;
  std::unique_ptr<TDownloadedImagesCache> downloadedImages_;
  std::unique_ptr<TDesignerTemplateList> designerTemplates_;
  std::unique_ptr<ITemplateServices> templateServices_;
  std::unique_ptr<TPrintLayer> printLayer_;
  std::unique_ptr<TScriptHost> scriptHost_;
  std::unique_ptr<TImportContext> importContext_;
  std::unique_ptr<TGridSettings> gridSettings_;
  bool created_ = false;

  // The layers' contexts as installed.
  TFoundationContext foundation_;
  TBarcodeContext barcode_;
  TModelContext model_;
  TTemplateContext template_;
  TScriptingContext scripting_;
  TPrintDataContext printData_;
  TRenderContext render_;
  TPrintContext print_;
  TScriptHostContext scriptHostContext_;

  struct TExitStep {
    const char* what;
    std::function<void()> free;
  };
  std::vector<TExitStep> exitSteps_;
};

// Logs a user on without a window: the last user who logged on (else the administrator),
// when that user has no password. Error text; empty when a user is logged on.
QString LogOnUnattended();

}  // namespace kp
