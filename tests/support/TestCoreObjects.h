// The program's core objects for a test, a benchmark or a fuzz target: it builds the ones it is
// asked for, installs each in its layer's context over what is installed already, and at its
// end takes each out again and frees it, in the reverse order. A program that links only the
// lower layers may use it: only the parts a program asks for are compiled into it.
#pragma once

#include "barcode/AllBarcodes.h"
#include "barcode/AllEci.h"
#include "barcode/BarcodeContext.h"
#include "designer/DesignerTemplateList.h"
#include "foundation/FoundationContext.h"
#include "foundation/LogSaver.h"
#include "foundation/UserInteraction.h"
#include "model/ModelContext.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/AllTablesMain.h"
#include "model/data/DownloadedImagesCache.h"
#include "model/settings/AppSettings.h"
#include "model/settings/TaskTypes.h"
#include "print/PrintContext.h"
#include "print/job/PrintLayer.h"
#include "print/job/PrintPool.h"
#include "print/job/PrintWindows.h"
#include "print/job/TemplateCache.h"
#include "print/settings/DefaultPrinterName.h"
#include "print/settings/DrawParamsCache.h"
#include "print/settings/PrinterList.h"
#include "printdata/AllImportSettingsTypesMain.h"
#include "printdata/PrintDataContext.h"
#include "render/RenderContext.h"
#include "scripthost/ScriptHostContext.h"
#include "scripting/ScriptingContext.h"
#include "scripting/content/ScriptHost.h"
#include "scripting/formula/FormulaFunctionsMain.h"
#include "scripting/formula/FormulaServices.h"
#include "gui/shell/ShellContext.h"
#include "gui/shell/SplashHook.h"
#include "template/TemplateContext.h"
#include "template/TemplateServices.h"

#include <QString>

#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace kp::test {

class TTestCoreObjects {
 public:
  TTestCoreObjects() = default;
  TTestCoreObjects(const TTestCoreObjects&) = delete;
  TTestCoreObjects& operator=(const TTestCoreObjects&) = delete;
  ~TTestCoreObjects() {
    while (!held_.empty()) FreeAt(held_.size() - 1);
  }

  // The core objects: each is made at the first call, later calls hand back the same one.
  TAppSettings& Settings() {
    return Make<TAppSettings>("settings", &ModelContext, &InstallModelContext,
                              &TModelContext::Settings);
  }
  TAllFieldsMain& Fields() {
    return Make<TAllFieldsMain>("fields", &ModelContext, &InstallModelContext,
                                &TModelContext::AllFields);
  }
  TAllTablesMain& Tables() {
    return Make<TAllTablesMain>("tables", &ModelContext, &InstallModelContext,
                                &TModelContext::AllTables);
  }
  TAllTaskTypesMain& TaskTypes() {
    return Make<TAllTaskTypesMain>("task types", &ModelContext, &InstallModelContext,
                                   &TModelContext::AllTaskTypes);
  }
  TDownloadedImagesCache& DownloadedImages() {
    return Make<TDownloadedImagesCache>("downloaded images", &ModelContext, &InstallModelContext,
                                        &TModelContext::DownloadedImages);
  }
  TDesignerTemplateList& DesignerTemplates() {
    return Make<TDesignerTemplateList>("designer templates", &ModelContext, &InstallModelContext,
                                       &TModelContext::DesignerTemplates);
  }
  const TAllBarcodes& Barcodes() {
    return Hold<TAllBarcodes>("barcodes", &MakeAllBarcodes, &BarcodeContext, &InstallBarcodeContext,
                              &TBarcodeContext::AllBarcodes);
  }
  const TAllBarcodes& BarcodesForRecognition() {
    return Hold<TAllBarcodes>("barcodes for recognition", &MakeAllBarcodesForRecognition,
                              &BarcodeContext, &InstallBarcodeContext,
                              &TBarcodeContext::AllBarcodesForRecognition);
  }
  const TAllEci& Eci() {
    const auto make = [] {
      auto eci = std::make_unique<TAllEci>();
      eci->FillAllEci();
      return eci;
    };
    return Hold<TAllEci>("eci", make, &BarcodeContext, &InstallBarcodeContext,
                         &TBarcodeContext::AllEci);
  }
  TFormulaFunctionsMain& FormulaFunctions(
      const QString& descriptionsFile = TFormulaFunctionsMain::DefaultDescriptionsFile()) {
    const auto make = [&descriptionsFile] {
      return std::make_unique<TFormulaFunctionsMain>(descriptionsFile);
    };
    return Hold<TFormulaFunctionsMain>("formula functions", make, &ScriptingContext,
                                       &InstallScriptingContext,
                                       &TScriptingContext::FormulaFunctions);
  }
  TAllImportSettingsTypesMain& ImportSettingsTypes() {
    return Make<TAllImportSettingsTypesMain>("import settings types", &PrintDataContext,
                                             &InstallPrintDataContext,
                                             &TPrintDataContext::ImportSettingsTypes);
  }
  TPrinterList& PrinterList() {
    return Make<TPrinterList>("printer list", &PrintContext, &InstallPrintContext,
                              &TPrintContext::PrinterList);
  }
  TDrawParamsCache& DrawParamsCache() {
    return Make<TDrawParamsCache>("draw params cache", &PrintContext, &InstallPrintContext,
                                  &TPrintContext::DrawParamsCache);
  }
  // Installed as the print settings' cache too.
  TTemplateCache& TemplateCache() {
    TTemplateCache& cache = Make<TTemplateCache>(
        "template cache", &PrintContext, &InstallPrintContext, &TPrintContext::TemplateCache);
    PrintSettingsCache(&cache);
    return cache;
  }
  TPrintPool& PrintPool() {
    return Make<TPrintPool>("print pool", &PrintContext, &InstallPrintContext,
                            &TPrintContext::PrintPool);
  }
  // Started, and waited for as the program does.
  const TGetDefaultPrinterName& DefaultPrinterNameLookup() {
    const auto make = [] {
      auto lookup = std::make_unique<TGetDefaultPrinterName>();
      lookup->Execute();
      lookup->WaitUntilDone();
      return lookup;
    };
    return Hold<TGetDefaultPrinterName>("default printer name lookup", make, &PrintContext,
                                        &InstallPrintContext,
                                        &TPrintContext::DefaultPrinterNameLookup);
  }
  // Its seams in the model and render contexts.
  TPrintLayer& PrintLayer() {
    if (TPrintLayer* found = Find<TPrintLayer>("print layer")) return *found;
    auto layer = std::make_shared<TPrintLayer>();
    TModelContext model = ModelContext();
    TRenderContext render = RenderContext();
    const TModelContext previousModel = model;
    const TRenderContext previousRender = render;
    layer->AddTo(model, render);
    InstallModelContext(model);
    InstallRenderContext(render);
    held_.push_back({"print layer", layer, [previousModel, previousRender] {
                       TModelContext restored = ModelContext();
                       restored.PrinterNames = previousModel.PrinterNames;
                       InstallModelContext(restored);
                       InstallRenderContext(previousRender);
                     }});
    return *layer;
  }

