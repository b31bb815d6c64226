// The print layer's program-wide objects and the seams the designer fills in: the printer list,
// the default printer's look-up, the draw parameters cache, the template cache (also the print
// settings' cache), the print pool and the print windows. The program's context installs them
// (a test's helper the ones it needs); the accessor beside each class reads them.
#pragma once

namespace kp {

class IPrintSettingsCache;
class IPrintWindows;
class TDrawParamsCache;
class TGetDefaultPrinterName;
class TPrintPool;
class TPrinterList;
class TTemplateCache;

// Not owned; each may be none. What the objects hold is guarded as their classes say (most by
// the program-wide critical section).
struct TPrintContext {
  TPrinterList* PrinterList = nullptr;
  const TGetDefaultPrinterName* DefaultPrinterNameLookup = nullptr;
  TDrawParamsCache* DrawParamsCache = nullptr;
  TTemplateCache* TemplateCache = nullptr;
  IPrintSettingsCache* PrintSettingsCache = nullptr;
  TPrintPool* PrintPool = nullptr;
  IPrintWindows* PrintWindows = nullptr;
};

// Installed before other threads start and not replaced while they run (the program at
// start-up and exit, a test in its set-up and tear-down), so it is read without a lock.
const TPrintContext& PrintContext();
void InstallPrintContext(const TPrintContext& context);

}  // namespace kp
