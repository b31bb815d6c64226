// The program's core objects for a test, a benchmark or a fuzz target: it makes the rows it is
// asked for (the libraries' <Library>ContextRows.h, which the program's row list runs too),
// installs each in its layer's context over what is installed already, and at its end takes
// each out again and frees it, in the reverse order. A program that links only the lower layers
// may use it: only the rows a program asks for are compiled into it.
#pragma once

#include "barcode/BarcodeContextRows.h"
#include "designer/DesignerRows.h"
#include "foundation/ContextRows.h"
#include "foundation/FoundationContextRows.h"
#include "gui/shell/ShellContextRows.h"
#include "model/ModelContextRows.h"
#include "print/PrintContextRows.h"
#include "printdata/PrintDataContextRows.h"
#include "render/RenderContextRows.h"
#include "scripthost/ScriptHostContextRows.h"
#include "scripting/ScriptingContextRows.h"
#include "template/TemplateContextRows.h"

#include <QString>

#include <memory>
#include <utility>

namespace kp::test {

class TTestCoreObjects {
 public:
  // The core objects: each is made at the first call, later calls hand back the same one.
  TAppSettings& Settings() { return rows_.Make(kSettingsRow); }
  TAllFieldsMain& Fields() { return rows_.Make(kFieldsRow); }
  TAllTablesMain& Tables() { return rows_.Make(kTablesRow); }
  TAllTaskTypesMain& TaskTypes() { return rows_.Make(kTaskTypesRow); }
  TDownloadedImagesCache& DownloadedImages() { return rows_.Make(kDownloadedImagesRow); }
  TDesignerTemplateList& DesignerTemplates() { return rows_.Make(kDesignerTemplatesRow); }
  const TAllBarcodes& Barcodes() { return rows_.Make(kBarcodesRow); }
  const TAllBarcodes& BarcodesForRecognition() { return rows_.Make(kBarcodesForRecognitionRow); }
  const TAllEci& Eci() { return rows_.Make(kEciRow); }
  TFormulaFunctionsMain& FormulaFunctions(
      const QString& descriptionsFile = TFormulaFunctionsMain::DefaultDescriptionsFile()) {
    return rows_.Make(kFormulaFunctionsRow, descriptionsFile);
  }
  TAllImportSettingsTypesMain& ImportSettingsTypes() { return rows_.Make(kImportSettingsTypesRow); }
  TPrinterList& PrinterList() { return rows_.Make(kPrinterListRow); }
  TDrawParamsCache& DrawParamsCache() { return rows_.Make(kDrawParamsCacheRow); }
  // Installed as the print settings' cache too.
  TTemplateCache& TemplateCache() { return rows_.Make(kTemplateCacheRow); }
  TPrintPool& PrintPool() { return rows_.Make(kPrintPoolRow); }
  // Started, and waited for as the program does.
  const TGetDefaultPrinterName& DefaultPrinterNameLookup() {
    return rows_.Make(kDefaultPrinterNameLookupRow);
  }
  // Its seams in the model and render contexts.
  TPrintLayer& PrintLayer() { return rows_.Make(kPrintLayerRow); }

  // The log writer, writing to the file; a second call replaces the first writer.
  TLogSaver& Log(const QString& fileName, TLogSaver::Timing timing = {}) {
    rows_.Free(kLogWriterRow);
    return rows_.Make(kLogWriterRow, timing, fileName);
  }

  // Seams that the test implements: the object is taken over (or only pointed at, for a raw
  // pointer the test keeps) and replaces what an earlier call for the same seam installed; none
  // only takes that one out.
  void UserInteraction(std::unique_ptr<IUserInteraction> implementation) {
    rows_.Hand(kUserInteractionRow, std::move(implementation));
  }
  void TemplateServices(std::unique_ptr<ITemplateServices> services) {
    rows_.Hand(kTemplateServicesRow, std::move(services));
  }
  void FormulaPropertyHost(std::unique_ptr<IFormulaPropertyHost> host) {
    rows_.Hand(kFormulaPropertyHostRow, std::move(host));
  }
  void FormulaGlobalData(std::unique_ptr<IFormulaGlobalData> globalData) {
    rows_.Hand(kFormulaGlobalDataRow, std::move(globalData));
  }
  void ContentScriptHost(std::unique_ptr<IContentScriptHost> host) {
    rows_.Hand(kContentScriptHostRow, std::move(host));
  }
  void PrintWindows(std::unique_ptr<IPrintWindows> windows) {
    rows_.Hand(kPrintWindowsRow, std::move(windows));
  }
  void Splash(std::unique_ptr<ISplashHook> splash) { rows_.Hand(kSplashRow, std::move(splash)); }
  void PrinterNames(const IPrinterNames* names) { rows_.Put(kPrinterNamesRow, names); }
  void DesignerTemplateList(IDesignerTemplateList* list) {
    rows_.Put(kDesignerTemplateListRow, list);
  }
  void PrintSettingsCache(IPrintSettingsCache* cache) { rows_.Put(kPrintSettingsCacheRow, cache); }
  // The switches of the print context that the program sets (PrintContext.h).
  void DeviceContextPolicy(TDeviceContextPolicy policy) {
    rows_.Put(kDeviceContextPolicyRow, std::move(policy));
  }
  void ChecksAllowedPrinters(bool checks) { rows_.Put(kChecksAllowedPrintersRow, checks); }
  void KeepErrMsgTypeOnClear(bool keep) { rows_.Put(kKeepErrMsgTypeOnClearRow, keep); }
  void ImportSettingsDataSourceCounter(TImportSettingsDataSourceCounter counter) {
    rows_.Put(kImportSettingsDataSourceCounterRow, std::move(counter));
  }
  // The script host's engines (an empty one: scripts of the type cannot run) and the global
  // data scripts reach.
  void PascalEngineFactory(TScriptEngineFactory factory) {
    rows_.Put(kPascalEngineFactoryRow, std::move(factory));
  }
  void JavaScriptEngineProvider(TScriptEngineProvider provider) {
    rows_.Put(kJavaScriptEngineProviderRow, std::move(provider));
  }
  void ScriptGlobalData(TGlobalData* globalData) { rows_.Put(kScriptGlobalDataRow, globalData); }

  // Takes one object out and frees it now (the test looks at what freeing did, or makes it
  // anew); the others stay. Nothing for an object this helper does not hold.
  void Free(const void* object) { rows_.FreeObject(object); }

 private:
  TContextRows rows_;
};

}  // namespace kp::test