  // The log writer, writing to the file; a second call replaces the first writer.
  TLogSaver& Log(const QString& fileName, TLogSaver::Timing timing = {}) {
    FreeNamed("log");
    auto log = std::make_shared<TLogSaver>(timing);
    log->SetLogFileName(fileName);
    TFoundationContext context = FoundationContext();
    std::shared_ptr<TLogSaver> previous = context.LogSaver;
    context.LogSaver = log;
    InstallFoundationContext(context);
    held_.push_back({"log", log, [previous] {
                       TFoundationContext restored = FoundationContext();
                       restored.LogSaver = previous;
                       InstallFoundationContext(restored);
                     }});
    return *log;
  }

  // Seams that the test implements: the object is taken over (or only pointed at, for a raw
  // pointer the test keeps) and replaces what an earlier call for the same seam installed; none
  // puts back what was installed before.
  void UserInteraction(std::unique_ptr<IUserInteraction> implementation) {
    Seam("user interaction", std::move(implementation), &FoundationContext,
         &InstallFoundationContext, &TFoundationContext::UserInteraction);
  }
  void TemplateServices(std::unique_ptr<ITemplateServices> services) {
    Seam("template services", std::move(services), &TemplateContext, &InstallTemplateContext,
         &TTemplateContext::Services);
  }
  void FormulaPropertyHost(std::unique_ptr<IFormulaPropertyHost> host) {
    Seam("formula property host", std::move(host), &ScriptingContext, &InstallScriptingContext,
         &TScriptingContext::FormulaPropertyHost);
  }
  void FormulaGlobalData(std::unique_ptr<IFormulaGlobalData> globalData) {
    Seam("formula global data", std::move(globalData), &ScriptingContext, &InstallScriptingContext,
         &TScriptingContext::FormulaGlobalData);
  }
  void ContentScriptHost(std::unique_ptr<IContentScriptHost> host) {
    Seam("content script host", std::move(host), &ScriptingContext, &InstallScriptingContext,
         &TScriptingContext::ContentScriptHost);
  }
  void PrintWindows(std::unique_ptr<IPrintWindows> windows) {
    Seam("print windows", std::move(windows), &PrintContext, &InstallPrintContext,
         &TPrintContext::PrintWindows);
  }
  void Splash(std::unique_ptr<ISplashHook> splash) {
    Seam("splash", std::move(splash), &ShellContext, &InstallShellContext, &TShellContext::Splash);
  }
  void PrinterNames(const IPrinterNames* names) {
    Point("printer names", names, &ModelContext, &InstallModelContext,
          &TModelContext::PrinterNames);
  }
  void DesignerTemplateList(IDesignerTemplateList* list) {
    Point("designer template list", list, &ModelContext, &InstallModelContext,
          &TModelContext::DesignerTemplates);
  }
  void PrintSettingsCache(IPrintSettingsCache* cache) {
    Point("print settings cache", cache, &PrintContext, &InstallPrintContext,
          &TPrintContext::PrintSettingsCache);
  }
  // The switches of the print context that the program sets (PrintContext.h).
  void DeviceContextPolicy(TDeviceContextPolicy policy) {
    Point("device context policy", std::move(policy), &PrintContext, &InstallPrintContext,
          &TPrintContext::DeviceContexts);
  }
  void ChecksAllowedPrinters(bool checks) {
    Point("checks allowed printers", checks, &PrintContext, &InstallPrintContext,
          &TPrintContext::ChecksAllowedPrinters);
  }
  void KeepErrMsgTypeOnClear(bool keep) {
    Point("keep error kind on clear", keep, &PrintContext, &InstallPrintContext,
          &TPrintContext::KeepErrMsgTypeOnClear);
  }
  void ImportSettingsDataSourceCounter(TImportSettingsDataSourceCounter counter) {
    Point("import settings data source counter", std::move(counter), &RenderContext,
          &InstallRenderContext, &TRenderContext::ImportSettingsDataSourceCounter);
  }
  // The script host's engines (an empty one: scripts of the type cannot run) and the global
  // data scripts reach.
  void PascalEngineFactory(TScriptEngineFactory factory) {
    Point("pascal engine factory", std::move(factory), &ScriptHostContext,
          &InstallScriptHostContext, &TScriptHostContext::PascalEngineFactory);
  }
  void JavaScriptEngineProvider(TScriptEngineProvider provider) {
    Point("javascript engine provider", std::move(provider), &ScriptHostContext,
          &InstallScriptHostContext, &TScriptHostContext::JavaScriptEngineProvider);
  }
  void ScriptGlobalData(TGlobalData* globalData) {
    Point("script global data", globalData, &ScriptHostContext, &InstallScriptHostContext,
          &TScriptHostContext::GlobalData);
  }
  // Takes one object out and frees it now (the test looks at what freeing did, or makes it
  // anew); the others stay. Nothing for an object this helper does not hold.
  void Free(const void* object) {
    for (std::size_t i = held_.size(); i-- > 0;)
      if (held_[i].object.get() == object) {
        FreeAt(i);
        return;
      }
  }

