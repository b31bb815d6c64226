// The device side of the print settings: the queue's device mode, its device context and the
// device metrics, and the layout checks that FillDrawParams records.
#include "print/settings/PrintSettings.h"

#include "foundation/Exceptions.h"
#include "foundation/Geometry.h"
#include "foundation/LogSaver.h"
#include "foundation/ProgramCriticalSection.h"
#include "model/settings/AppSettings.h"
#include "print/settings/CupsQueue.h"
#include "print/settings/DeviceContextPolicy.h"
#include "print/settings/DrawParamsCache.h"
#include "print/settings/PrinterDC.h"
#include "print/settings/PrinterList.h"
#include "render/VisualLabel.h"
#include "template/Design.h"
#include "template/LabelElement.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

namespace kp {

namespace {

// Held only while the policy is copied in or out, so it is never held during device work or a call
// of one of the policy's hooks.
std::mutex policyLock;  // guards policy
TDeviceContextPolicy policy;

// Sizes in millimetres, copied as they stand by FillStandartPageFormats. Ledger is the one entry
// wider than it is high; Tabloid is the same sheet turned.
struct TStandardFormat {
  const char* name;
  float width;
  float height;
};
const TStandardFormat kStandardFormats[] = {
    {"A3", 297, 420},           {"A4", 210, 297},
    {"A5", 148, 210},           {"A6", 105, 148},
    {"B4", 250, 353},           {"B5", 176, 250},
    {"B6", 125, 176},           {"C4", 229, 324},
    {"C5", 162, 229},           {"C6", 114, 162},
    {"Letter", 215.9f, 279.4f}, {"Legal", 215.9f, 355.6f},
    {"Ledger", 431.8f, 279.4f}, {"Tabloid", 279.4f, 431.8f},
};

// False as well when no application object exists, so callers then skip the Qt calls that need its
// thread.
bool OnApplicationThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

// Shows the busy cursor for its lifetime.
class TDeviceBusyCursor {
 public:
  // A print server shows no cursor, and a BusyCursor hook of the policy replaces Qt's. Qt's own
  // cursor is used only in a GUI application and on its thread, because QGuiApplication must not
  // be called from another one. Otherwise fSet stays empty and both constructor and destructor do
  // nothing.
  explicit TDeviceBusyCursor(const TDeviceContextPolicy& p) {
    if (p.PrintServer) return;
    if (p.BusyCursor) {
      fSet = p.BusyCursor;
    } else if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
               OnApplicationThread()) {
      fSet = [](bool busy) {
        if (busy)
          QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        else
          QGuiApplication::restoreOverrideCursor();
      };
    }
    if (fSet) fSet(true);
  }
  ~TDeviceBusyCursor() {
    if (fSet) fSet(false);
  }
  // Override cursors are a stack in Qt: a copy would restore once more than was set and take away
  // someone else's cursor.
  TDeviceBusyCursor(const TDeviceBusyCursor&) = delete;
  TDeviceBusyCursor& operator=(const TDeviceBusyCursor&) = delete;

 private:
  std::function<void(bool)> fSet;
};

// The result stays fractional: 50 mm at 203 dpi is 50 * 203 / 25.4, about 399.6 pixels.
float PixelsOf(float mm, int dpi) { return static_cast<float>(mm * dpi * kInchesPerMm); }

// Looks through every design of type dtLabel, not just the current one. CheckLayout asks this to
// decide whether a changed label size matters.
bool DesignsHoldABarcode(const TLabelTemplate& label) {
  for (const TDesign* design : label.Designs()) {
    if (design->DesignType() != dtLabel) continue;
    for (const TLabelElement* element : design->Elements())
      if (element->Kind().NeedsTrueSize) return true;
  }
  return false;
}

}  // namespace

// Returns a copy, so a caller can go on using its hooks without the lock while another thread
// installs a new policy.
TDeviceContextPolicy DeviceContextPolicy() {
  std::lock_guard lock(policyLock);
  return policy;
}

