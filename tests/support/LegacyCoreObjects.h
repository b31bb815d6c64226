// The entry points the test fixtures, benchmarks and fuzz targets used to make the core objects
// before the layers had contexts, kept over the contexts until those move to TestCoreObjects.h.
#pragma once

#include "barcode/AllBarcodes.h"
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
#include "scripting/ScriptingContext.h"
#include "scripting/content/ScriptHost.h"
#include "scripting/formula/FormulaFunctionsMain.h"
#include "scripting/formula/FormulaServices.h"
#include "shell/ShellContext.h"
#include "shell/SplashHook.h"
#include "template/TemplateContext.h"
#include "template/TemplateServices.h"

#include <memory>

namespace kp {

namespace legacy {

// Makes the object of one context entry when there is none; the entry owns it until Free.
template <typename T, typename TGet, typename TInstall, typename TEntry>
T& Create(TGet get, TInstall install, TEntry entry) {
  // auto makes this a copy of the context, so a change to the entry takes effect only once the
  // copy is installed. Starting from the current context keeps its other entries as they are.
  auto context = get();
  // Calls are not counted: a second Create returns the object already there, and a single Free
  // removes it however often Create was called.
  if (!(context.*entry)) {
    context.*entry = new T();
    install(context);
  }
  // The cast down from the entry's pointer type is not checked at run time, so an entry filled by
  // other means must hold a T as well.
  return *static_cast<T*>(context.*entry);
}

// T must be the type the object was made as, or a base with a virtual destructor, since the delete
// goes through a T pointer.
template <typename T, typename TGet, typename TInstall, typename TEntry>
void Free(TGet get, TInstall install, TEntry entry) {
  auto context = get();
  const T* object = static_cast<const T*>(context.*entry);
  context.*entry = nullptr;
  // The emptied entry is installed before the delete, so code that looks into the context while
  // the destructor runs finds null and not a half-destroyed object. With an empty entry the delete
  // does nothing.
  install(context);
  delete object;
}

// One owner per seam: setting frees what was set before, none leaves the entry empty.
template <typename T>
std::unique_ptr<T>& Owned() {
  // There is one static per type and not per entry. Two entries set with the same T would share
  // this owner, and setting one would destroy the object the other still points to, so each seam
  // needs a type of its own.
  static std::unique_ptr<T> owned;
  return owned;
}

template <typename T, typename TGet, typename TInstall, typename TEntry>
void Set(std::unique_ptr<T> implementation, TGet get, TInstall install, TEntry entry) {
  auto context = get();
  context.*entry = implementation.get();
  install(context);
  // This comes last because the assignment destroys the former implementation. By then the context
  // points to the new one, or to null, so nobody can reach the old one through it.
  Owned<T>() = std::move(implementation);
}

}  // namespace legacy

// Unlike legacy::Create, this makes a new saver on each call and puts it in place of the one
// before. The context shares ownership, so the returned reference holds only while the saver stays
// installed or someone else keeps a shared_ptr to it.
inline TLogSaver& CreateGlobalLogSaver(TLogSaver::Timing timing = {}) {
  auto saver = std::make_shared<TLogSaver>(timing);
  TFoundationContext context = FoundationContext();
  context.LogSaver = saver;
  InstallFoundationContext(context);
  return *saver;
}
inline void FreeGlobalLogSaver() {
  TFoundationContext context = FoundationContext();
  // The local pointer keeps the saver alive after the entry is emptied, so that Stop can run on it
  // once the context no longer hands it out. Another holder of the shared_ptr keeps a stopped
  // saver.
  std::shared_ptr<TLogSaver> saver = std::move(context.LogSaver);
  context.LogSaver = nullptr;
  InstallFoundationContext(context);
  if (saver) saver->Stop();
}
inline void SetUserInteraction(std::unique_ptr<IUserInteraction> implementation) {
  legacy::Set(std::move(implementation), &FoundationContext, &InstallFoundationContext,
              &TFoundationContext::UserInteraction);
}

inline TAppSettings& CreateAppSettings() {
  return legacy::Create<TAppSettings>(&ModelContext, &InstallModelContext,
                                      &TModelContext::Settings);
}
// Ends the life of the object CreateAppSettings returned, so references kept from it must not be
// used afterwards. The same goes for the other Create and Free pairs.
inline void FreeAppSettings() {
  legacy::Free<TAppSettings>(&ModelContext, &InstallModelContext, &TModelContext::Settings);
}
inline TAllFieldsMain& CreateAllFieldsMain() {
  return legacy::Create<TAllFieldsMain>(&ModelContext, &InstallModelContext,
                                        &TModelContext::AllFields);
}
inline void FreeAllFieldsMain() {
  legacy::Free<TAllFieldsMain>(&ModelContext, &InstallModelContext, &TModelContext::AllFields);
}
inline TAllTablesMain& CreateAllTablesMain() {
  return legacy::Create<TAllTablesMain>(&ModelContext, &InstallModelContext,
                                        &TModelContext::AllTables);
}
inline void FreeAllTablesMain() {
  legacy::Free<TAllTablesMain>(&ModelContext, &InstallModelContext, &TModelContext::AllTables);
}
inline TAllTaskTypesMain& CreateAllTaskTypesMain() {
  return legacy::Create<TAllTaskTypesMain>(&ModelContext, &InstallModelContext,
                                           &TModelContext::AllTaskTypes);
}
inline void FreeAllTaskTypesMain() {
  legacy::Free<TAllTaskTypesMain>(&ModelContext, &InstallModelContext,
                                  &TModelContext::AllTaskTypes);
}
inline TDownloadedImagesCache& CreateDownloadedImagesCache() {
  return legacy::Create<TDownloadedImagesCache>(&ModelContext, &InstallModelContext,
                                                &TModelContext::DownloadedImages);
}
inline void FreeDownloadedImagesCache() {
  legacy::Free<TDownloadedImagesCache>(&ModelContext, &InstallModelContext,
                                       &TModelContext::DownloadedImages);
}
inline void SetPrinterNames(std::unique_ptr<IPrinterNames> names) {
  TModelContext context = ModelContext();
  context.PrinterNames = names.get();
  InstallModelContext(context);
  // The owner is kept under the const type, to which the unique_ptr converts. As in legacy::Set,
  // the former names are destroyed only after the new ones are installed.
  legacy::Owned<const IPrinterNames>() = std::move(names);
}
// The list stays the caller's and must outlive its place in the context. Take it out again with
// nullptr, not with FreeDesignerTemplateList, which deletes whatever the entry holds.
inline void SetDesignerTemplateList(IDesignerTemplateList* list) {
  TModelContext context = ModelContext();
  context.DesignerTemplates = list;
  InstallModelContext(context);
}
inline TDesignerTemplateList& CreateDesignerTemplateList() {
  return legacy::Create<TDesignerTemplateList>(&ModelContext, &InstallModelContext,
                                               &TModelContext::DesignerTemplates);
}
inline void FreeDesignerTemplateList() {
  legacy::Free<TDesignerTemplateList>(&ModelContext, &InstallModelContext,
                                      &TModelContext::DesignerTemplates);
}

inline void FillAllBarcodes() {
  TBarcodeContext context = BarcodeContext();
  if (context.AllBarcodes) return;
  // release() hands the object to the raw entry, and from then on only FreeAllBarcodes deletes it.
  // The check above keeps a second call from overwriting, and so leaking, the first object.
  context.AllBarcodes = MakeAllBarcodes().release();
  InstallBarcodeContext(context);
}
inline void FreeAllBarcodes() {
  legacy::Free<TAllBarcodes>(&BarcodeContext, &InstallBarcodeContext,
                             &TBarcodeContext::AllBarcodes);
}
// Fills an entry apart from AllBarcodes, to be freed by its own call. Both hold a TAllBarcodes
// without clashing, because legacy::Free works on the entry and not on the owner per type.
inline void FillAllBarcodesForRecognition() {
  TBarcodeContext context = BarcodeContext();
  if (context.AllBarcodesForRecognition) return;
  context.AllBarcodesForRecognition = MakeAllBarcodesForRecognition().release();
  InstallBarcodeContext(context);
}
inline void FreeAllBarcodesForRecognition() {
  legacy::Free<TAllBarcodes>(&BarcodeContext, &InstallBarcodeContext,
                             &TBarcodeContext::AllBarcodesForRecognition);
}

inline void SetTemplateServices(std::unique_ptr<ITemplateServices> services) {
  TTemplateContext context = TemplateContext();
  context.Services = services.get();
  InstallTemplateContext(context);
  // Same order as in legacy::Set: the former services go only when the context no longer points to
  // them.
  legacy::Owned<ITemplateServices>() = std::move(services);
}

// The file counts only when the object is made. A later call with another file returns the
// existing object unchanged, so free it first to load different descriptions.
inline TFormulaFunctionsMain& CreateFormulaFunctionsMain(
    const QString& descriptionsFile = TFormulaFunctionsMain::DefaultDescriptionsFile()) {
  TScriptingContext context = ScriptingContext();
  if (!context.FormulaFunctions) {
    context.FormulaFunctions = new TFormulaFunctionsMain(descriptionsFile);
    InstallScriptingContext(context);
  }
  return *context.FormulaFunctions;
}
inline void FreeFormulaFunctionsMain() {
  legacy::Free<TFormulaFunctionsMain>(&ScriptingContext, &InstallScriptingContext,
                                      &TScriptingContext::FormulaFunctions);
}
inline void SetFormulaPropertyHost(std::unique_ptr<IFormulaPropertyHost> host) {
  legacy::Set(std::move(host), &ScriptingContext, &InstallScriptingContext,
              &TScriptingContext::FormulaPropertyHost);
}
inline void SetFormulaGlobalData(std::unique_ptr<IFormulaGlobalData> globalData) {
  legacy::Set(std::move(globalData), &ScriptingContext, &InstallScriptingContext,
              &TScriptingContext::FormulaGlobalData);
}
inline void SetContentScriptHost(std::unique_ptr<IContentScriptHost> host) {
  legacy::Set(std::move(host), &ScriptingContext, &InstallScriptingContext,
              &TScriptingContext::ContentScriptHost);
}

inline TAllImportSettingsTypesMain& CreateAllImportSettingsTypesMain() {
  return legacy::Create<TAllImportSettingsTypesMain>(&PrintDataContext, &InstallPrintDataContext,
                                                     &TPrintDataContext::ImportSettingsTypes);
}
inline void FreeAllImportSettingsTypesMain() {
  legacy::Free<TAllImportSettingsTypesMain>(&PrintDataContext, &InstallPrintDataContext,
                                            &TPrintDataContext::ImportSettingsTypes);
}

inline void SetImportSettingsDataSourceCounter(TImportSettingsDataSourceCounter counter) {
  TRenderContext context = RenderContext();
  // The counter is moved into the context itself, so there is no separate owner and nothing to
  // free.
  context.ImportSettingsDataSourceCounter = std::move(counter);
  InstallRenderContext(context);
}

inline void RegisterPrintLayer() {
  // Static, so that the layer lives until the program ends, whatever AddTo may have left pointing
  // to it.
  static const TPrintLayer layer{};
  TModelContext model = ModelContext();
  TRenderContext render = RenderContext();
  // AddTo changes the two copies only. Both must be installed afterwards, or one of the contexts
  // would lack its part of the layer.
  layer.AddTo(model, render);
  InstallModelContext(model);
  InstallRenderContext(render);
}
inline TPrinterList& CreatePrinterList() {
  return legacy::Create<TPrinterList>(&PrintContext, &InstallPrintContext,
                                      &TPrintContext::PrinterList);
}
inline void FreePrinterList() {
  legacy::Free<TPrinterList>(&PrintContext, &InstallPrintContext, &TPrintContext::PrinterList);
}
inline TDrawParamsCache& CreateDrawParamsCache() {
  return legacy::Create<TDrawParamsCache>(&PrintContext, &InstallPrintContext,
                                          &TPrintContext::DrawParamsCache);
}
inline void FreeDrawParamsCache() {
  legacy::Free<TDrawParamsCache>(&PrintContext, &InstallPrintContext,
                                 &TPrintContext::DrawParamsCache);
}
// Only borrows the cache: the caller keeps ownership and must clear the entry before the cache
// goes.
inline void SetPrintSettingsCache(IPrintSettingsCache* cache) {
  TPrintContext context = PrintContext();
  context.PrintSettingsCache = cache;
  InstallPrintContext(context);
}
inline TTemplateCache& CreateTemplateCache() {
  TTemplateCache& cache = legacy::Create<TTemplateCache>(&PrintContext, &InstallPrintContext,
                                                         &TPrintContext::TemplateCache);
  // One object now serves two entries: TemplateCache owns it and PrintSettingsCache borrows it.
  // This runs on each call, so it also replaces a settings cache that was set in between.
  SetPrintSettingsCache(&cache);
  return cache;
}
inline void FreeTemplateCache() {
  // The borrowed entry must be cleared before the delete, or it would point to a destroyed cache.
  // The comparison leaves a different cache, set through SetPrintSettingsCache, in place.
  if (PrintContext().PrintSettingsCache == PrintContext().TemplateCache)
    SetPrintSettingsCache(nullptr);
  legacy::Free<TTemplateCache>(&PrintContext, &InstallPrintContext, &TPrintContext::TemplateCache);
}
inline TPrintPool& CreatePrintPool() {
  return legacy::Create<TPrintPool>(&PrintContext, &InstallPrintContext, &TPrintContext::PrintPool);
}
inline void FreePrintPool() {
  legacy::Free<TPrintPool>(&PrintContext, &InstallPrintContext, &TPrintContext::PrintPool);
}
inline void SetPrintWindows(std::unique_ptr<IPrintWindows> windows) {
  legacy::Set(std::move(windows), &PrintContext, &InstallPrintContext,
              &TPrintContext::PrintWindows);
}
// Returns only when the lookup is done, so the caller can read the result at once. The first call
// starts it; later calls find the entry filled and merely wait.
inline const TGetDefaultPrinterName& StartDefaultPrinterNameLookup() {
  TPrintContext context = PrintContext();
  if (!context.DefaultPrinterNameLookup) {
    auto* lookup = new TGetDefaultPrinterName();
    lookup->Execute();
    context.DefaultPrinterNameLookup = lookup;
    InstallPrintContext(context);
  }
  // The entry points to const, but the object was made non-const above, so the cast back is
  // allowed.
  auto* lookup = const_cast<TGetDefaultPrinterName*>(context.DefaultPrinterNameLookup);
  lookup->WaitUntilDone();
  return *lookup;
}
inline void StopDefaultPrinterNameLookup() {
  TPrintContext context = PrintContext();
  auto* lookup = const_cast<TGetDefaultPrinterName*>(context.DefaultPrinterNameLookup);
  context.DefaultPrinterNameLookup = nullptr;
  InstallPrintContext(context);
  // legacy::Free would not do here, as the lookup has to be stopped between leaving the context
  // and being deleted.
  if (lookup) lookup->Stop();
  delete lookup;
}

// The parameter names ISplashHook outright, so a unique_ptr to a derived hook, or a plain nullptr,
// converts here and T is deduced as the interface.
inline void SetSplash(std::unique_ptr<ISplashHook> splash) {
  legacy::Set(std::move(splash), &ShellContext, &InstallShellContext, &TShellContext::Splash);
}

}  // namespace kp
