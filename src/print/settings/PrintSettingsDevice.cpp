#include "print/settings/PrintSettingsDevice.h"

#include "foundation/Exceptions.h"
#include "foundation/Geometry.h"
#include "foundation/LogSaver.h"
#include "foundation/ProgramCriticalSection.h"
#include "foundation/UserInteraction.h"
#include "print/settings/CupsQueue.h"
#include "print/settings/DeviceContextPolicy.h"
#include "print/settings/DrawParamsCache.h"
#include "print/settings/PrintSettings.h"
#include "print/settings/PrintSettingsLayout.h"
#include "print/settings/PrinterDC.h"
#include "print/settings/PrinterList.h"
#include "template/Design.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace kp {

namespace {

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

bool OnApplicationThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

// Shows the busy cursor for its lifetime.
class TDeviceBusyCursor {
 public:
  explicit TDeviceBusyCursor(const TDeviceContextPolicy& p) {
    if (!UserInteraction().MayAsk()) return;
    if (p.BusyCursor) {
      set_ = p.BusyCursor;
    } else if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
               OnApplicationThread()) {
      set_ = [](bool busy) {
        if (busy)
          QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        else
          QGuiApplication::restoreOverrideCursor();
      };
    }
    if (set_) set_(true);
  }
  ~TDeviceBusyCursor() {
    if (set_) set_(false);
  }
  TDeviceBusyCursor(const TDeviceBusyCursor&) = delete;
  TDeviceBusyCursor& operator=(const TDeviceBusyCursor&) = delete;

 private:
  std::function<void(bool)> set_;
};

QString MakeDeviceContext(const TDeviceContextPolicy& policy, const QString& printerName,
                          const TDevMode* devMode, std::unique_ptr<TPrinterDC>& dc) {
  return policy.CreateDC ? policy.CreateDC(printerName, devMode, dc)
                         : TPrinterDC::Create(printerName, devMode, dc);
}

}  // namespace

QString TPrintSettingsDevice::Printer_GetPrinterHandle(const QString& printerName,
                                                       std::unique_ptr<TCupsQueue>& printerHandle) {
  auto queue = std::make_unique<TCupsQueue>();
  const QString error = TCupsQueue::Open(printerName, *queue);
  if (error.isEmpty())
    printerHandle = std::move(queue);
  else
    printerHandle.reset();
  return error;
}

QString TPrintSettingsDevice::Printer_GetPrinterDC(const QString& printerName,
                                                   std::unique_ptr<TPrinterDC>& printerDC,
                                                   const TDevMode* devMode) {
  return MakeDeviceContext(DeviceContextPolicy(), printerName, devMode, printerDC);
}