void SetDeviceContextPolicy(const TDeviceContextPolicy& value) {
  std::lock_guard lock(policyLock);
  policy = value;
}

// On failure the handle is reset, so a caller never keeps a queue from an earlier call beside an
// error text.
QString TPrintSettings::Printer_GetPrinterHandle(const QString& printerName,
                                                 std::unique_ptr<TCupsQueue>& printerHandle) const {
  auto queue = std::make_unique<TCupsQueue>();
  const QString error = TCupsQueue::Open(printerName, *queue);
  if (error.isEmpty())
    printerHandle = std::move(queue);
  else
    printerHandle.reset();
  return error;
}

QString TPrintSettings::Printer_GetPrinterDC(const QString& printerName,
                                             std::unique_ptr<TPrinterDC>& printerDC,
                                             const TDevMode* devMode) const {
  // Reads the policy itself instead of taking it from the caller, since FillDeviceMetrics runs
  // this on a pool thread. A CreateDC hook replaces the real device context altogether.
  const TDeviceContextPolicy current = DeviceContextPolicy();
  return current.CreateDC ? current.CreateDC(printerName, devMode, printerDC)
                          : TPrinterDC::Create(printerName, devMode, printerDC);
}

// Starts from the queue's defaults, lays the input over them and lets the queue validate the
// result. Without an input it gives the validated defaults. The output is replaced only at the
// end.
QString TPrintSettings::GetACopyOfDefaultDevMode(const TCupsQueue& printerHandle,
                                                 const TDevMode* devModeIn,
                                                 std::unique_ptr<TDevMode>& devModeOut) const {
  TDevMode mode = printerHandle.DefaultDevMode();
  // A field counts only if both sides flag it: the input says it is set, and the queue says it
  // knows it. dmFields itself stays the queue's, so a duplex value for a queue without DM_DUPLEX
  // is dropped here.
  if (devModeIn) {
    // The input's fields that the queue takes replace the defaults.
    const quint32 fields = devModeIn->dmFields & mode.dmFields;
    if (fields & DM_ORIENTATION) mode.dmOrientation = devModeIn->dmOrientation;
    if (fields & DM_PAPERSIZE) mode.dmPaperSize = devModeIn->dmPaperSize;
    if (fields & DM_PAPERLENGTH) mode.dmPaperLength = devModeIn->dmPaperLength;
    if (fields & DM_PAPERWIDTH) mode.dmPaperWidth = devModeIn->dmPaperWidth;
    if (fields & DM_COPIES) mode.dmCopies = devModeIn->dmCopies;
    if (fields & DM_DEFAULTSOURCE) mode.dmDefaultSource = devModeIn->dmDefaultSource;
    if (fields & DM_PRINTQUALITY) mode.dmPrintQuality = devModeIn->dmPrintQuality;
    if (fields & DM_YRESOLUTION) mode.dmYResolution = devModeIn->dmYResolution;
    if (fields & DM_COLOR) mode.dmColor = devModeIn->dmColor;
    if (fields & DM_DUPLEX) mode.dmDuplex = devModeIn->dmDuplex;
  }
  printerHandle.Validate(mode);
  devModeOut = std::make_unique<TDevMode>(mode);
  return {};
}

// Takes the stored mode, not the queue's defaults that GetACopyOfDefaultDevMode starts from.
QString TPrintSettings::GetACopyOfUserDevMode(const TCupsQueue& printerHandle,
                                              std::unique_ptr<TDevMode>& userDevMode) const {
  userDevMode = std::make_unique<TDevMode>(printerHandle.StoredDevMode());
  return {};
}

// Swaps the caller's mode for a validated copy; on an error the mode passed in stays as it was.
QString TPrintSettings::ValidateDevMode(const TCupsQueue& printerHandle,
                                        std::unique_ptr<TDevMode>& devMode) const {
  if (!devMode) return QStringLiteral("DeviceMode is nil.");
  std::unique_ptr<TDevMode> validated;
  const QString error = GetACopyOfDefaultDevMode(printerHandle, devMode.get(), validated);
  if (error.isEmpty()) devMode = std::move(validated);
  return error;
}