 private:
  struct THeld {
    std::string_view name;
    std::shared_ptr<void> object;   // none for what the test keeps
    std::function<void()> restore;  // puts back the entry this one replaced
  };

  template <typename T>
  T* Find(std::string_view name) const {
    for (const THeld& held : held_)
      if (held.name == name) return static_cast<T*>(held.object.get());
    return nullptr;
  }

  void FreeAt(std::size_t index) {
    THeld held = std::move(held_[index]);
    held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(index));
    held.restore();
    held.object.reset();
  }

  void FreeNamed(std::string_view name) {
    for (std::size_t i = held_.size(); i-- > 0;)
      if (held_[i].name == name) FreeAt(i);
  }

  // Sets one entry of a layer's context; the function that puts back the value it replaced.
  template <typename TGet, typename TInstall, typename TEntry, typename TValue>
  static std::function<void()> Replace(TGet get, TInstall install, TEntry entry, TValue value) {
    auto context = get();
    auto previous = context.*entry;
    context.*entry = std::move(value);
    install(context);
    return [get, install, entry, previous] {
      auto restored = get();
      restored.*entry = previous;
      install(restored);
    };
  }

  template <typename T, typename TMake, typename TGet, typename TInstall, typename TEntry>
  T& Hold(std::string_view name, TMake make, TGet get, TInstall install, TEntry entry) {
    if (T* found = Find<T>(name)) return *found;
    std::shared_ptr<T> object(make());
    std::function<void()> restore = Replace(get, install, entry, object.get());
    held_.push_back({name, object, std::move(restore)});
    return *object;
  }

  template <typename T, typename TGet, typename TInstall, typename TEntry>
  T& Make(std::string_view name, TGet get, TInstall install, TEntry entry) {
    return Hold<T>(
        name, [] { return std::make_unique<T>(); }, get, install, entry);
  }

  template <typename T, typename TGet, typename TInstall, typename TEntry>
  void Seam(std::string_view name, std::unique_ptr<T> implementation, TGet get, TInstall install,
            TEntry entry) {
    FreeNamed(name);
    if (!implementation) return;
    std::shared_ptr<T> object(std::move(implementation));
    std::function<void()> restore = Replace(get, install, entry, object.get());
    held_.push_back({name, object, std::move(restore)});
  }

  template <typename TValue, typename TGet, typename TInstall, typename TEntry>
  void Point(std::string_view name, TValue value, TGet get, TInstall install, TEntry entry) {
    FreeNamed(name);
    std::function<void()> restore = Replace(get, install, entry, std::move(value));
    held_.push_back({name, nullptr, std::move(restore)});
  }

  std::vector<THeld> held_;
};

}  // namespace kp::test
