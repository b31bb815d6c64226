// The print layer's implementations of the seams below it: labels get the print layer's
// settings and the fields and sources of their import settings, built-in printers their names
// for show. The program's context owns one and installs it with the core objects.
#pragma once

#include "model/settings/PrinterNames.h"

namespace kp {

struct TModelContext;
struct TRenderContext;

class TPrintLayer : public IPrinterNames {
 public:
  QString GetPrinterNameForShowFromName(const QString& printerName) const override;
  QString GetPrinterNameFromNameForShow(const QString& nameForShow) const override;

  // Puts the seams into the contexts; the caller installs them, and keeps this object while
  // they are installed.
  void AddTo(TModelContext& model, TRenderContext& render) const;
};

}  // namespace kp