void TPrintSettings::SetDevModeFieldsSupported(const TCupsQueue& printerHandle) {
  // Cleared first, so that an exception from the next line leaves "unknown" and not the fields of
  // the printer used before.
  DevModeFieldsSupported = 0;
  DevModeFieldsSupported = printerHandle.DefaultDevMode().dmFields;
}

// Changes the settings themselves: a value chosen for one printer is lost once a printer without
// that field is read or written.
void TPrintSettings::SetUnsupportedParamsToZeroUsingDevMode(quint32 mask) {
  if (!(mask & DM_DEFAULTSOURCE)) Printer_DefaultSource = 0;
  if (!(mask & DM_PRINTQUALITY)) Printer_PrintQuality = 0;
  if (!(mask & DM_YRESOLUTION)) Printer_YResolution = 0;
  if (!(mask & DM_DUPLEX)) Printer_Duplex = 0;
  if (!(mask & DM_COLOR)) Printer_Color = 0;
}

// Writes the settings into a mode that already holds the queue's values, so whatever is not
// written keeps the queue's own. Passing 0 uses DevModeFieldsSupported, which
// SetDevModeFieldsSupported must then have filled for this printer. If both are 0, the five device
// values are zeroed and just the page size is written.
void TPrintSettings::SaveParamsToDevMode(TDevMode& devMode, quint32 devModeFieldsSupported) {
  const quint32 mask = devModeFieldsSupported ? devModeFieldsSupported : DevModeFieldsSupported;
  SetUnsupportedParamsToZeroUsingDevMode(mask);
  if (mask & DM_ORIENTATION) {
    devMode.dmOrientation = fOrientationIsLandscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    devMode.dmFields |= DM_ORIENTATION;
  }
  const TPageFormat* format =
      PageFormats.FindPageFormatBySize(QPointF(PageSize.X, PageSize.Y), false, true);
  // The paper is given upright, whatever the orientation, in tenths of a millimetre: 210 x 297 mm
  // becomes 2100 x 2970.
  devMode.dmPaperWidth = TenthsOfMm(PageSize.X);
  devMode.dmPaperLength = TenthsOfMm(PageSize.Y);
  // A size of the queue's formats goes by its paper number, the first format's included.
  devMode.dmPaperSize =
      format && format->Index > 0 ? static_cast<qint16>(format->Index) : DMPAPER_USER;
  // The size is flagged without asking the mask, unlike the orientation above and the values
  // below.
  devMode.dmFields |= DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
  // A value of 0 is neither stored nor flagged, which is how "leave it to the queue" reaches the
  // device mode.
  const auto write = [&](quint32 bit, qint16 value, qint16& field) {
    if (!(mask & bit) || value == 0) return;
    field = value;
    devMode.dmFields |= bit;
  };
  write(DM_DEFAULTSOURCE, Printer_DefaultSource, devMode.dmDefaultSource);
  write(DM_PRINTQUALITY, Printer_PrintQuality, devMode.dmPrintQuality);
  write(DM_YRESOLUTION, Printer_YResolution, devMode.dmYResolution);
  write(DM_DUPLEX, Printer_Duplex, devMode.dmDuplex);
  write(DM_COLOR, Printer_Color, devMode.dmColor);
}

