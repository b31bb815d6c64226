// The ECI character sets that a barcode element may choose.
#pragma once

#include <QString>

#include <vector>

namespace kp {

struct TEci {
  int eci = -1;  // below 1: no ECI
  QString caption;
};

struct TAllEci {
  std::vector<TEci> items;

  // "None" (eci -1, a language text) and the 33 character sets; filled after the language is
  // loaded.
  void FillAllEci();
  // Position of the first item with that number; -1 when none has it.
  int GetIndexbyEci(int eciCode) const;
};

// The list of the barcode context (BarcodeContext.h); null outside a run.
const TAllEci* AllEci();

}  // namespace kp
