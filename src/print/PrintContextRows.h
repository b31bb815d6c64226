// The print layer's rows (ContextRows.h): its program-wide objects, its seams and switches in the
// print context, and the print layer's seams in the model and render contexts.
#pragma once

#include "foundation/ContextRows.h"
#include "model/ModelContextRows.h"
#include "print/PrintContext.h"
#include "print/job/PrintLayer.h"
#include "print/job/PrintPool.h"
#include "print/job/PrintWindows.h"
#include "print/job/TemplateCache.h"
#include "print/settings/DefaultPrinterName.h"
#include "print/settings/DrawParamsCache.h"
#include "print/settings/PrinterList.h"
#include "render/RenderContext.h"

namespace kp {

template <auto Member>
using TPrintEntry = TContextEntry<&PrintContext, &InstallPrintContext, Member>;

// Started, and waited for a short while: the run goes on either way.
inline std::unique_ptr<TGetDefaultPrinterName> StartDefaultPrinterNameLookup() {
  auto lookup = std::make_unique<TGetDefaultPrinterName>();
  lookup->Execute();
  lookup->WaitUntilDone();
  return lookup;
}
inline constexpr TCoreRow<TGetDefaultPrinterName> kDefaultPrinterNameLookupRow{
    "the default printer's look-up", &StartDefaultPrinterNameLookup,
    &InstallIn<TPrintEntry<&TPrintContext::DefaultPrinterNameLookup>>};

inline constexpr TCoreRow<TPrinterList> kPrinterListRow{
    "the printer list", &MakeNew<TPrinterList>,
    &InstallIn<TPrintEntry<&TPrintContext::PrinterList>>};
inline constexpr TCoreRow<TDrawParamsCache> kDrawParamsCacheRow{
    "the draw parameters cache", &MakeNew<TDrawParamsCache>,
    &InstallIn<TPrintEntry<&TPrintContext::DrawParamsCache>>};
// The print settings' cache too.
inline constexpr TCoreRow<TTemplateCache> kTemplateCacheRow{
    "the template cache", &MakeNew<TTemplateCache>,
    &InstallIn<TPrintEntry<&TPrintContext::TemplateCache>,
               TPrintEntry<&TPrintContext::PrintSettingsCache>>};
inline constexpr TCoreRow<TPrintPool> kPrintPoolRow{
    "the print pool", &MakeNew<TPrintPool>, &InstallIn<TPrintEntry<&TPrintContext::PrintPool>>};
// Handed in: the window layer's print dialog.
inline constexpr TCoreRow<IPrintWindows> kPrintWindowsRow{
    "the print windows", nullptr, &InstallIn<TPrintEntry<&TPrintContext::PrintWindows>>};

// Its seams: the printer names of the model's context and the whole render context.
inline TTakeOut InstallPrintLayer(const std::shared_ptr<TPrintLayer>& layer) {
  TModelContext model = ModelContext();
  TRenderContext render = RenderContext();
  layer->AddTo(model, render);
  TTakeOut names = PutIn<TModelEntry<&TModelContext::PrinterNames>>(model.PrinterNames);
  const TRenderContext previous = RenderContext();
  InstallRenderContext(render);
  return [names, previous] {
    InstallRenderContext(previous);
    names();
  };
}
inline constexpr TCoreRow<TPrintLayer> kPrintLayerRow{"the print layer", &MakeNew<TPrintLayer>,
                                                      &InstallPrintLayer};

// A cache the caller keeps, and the switches (PrintContext.h).
inline constexpr TValueRow<IPrintSettingsCache*> kPrintSettingsCacheRow{
    "the print settings cache", &PutIn<TPrintEntry<&TPrintContext::PrintSettingsCache>>};
inline constexpr TValueRow<TDeviceContextPolicy> kDeviceContextPolicyRow{
    "the device context policy", &PutIn<TPrintEntry<&TPrintContext::DeviceContexts>>};
inline constexpr TValueRow<bool> kChecksAllowedPrintersRow{
    "the allowed printers check", &PutIn<TPrintEntry<&TPrintContext::ChecksAllowedPrinters>>};
inline constexpr TValueRow<int> kPageFillingLimitRow{
    "the page filling limit", &PutIn<TPrintEntry<&TPrintContext::PageFillingLimitSec>>};
inline constexpr TValueRow<bool> kKeepErrMsgTypeOnClearRow{
    "the error kind kept on clear", &PutIn<TPrintEntry<&TPrintContext::KeepErrMsgTypeOnClear>>};

}  // namespace kp