// The counterpart of SaveParamsToDevMode, with the same fallback for a mask of 0. No mode leaves
// the settings untouched. For a print job the page size and orientation stay those of the job, and
// just the device values are read.
void TPrintSettings::ReadParamsFromDevMode(const TDevMode* devMode, quint32 devModeFieldsSupported,
                                           bool isPrintJob) {
  if (devMode == nullptr) return;
  const quint32 mask = devModeFieldsSupported ? devModeFieldsSupported : DevModeFieldsSupported;
  SetUnsupportedParamsToZeroUsingDevMode(mask);
  if (!isPrintJob) {
    if (mask & DM_ORIENTATION)
      fOrientationIsLandscape = devMode->dmOrientation == DMORIENT_LANDSCAPE;
    // Back from tenths of a millimetre: 2159 gives 215.9 mm.
    PageSize = {devMode->dmPaperWidth / 10.0f, devMode->dmPaperLength / 10.0f};
  }
  if (mask & DM_DEFAULTSOURCE) Printer_DefaultSource = devMode->dmDefaultSource;
  if (mask & DM_PRINTQUALITY) Printer_PrintQuality = devMode->dmPrintQuality;
  if (mask & DM_YRESOLUTION) Printer_YResolution = devMode->dmYResolution;
  if (mask & DM_DUPLEX) Printer_Duplex = devMode->dmDuplex;
  if (mask & DM_COLOR) Printer_Color = devMode->dmColor;
}

// For an installed real printer this takes page, orientation and device values from its stored
// mode; for a built-in or missing one it sets the default paper size and nothing else. Exceptions
// come back as error text, like the other failures.
QString TPrintSettings::Printer_ReadDefaultParams() {
  if (GetPrinterType(fPrinterName) == printPrinter && IsPrinterInstalledInList(fPrinterName)) {
    try {
      std::unique_ptr<TCupsQueue> handle;
      QString error = Printer_GetPrinterHandle(fPrinterName, handle);
      if (!error.isEmpty()) return error;
      // Must come before ReadParamsFromDevMode, which gets a mask of 0 below and so relies on the
      // fields stored here.
      SetDevModeFieldsSupported(*handle);
      std::unique_ptr<TDevMode> devMode;
      error = GetACopyOfUserDevMode(*handle, devMode);
      if (!error.isEmpty()) return error;
      if (!devMode) return QStringLiteral("DeviceMode is nil.");
      ReadParamsFromDevMode(devMode.get(), 0, false);
    } catch (...) {
      return CurrentExceptionMessage();
    }
    return {};
  }
  PageSize = DefaultPaperSize();
  return {};
}

void TPrintSettings::FillStandartPageFormats() {
  StandartPageFormats.Clear();
  for (const TStandardFormat& standard : kStandardFormats) {
    auto format = std::make_unique<TPageFormat>();
    format->Name = QString::fromLatin1(standard.name);
    format->SizeMMX = standard.width;
    format->SizeMMY = standard.height;
    StandartPageFormats.Items.push_back(std::move(format));
  }
}

// The list is emptied first, so a queue that cannot be opened yields an empty list and not the
// standard formats.
void TPrintSettings::GetPageFormats(TPageFormats& pageFormats) const {
  pageFormats.Clear();
  if (IsPrinterBuiltIn(fPrinterName) || !IsPrinterInstalledInList(fPrinterName)) {
    pageFormats.Assign(StandartPageFormats);
    return;
  }
  TCupsQueue queue;
  if (!TCupsQueue::Open(fPrinterName, queue).isEmpty()) return;
  for (const TQueueMedia& media : queue.Media) {
    // Media without a name are left out, as there would be nothing to show for them.
    if (media.Name.trimmed().isEmpty()) continue;
    auto format = std::make_unique<TPageFormat>();
    format->Name = media.Name.left(64);
    format->SizeMMX = media.WidthMM;
    format->SizeMMY = media.LengthMM;
    // The queue's paper number. SaveParamsToDevMode sends it as dmPaperSize when PageSize matches
    // this format, and falls back to DMPAPER_USER when it is not above 0.
    format->Index = media.Index;
    pageFormats.Items.push_back(std::move(format));
  }
}

