// The print layer's program-wide objects, the seams the designer fills in and the switches the
// program sets: the printer list, the default printer's look-up, the draw parameters cache, the
// template cache (also the print settings' cache), the print pool, the print windows, how device
// contexts are made, and what the print servers do differently. The program's context installs
// them (a test's helper the ones it needs); the accessor beside each class reads them.
#pragma once

#include "print/settings/DeviceContextPolicy.h"

namespace kp {

class IPrintSettingsCache;
class IPrintWindows;
class TDrawParamsCache;
class TGetDefaultPrinterName;
class TPrintPool;
class TPrinterList;
class TTemplateCache;

// The objects are not owned; each may be none. What they hold is guarded as their classes say
// (most by the program-wide critical section).
struct TPrintContext {
  TPrinterList* PrinterList = nullptr;
  const TGetDefaultPrinterName* DefaultPrinterNameLookup = nullptr;
  TDrawParamsCache* DrawParamsCache = nullptr;
  TTemplateCache* TemplateCache = nullptr;
  IPrintSettingsCache* PrintSettingsCache = nullptr;
  TPrintPool* PrintPool = nullptr;
  IPrintWindows* PrintWindows = nullptr;

  // How the print settings wait for a printer's device context (DeviceContextPolicy()).
  TDeviceContextPolicy DeviceContexts;
  // A job checks the printers its templates print to against the user's allowed printers
  // (TAppSettings::IsPrinterAllowed). The print servers print for their requests and do not.
  bool ChecksAllowedPrinters = true;
  // Page filling stops with an error once it has run this long; 0: no limit. The desktop print
  // server has one, so that a request cannot hold the designer for long.
  int PageFillingLimitSec = 0;
  // TPrintResult::Clear keeps the error kind.
  bool KeepErrMsgTypeOnClear = false;
};

// Installed before other threads start and not replaced while they run (the program at
// start-up and exit, a test in its set-up and tear-down), so it is read without a lock.
const TPrintContext& PrintContext();
void InstallPrintContext(const TPrintContext& context);

}  // namespace kp
