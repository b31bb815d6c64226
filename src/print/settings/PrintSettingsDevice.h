// The device side of one print settings: the CUPS queue's device mode read into the settings
// and written from them, the queue's page formats and paper sources, and the device metrics of
// the printer (or of a built-in output) in DrawParams.
#pragma once

#include "model/settings/PageFormat.h"
#include "model/settings/PaperSource.h"

#include <QString>

#include <memory>

namespace kp {

class TCupsQueue;
class TPrintSettings;
class TPrinterDC;
struct TDevMode;

// Works on the settings it is made for; holds nothing of its own.
class TPrintSettingsDevice {
 public:
  explicit TPrintSettingsDevice(TPrintSettings& settings) : settings_(settings) {}

  // Each returns an error text, empty on success.
  static QString Printer_GetPrinterHandle(const QString& printerName,
                                          std::unique_ptr<TCupsQueue>& printerHandle);
  // Made as the device-context policy says (DeviceContextPolicy.h).
  static QString Printer_GetPrinterDC(const QString& printerName,
                                      std::unique_ptr<TPrinterDC>& printerDC,
                                      const TDevMode* devMode);
  // The queue's device mode, merged with an input mode when given.
  static QString GetACopyOfDefaultDevMode(const TCupsQueue& printerHandle,
                                          const TDevMode* devModeIn,
                                          std::unique_ptr<TDevMode>& devModeOut);
  // The device mode stored with the queue (its defaults and the destination's options).
  static QString GetACopyOfUserDevMode(const TCupsQueue& printerHandle,
                                       std::unique_ptr<TDevMode>& userDevMode);
  static QString ValidateDevMode(const TCupsQueue& printerHandle,
                                 std::unique_ptr<TDevMode>& devMode);
  // The queue's media; the standard formats for a built-in or a missing printer.
  static void GetPageFormats(const QString& printerName, const TPageFormats& standardFormats,
                             TPageFormats& pageFormats);
  static void GetPaperSources(const QString& printerName, TPaperSources& paperSources);

  void SetDevModeFieldsSupported(const TCupsQueue& printerHandle);
  // A mask of 0 means the settings' DevModeFieldsSupported.
  void SaveParamsToDevMode(TDevMode& devMode, quint32 devModeFieldsSupported);
  void ReadParamsFromDevMode(const TDevMode* devMode, quint32 devModeFieldsSupported,
                             bool isPrintJob);
  void SetUnsupportedParamsToZeroUsingDevMode(quint32 devModeFieldsSupported);
  // The installed queue's stored device mode into the settings; the default paper for any
  // other printer.
  QString Printer_ReadDefaultParams();
  void FillStandartPageFormats();
  // The resolution, page and printable area into DrawParams: of the printer's device context
  // (the cached metrics while the printer counts as offline), or of the built-in output. Raises
  // TException with the text of a printer failure.
  void FillMetrics();

 private:
  void SetDefaultMetrics();
  void SetPageFromPageSize();
  void FillDeviceMetrics();

  TPrintSettings& settings_;
};

}  // namespace kp