// Empty for a built-in or missing printer and for a queue that cannot be opened. Unlike media,
// sources with a blank name are kept, so their ID can still be chosen.
void TPrintSettings::GetPaperSources(TPaperSources& paperSources) const {
  paperSources.Clear();
  if (IsPrinterBuiltIn(fPrinterName) || !IsPrinterInstalledInList(fPrinterName)) return;
  TCupsQueue queue;
  if (!TCupsQueue::Open(fPrinterName, queue).isEmpty()) return;
  for (const TQueueSource& source : queue.Sources) {
    auto item = std::make_unique<TPaperSource>();
    item->Name = source.Name.trimmed();
    item->ID = source.ID;
    paperSources.Items.push_back(std::move(item));
  }
}

// Works out the page from PageSize where no device reports one, with all of it printable and no
// offsets. DpiX and DpiY must be set before. In landscape each side of the paper keeps its
// resolution when the sheet is turned: A4 at 203 dpi gives a width of 297 / 25.4 * 203, about
// 2374, and a height of about 1678. CheckLayout computes the expected page by the same rule, so
// the two must change together.
void TPrintSettings::SetPageFromPageSize() {
  TDrawParams& p = DrawParams;
  if (fOrientationIsLandscape) {
    p.PageWidth = static_cast<float>(PageSize.Y / 25.4 * p.DpiY);
    p.PageHeight = static_cast<float>(PageSize.X / 25.4 * p.DpiX);
  } else {
    p.PageWidth = static_cast<float>(PageSize.X / 25.4 * p.DpiX);
    p.PageHeight = static_cast<float>(PageSize.Y / 25.4 * p.DpiY);
  }
  p.PrintableWidth = p.PageWidth;
  p.PrintableHeight = p.PageHeight;
  p.PhysicalOffsetX = 0;
  p.PhysicalOffsetY = 0;
}

// The stand-by when no device can be asked. The resolution goes first because the page is computed
// from it.
void TPrintSettings::SetDefaultMetrics() {
  DrawParams.DpiX = 203;
  DrawParams.DpiY = 203;
  SetPageFromPageSize();
}