QString TPrintSettingsDevice::GetACopyOfDefaultDevMode(const TCupsQueue& printerHandle,
                                                       const TDevMode* devModeIn,
                                                       std::unique_ptr<TDevMode>& devModeOut) {
  TDevMode mode = printerHandle.DefaultDevMode();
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

QString TPrintSettingsDevice::GetACopyOfUserDevMode(const TCupsQueue& printerHandle,
                                                    std::unique_ptr<TDevMode>& userDevMode) {
  userDevMode = std::make_unique<TDevMode>(printerHandle.StoredDevMode());
  return {};
}

QString TPrintSettingsDevice::ValidateDevMode(const TCupsQueue& printerHandle,
                                              std::unique_ptr<TDevMode>& devMode) {
  if (!devMode) return QStringLiteral("DeviceMode is nil.");
  std::unique_ptr<TDevMode> validated;
  const QString error = GetACopyOfDefaultDevMode(printerHandle, devMode.get(), validated);
  if (error.isEmpty()) devMode = std::move(validated);
  return error;
}

void TPrintSettingsDevice::SetDevModeFieldsSupported(const TCupsQueue& printerHandle) {
  settings_.DevModeFieldsSupported = 0;
  settings_.DevModeFieldsSupported = printerHandle.DefaultDevMode().dmFields;
}

void TPrintSettingsDevice::SetUnsupportedParamsToZeroUsingDevMode(quint32 mask) {
  if (!(mask & DM_DEFAULTSOURCE)) settings_.Printer_DefaultSource = 0;
  if (!(mask & DM_PRINTQUALITY)) settings_.Printer_PrintQuality = 0;
  if (!(mask & DM_YRESOLUTION)) settings_.Printer_YResolution = 0;
  if (!(mask & DM_DUPLEX)) settings_.Printer_Duplex = 0;
  if (!(mask & DM_COLOR)) settings_.Printer_Color = 0;
}

void TPrintSettingsDevice::SaveParamsToDevMode(TDevMode& devMode, quint32 devModeFieldsSupported) {
  const quint32 mask =
      devModeFieldsSupported ? devModeFieldsSupported : settings_.DevModeFieldsSupported;
  SetUnsupportedParamsToZeroUsingDevMode(mask);
  if (mask & DM_ORIENTATION) {
    devMode.dmOrientation =
        settings_.OrientationIsLandscape() ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    devMode.dmFields |= DM_ORIENTATION;
  }
  const TPageFormat* format = settings_.PageFormats.FindPageFormatBySize(
      QPointF(settings_.PageSize.X, settings_.PageSize.Y), false, true);
  devMode.dmPaperWidth = TenthsOfMm(settings_.PageSize.X);
  devMode.dmPaperLength = TenthsOfMm(settings_.PageSize.Y);
  // A size of the queue's formats goes by its paper number, the first format's included.
  devMode.dmPaperSize =
      format && format->Index > 0 ? static_cast<qint16>(format->Index) : DMPAPER_USER;
  devMode.dmFields |= DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
  const auto write = [&](quint32 bit, qint16 value, qint16& field) {
    if (!(mask & bit) || value == 0) return;
    field = value;
    devMode.dmFields |= bit;
  };
  write(DM_DEFAULTSOURCE, settings_.Printer_DefaultSource, devMode.dmDefaultSource);
  write(DM_PRINTQUALITY, settings_.Printer_PrintQuality, devMode.dmPrintQuality);
  write(DM_YRESOLUTION, settings_.Printer_YResolution, devMode.dmYResolution);
  write(DM_DUPLEX, settings_.Printer_Duplex, devMode.dmDuplex);
  write(DM_COLOR, settings_.Printer_Color, devMode.dmColor);
}

void TPrintSettingsDevice::ReadParamsFromDevMode(const TDevMode* devMode,
                                                 quint32 devModeFieldsSupported, bool isPrintJob) {
  if (devMode == nullptr) return;
  const quint32 mask =
      devModeFieldsSupported ? devModeFieldsSupported : settings_.DevModeFieldsSupported;
  SetUnsupportedParamsToZeroUsingDevMode(mask);
  if (!isPrintJob) {
    if (mask & DM_ORIENTATION)
      settings_.SetOrientationIsLandscape(devMode->dmOrientation == DMORIENT_LANDSCAPE);
    settings_.PageSize = {devMode->dmPaperWidth / 10.0f, devMode->dmPaperLength / 10.0f};
  }
  if (mask & DM_DEFAULTSOURCE) settings_.Printer_DefaultSource = devMode->dmDefaultSource;
  if (mask & DM_PRINTQUALITY) settings_.Printer_PrintQuality = devMode->dmPrintQuality;
  if (mask & DM_YRESOLUTION) settings_.Printer_YResolution = devMode->dmYResolution;
  if (mask & DM_DUPLEX) settings_.Printer_Duplex = devMode->dmDuplex;
  if (mask & DM_COLOR) settings_.Printer_Color = devMode->dmColor;
}

QString TPrintSettingsDevice::Printer_ReadDefaultParams() {
  const QString printerName = settings_.PrinterName();
  if (TPrintSettings::GetPrinterType(printerName) == printPrinter &&
      IsPrinterInstalledInList(printerName)) {
    try {
      std::unique_ptr<TCupsQueue> handle;
      QString error = Printer_GetPrinterHandle(printerName, handle);
      if (!error.isEmpty()) return error;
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
  settings_.PageSize = TPrintSettings::DefaultPaperSize();
  return {};
}

void TPrintSettingsDevice::FillStandartPageFormats() {
  settings_.StandartPageFormats.Clear();
  for (const TStandardFormat& standard : kStandardFormats) {
    auto format = std::make_unique<TPageFormat>();
    format->Name = QString::fromLatin1(standard.name);
    format->SizeMMX = standard.width;
    format->SizeMMY = standard.height;
    settings_.StandartPageFormats.Items.push_back(std::move(format));
  }
}

void TPrintSettingsDevice::GetPageFormats(const QString& printerName,
                                          const TPageFormats& standardFormats,
                                          TPageFormats& pageFormats) {
  pageFormats.Clear();
  if (TPrintSettings::IsPrinterBuiltIn(printerName) || !IsPrinterInstalledInList(printerName)) {
    pageFormats.Assign(standardFormats);
    return;
  }
  TCupsQueue queue;
  if (!TCupsQueue::Open(printerName, queue).isEmpty()) return;
  for (const TQueueMedia& media : queue.Media) {
    if (media.Name.trimmed().isEmpty()) continue;
    auto format = std::make_unique<TPageFormat>();
    format->Name = media.Name.left(64);
    format->SizeMMX = media.WidthMM;
    format->SizeMMY = media.LengthMM;
    format->Index = media.Index;
    pageFormats.Items.push_back(std::move(format));
  }
}

void TPrintSettingsDevice::GetPaperSources(const QString& printerName,
                                           TPaperSources& paperSources) {
  paperSources.Clear();
  if (TPrintSettings::IsPrinterBuiltIn(printerName) || !IsPrinterInstalledInList(printerName))
    return;
  TCupsQueue queue;
  if (!TCupsQueue::Open(printerName, queue).isEmpty()) return;
  for (const TQueueSource& source : queue.Sources) {
    auto item = std::make_unique<TPaperSource>();
    item->Name = source.Name.trimmed();
    item->ID = source.ID;
    paperSources.Items.push_back(std::move(item));
  }
}

void TPrintSettingsDevice::SetPageFromPageSize() {
  TDrawParams& p = settings_.DrawParams;
  if (settings_.OrientationIsLandscape()) {
    p.PageWidth = static_cast<float>(settings_.PageSize.Y / 25.4 * p.DpiY);
    p.PageHeight = static_cast<float>(settings_.PageSize.X / 25.4 * p.DpiX);
  } else {
    p.PageWidth = static_cast<float>(settings_.PageSize.X / 25.4 * p.DpiX);
    p.PageHeight = static_cast<float>(settings_.PageSize.Y / 25.4 * p.DpiY);
  }
  p.PrintableWidth = p.PageWidth;
  p.PrintableHeight = p.PageHeight;
  p.PhysicalOffsetX = 0;
  p.PhysicalOffsetY = 0;
}

void TPrintSettingsDevice::SetDefaultMetrics() {
  settings_.DrawParams.DpiX = 203;
  settings_.DrawParams.DpiY = 203;
  SetPageFromPageSize();
}

void TPrintSettingsDevice::FillDeviceMetrics() {
  const TDeviceContextPolicy current = DeviceContextPolicy();
  const QString printerName = settings_.PrinterName();
  TDrawParams& p = settings_.DrawParams;
  {
    const TProgramLock lock(ProgramCriticalSection());
    TDrawParamsCache* cache = DrawParamsCache();
    if (cache && cache->IsOffline(printerName)) {
      if (const TDrawParamsCacheItem* item = cache->Get(printerName))
        p.Assign(item->DrawParams, false);
      else
        SetDefaultMetrics();
      return;
    }
  }
  const TDeviceBusyCursor busy(current);
  std::unique_ptr<TCupsQueue> handle;
  QString error = Printer_GetPrinterHandle(printerName, handle);
  if (!error.isEmpty()) throw TException(error);
  settings_.IsItANetworkPrinter = handle->IsRemote;
  SetDevModeFieldsSupported(*handle);
  std::unique_ptr<TDevMode> devMode;
  error = GetACopyOfUserDevMode(*handle, devMode);
  if (!error.isEmpty()) throw TException(error);
  if (!devMode) throw TException(QStringLiteral("DeviceMode is nil."));
  SaveParamsToDevMode(*devMode, 0);
  ValidateDevMode(*handle, devMode);

  std::unique_ptr<TPrinterDC> dc;
  bool slow = false;
  if (current.CreateOnCallingThread) {
    error = MakeDeviceContext(current, printerName, devMode.get(), dc);
  } else {
    struct TTask {
      std::unique_ptr<TPrinterDC> dc;
      QString error;
      bool completed = false;
      std::atomic<bool> done{false};
    };
    auto task = std::make_shared<TTask>();
    const TDevMode mode = *devMode;
    // The task reads nothing of the program's context: it gets its own copy of the policy.
    QThreadPool::globalInstance()->start([current, task, printerName, mode] {
      try {
        task->error = MakeDeviceContext(current, printerName, &mode, task->dc);
        task->completed = true;
      } catch (...) {
        task->error = CurrentExceptionMessage();
      }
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
      if (elapsedMs() > current.MessagesAfterMs) {
        if (current.ProcessMessages)
          current.ProcessMessages();
        else if (OnApplicationThread())
          QCoreApplication::processEvents();
      }
    }
    error = task->error;
    if (task->completed) dc = std::move(task->dc);
    slow = !task->completed || elapsedMs() > current.SlowAfterMs;
  }
  if (dc) {
    const TDeviceCaps caps = dc->GetDeviceCaps();
    p.DpiX = caps.LogPixelsX;
    p.DpiY = caps.LogPixelsY;
    p.PrintableWidth = caps.HorzRes;
    p.PrintableHeight = caps.VertRes;
    p.PageWidth = caps.PhysicalWidth;
    p.PageHeight = caps.PhysicalHeight;
    p.PhysicalOffsetX = caps.PhysicalOffsetX;
    p.PhysicalOffsetY = caps.PhysicalOffsetY;
  } else {
    if (!error.isEmpty())
      AddToLog(QStringLiteral("No device context for the printer \"") + printerName +
                   QStringLiteral("\": ") + error,
               lmtWarn);
    SetDefaultMetrics();
  }
  if (slow) {
    const TProgramLock lock(ProgramCriticalSection());
    if (TDrawParamsCache* cache = DrawParamsCache()) cache->Add(printerName, p, true);
  }
}

void TPrintSettingsDevice::FillMetrics() {
  const TLabelPrintSettings* label = settings_.CurrentDesignPrintSettings();
  const float templateWidth = label ? label->Width() : settings_.LabelSizeX;
  const float templateHeight = label ? label->Height() : settings_.LabelSizeY;
  TDrawParams& p = settings_.DrawParams;
  switch (settings_.PrinterType) {
    case printPDF:
    case printExcel:
      p.DpiX = 72;
      p.DpiY = 72;
      SetPageFromPageSize();
      break;
    case printImages:
      p.DpiX = settings_.SaveAsImages_DPI;
      p.DpiY = settings_.SaveAsImages_DPI;
      if (settings_.SaveAsImages_EachLabelInASeparateImage) {
        // One picture per label: the picture is the label, upright.
        if (!settings_.IsPrintJob) {
          settings_.SetOrientationIsLandscape(true);
          settings_.UsePrintOptionsFromTemplate = false;
          settings_.Layout_AutoPlacement = false;
          settings_.Layout_Count = {1, 1};
        }
        SetPageFromPageSize();
        p.PageWidth = TPrintSettingsLayout::MmToDevicePixels(templateWidth, p.DpiX);
        p.PageHeight = TPrintSettingsLayout::MmToDevicePixels(templateHeight, p.DpiY);
        p.PrintableWidth = p.PageWidth;
        p.PrintableHeight = p.PageHeight;
      } else {
        SetPageFromPageSize();
      }
      break;
    default:
      if (IsPrinterInstalledInList(settings_.PrinterName()))
        FillDeviceMetrics();
      else
        SetDefaultMetrics();
      break;
  }
}

}  // namespace kp