// Fills DrawParams from the printer, or from the cache when that lists the printer as offline. A
// queue that cannot be opened raises TException; a queue that opens but gives no device context is
// only logged and gets the default metrics.
void TPrintSettings::FillDeviceMetrics() {
  const TDeviceContextPolicy current = DeviceContextPolicy();
  {
    // The lock covers the cache item until it has been copied. It ends with this block, before the
    // slow device work, during which this thread may also process window messages.
    const TProgramLock lock(ProgramCriticalSection());
    TDrawParamsCache* cache = DrawParamsCache();
    if (cache && cache->IsOffline(fPrinterName)) {
      if (const TDrawParamsCacheItem* item = cache->Get(fPrinterName))
        DrawParams.Assign(item->DrawParams, false);
      else
        SetDefaultMetrics();
      return;
    }
  }
  // Made after the cache look-up, so a known offline printer causes no flicker; it ends with the
  // method, also by an exception.
  const TDeviceBusyCursor busy(current);
  std::unique_ptr<TCupsQueue> handle;
  QString error = Printer_GetPrinterHandle(fPrinterName, handle);
  if (!error.isEmpty()) throw TException(error);
  IsItANetworkPrinter = handle->IsRemote;
  // Needed before SaveParamsToDevMode: the 0 passed there means these fields, and those of another
  // printer would zero or keep the wrong values.
  SetDevModeFieldsSupported(*handle);
  std::unique_ptr<TDevMode> devMode;
  error = GetACopyOfUserDevMode(*handle, devMode);
  if (!error.isEmpty()) throw TException(error);
  if (!devMode) throw TException(QStringLiteral("DeviceMode is nil."));
  SaveParamsToDevMode(*devMode, 0);
  ValidateDevMode(*handle, devMode);

  std::unique_ptr<TPrinterDC> dc;
  bool slow = false;
  const TAppSettings* settings = AppSettings();
  // A print server asks the driver on its own thread, with no polling. Such a call is never
  // counted as slow, so its metrics do not go into the cache.
  const bool direct =
      current.PrintServer || (settings && settings->StartParams.LaunchMode == lmPrintServerDesktop);
  if (direct) {
    error = Printer_GetPrinterDC(fPrinterName, dc, devMode.get());
  } else {
    struct TTask {
      std::unique_ptr<TPrinterDC> dc;
      QString error;
      bool completed = false;
      std::atomic<bool> done{false};
    };
    // Shared by the waiting thread and the pool task, so it lives until the later of the two lets
    // go of it.
    auto task = std::make_shared<TTask>();
    // The task gets its own copies of name and mode, because message processing during the wait
    // can run code that changes these settings.
    const QString name = fPrinterName;
    const TDevMode mode = *devMode;
    QThreadPool::globalInstance()->start([this, task, name, mode] {
      try {
        task->error = Printer_GetPrinterDC(name, task->dc, &mode);
        // Set only when no exception was thrown. A returned error text still counts as completed.
        task->completed = true;
      } catch (...) {
        task->error = CurrentExceptionMessage();
      }
      // Must stay the last write, after success and exception alike: the waiting thread reads dc,
      // error and completed once it sees done, and would wait forever if it were never set.
      task->done.store(true);
    });
    const auto start = std::chrono::steady_clock::now();
    const auto elapsedMs = [start] {
      return std::chrono::duration_cast<std::chrono::milliseconds>(
                 std::chrono::steady_clock::now() - start)
          .count();
    };
    // No time-out: the caller waits until the task ends, keeping the window alive meanwhile.
    while (!task->done.load()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(current.PollMs));
      // Short waits process no messages, so the usual quick printer lets no other code run in
      // between. A ProcessMessages hook comes before Qt's loop, which is run only on the
      // application thread.
      if (elapsedMs() > current.MessagesAfterMs) {
        if (current.ProcessMessages)
          current.ProcessMessages();
        else if (OnApplicationThread())
          QCoreApplication::processEvents();
      }
    }
    error = task->error;
    if (task->completed) dc = std::move(task->dc);
    // A task that threw counts as slow however quickly it ended.
    slow = !task->completed || elapsedMs() > current.SlowAfterMs;
  }
  if (dc) {
    // The device's own figures replace the computed page, including the unprintable offsets.
    // CheckLayout later compares this page with the one asked for.
    const TDeviceCaps caps = dc->GetDeviceCaps();
    DrawParams.DpiX = caps.LogPixelsX;
    DrawParams.DpiY = caps.LogPixelsY;
    DrawParams.PrintableWidth = caps.HorzRes;
    DrawParams.PrintableHeight = caps.VertRes;
    DrawParams.PageWidth = caps.PhysicalWidth;
    DrawParams.PageHeight = caps.PhysicalHeight;
    DrawParams.PhysicalOffsetX = caps.PhysicalOffsetX;
    DrawParams.PhysicalOffsetY = caps.PhysicalOffsetY;
  } else {
    if (!error.isEmpty())
      AddToLog(QStringLiteral("No device context for the printer \"") + fPrinterName +
                   QStringLiteral("\": ") + error,
               lmtWarn);
    SetDefaultMetrics();
  }
  // Keeps the result for the look-up at the top of this method. After a failed task these are the
  // default metrics. The lock is taken anew, since none was held during the wait.
  if (slow) {
    const TProgramLock lock(ProgramCriticalSection());
    if (TDrawParamsCache* cache = DrawParamsCache()) cache->Add(fPrinterName, DrawParams, true);
  }
}

// Goes from printer type to resolution and page, then margins and gaps, label size, label count
// and finally the checks; each step reads what the ones before it left in DrawParams. It also
// writes back to the settings: image resolution, label size, layout count and start position can
// differ afterwards.
void TPrintSettings::FillDrawParams() {
  PrinterType = GetPrinterType(fPrinterName);
  if (PrinterType == printPrinter) SaveAsImages_DPI_Auto = true;
  // Has to be settled before the switch, where the image output takes it as its resolution.
  if (SaveAsImages_DPI_Auto) SaveAsImages_DPI = GetDefaultImagesDPI();
  ErrorUnitStorage.Clear();
  // Other template types stop here: printer type and image resolution are up to date and the
  // errors cleared, but DrawParams stays as it was.
  if (Owner() && Owner()->TemplateType() != ttNormal) return;

  const TLabelPrintSettings* label = CurrentDesignPrintSettings();
  const float templateWidth = label ? label->Width() : LabelSizeX;
  const float templateHeight = label ? label->Height() : LabelSizeY;
  TDrawParams& p = DrawParams;
  switch (PrinterType) {
    case printPDF:
    case printExcel:
      // At 72 dpi one pixel is one PDF point, so A4 becomes about 595 x 842.
      p.DpiX = 72;
      p.DpiY = 72;
      SetPageFromPageSize();
      break;
    case printImages:
      p.DpiX = SaveAsImages_DPI;
      p.DpiY = SaveAsImages_DPI;
      if (SaveAsImages_EachLabelInASeparateImage) {
        // One label per picture fixes the layout, overwriting what the user had set; settings read
        // from a print job keep theirs.
        if (!IsPrintJob) {
          fOrientationIsLandscape = true;
          UsePrintOptionsFromTemplate = false;
          Layout_AutoPlacement = false;
          Layout_Count = {1, 1};
        }
        // Called for the zero offsets; the page it computes is then replaced by the label. A 50 mm
        // wide label at 300 dpi gives a picture about 591 pixels wide.
        SetPageFromPageSize();
        p.PageWidth = PixelsOf(templateWidth, p.DpiX);
        p.PageHeight = PixelsOf(templateHeight, p.DpiY);
        p.PrintableWidth = p.PageWidth;
        p.PrintableHeight = p.PageHeight;
      } else {
        SetPageFromPageSize();
      }
      break;
    default:
      if (IsPrinterInstalledInList(fPrinterName))
        FillDeviceMetrics();
      else
        SetDefaultMetrics();
      break;
  }
  if (SaveAsImages_DPI_Auto) SaveAsImages_DPI = GetDefaultImagesDPI();

  const bool landscape = fOrientationIsLandscape;
  SetMarginsByNonPrintFields(landscape);
  // A picture of one label is the label itself: the paper's margins would only push the label
  // off it. The settings keep their margins for the other outputs.
  const bool pictureIsTheLabel =
      PrinterType == printImages && SaveAsImages_EachLabelInASeparateImage;
  p.SetMargins(pictureIsTheLabel ? TRectF{} : PageMargins, landscape);
  p.SetGaps(Layout_Gap, landscape);

  // With template options the design's size always wins. Without them it is taken only while
  // LabelSizeX is still 0, so a size entered by the user survives. The radius goes with the size
  // in both cases.
  if (UsePrintOptionsFromTemplate && label) {
    LabelSizeX = label->Width();
    LabelSizeY = label->Height();
    LabelRadius = {label->HorizontalRadius(), label->VerticalRadius()};
  } else if (LabelSizeX == 0 && label) {
    LabelSizeX = label->Width();
    LabelSizeY = label->Height();
    LabelRadius = {label->HorizontalRadius(), label->VerticalRadius()};
  }
  p.LabelSizePx = {PixelsOf(LabelSizeX, p.DpiX), PixelsOf(LabelSizeY, p.DpiY)};
  p.LabelRadiusPx = {PixelsOf(LabelRadius.X, p.DpiX), PixelsOf(LabelRadius.Y, p.DpiY)};

  if (Layout_AutoPlacement) {
    // Both sides must be under 110 mm: a 100 x 100 mm page gets one label, while 100 x 150 mm goes
    // on to be counted.
    if (PageSize.X < 110 && PageSize.Y < 110) {
      Layout_Count = {1, 1};
    } else {
      // The count is made from p, so page, margins, gaps and label size must all be in it by now.
      // The fraction is cut off: 2.9 labels across are 2.
      const TPointF counts = GetLabelCount(p, false);
      const TPoint device{static_cast<int>(counts.X), static_cast<int>(counts.Y)};
      Layout_Count = landscape ? TPoint{device.Y, device.X} : device;
    }
  }
  // A sheet holds no more labels along a side than a page of cells can be filled with.
  Layout_Count = {std::clamp(Layout_Count.X, 1, kMaxLayoutCount),
                  std::clamp(Layout_Count.Y, 1, kMaxLayoutCount)};
  // Layout_Count belongs to the upright paper, LabelCount to the device page. In landscape, 4
  // across and 2 down on the device are stored as {2, 4} and turned back here.
  p.LabelCount = landscape ? TPoint{Layout_Count.Y, Layout_Count.X} : Layout_Count;

  SetMarginsByNonPrintFields(landscape);
  // Comes after the count has been limited to at least 1. With 3 columns a start at column 5
  // becomes 3, and 0 becomes 1.
  Layout_StartPrintingWith = {std::max(std::min(Layout_StartPrintingWith.X, Layout_Count.X), 1),
                              std::max(std::min(Layout_StartPrintingWith.Y, Layout_Count.Y), 1)};
  CheckLayout();
}

// Records codes and changes nothing else, so printing is not stopped here. 0 and 1 mean too many
// labels across or down, 2 a single label larger than the page, 3 a bad margin, 4 a label size
// that differs from the design, 5 a page that is not the one asked for.
void TPrintSettings::CheckLayout() {
  const TDrawParams& p = DrawParams;
  const TLabelPrintSettings* label = CurrentDesignPrintSettings();
  if (label) {
    // The -1 switches the absolute limit off, leaving 0.2 percent: about 0.2 mm on a 100 mm label.
    // A larger difference is reported only if the template holds an element that needs its true
    // size.
    if (IsSizeEqToAnother(LabelSizeX, label->Width(), 0.002, -1) &&
        IsSizeEqToAnother(LabelSizeY, label->Height(), 0.002, -1))
      ErrorUnitStorage.Remove(4);
    else if (DesignsHoldABarcode(*Owner()))
      ErrorUnitStorage.Add(4);
  }
  // Checks one direction in device pixels, counting just the left or top margin. One pixel of
  // excess is allowed for rounding. With a page of 2374, a margin of 10 and three labels of 800
  // with gaps of 10, 10 + 2400 + 20 = 2430 exceeds 2375, so manyCode is added.
  const auto fit = [this](float margin, float page, int count, float label, float gap,
                          std::uint8_t manyCode) {
    if (margin < 0) ErrorUnitStorage.Add(3);
    if (margin >= page)
      ErrorUnitStorage.Add(3);
    else if (page + 1 < margin + count * label + (count - 1) * gap)
      ErrorUnitStorage.Add(count > 1 ? manyCode : 2);
  };
  fit(p.MarginsPx.Left, p.PageWidth, p.LabelCount.X, p.LabelSizePx.X, p.GapPx.X, 0);
  fit(p.MarginsPx.Top, p.PageHeight, p.LabelCount.Y, p.LabelSizePx.Y, p.GapPx.Y, 1);

  const bool landscape = fOrientationIsLandscape;
  const double wantedWidth = (landscape ? PageSize.Y * p.DpiY : PageSize.X * p.DpiX) * kInchesPerMm;
  const double wantedHeight =
      (landscape ? PageSize.X * p.DpiX : PageSize.Y * p.DpiY) * kInchesPerMm;
  // Passes within 0.2 percent or one pixel, the latter helping small pages. For an expected width
  // of 2374 the limit is about 4.7 pixels: a device page of 2370 is accepted, 2360 adds code 5, as
  // when the printer kept another paper.
  if (IsSizeEqToAnother(wantedWidth, p.PageWidth, 0.002, 1) &&
      IsSizeEqToAnother(wantedHeight, p.PageHeight, 0.002, 1))
    ErrorUnitStorage.Remove(5);
  else
    ErrorUnitStorage.Add(5);
}

}  // namespace kp
