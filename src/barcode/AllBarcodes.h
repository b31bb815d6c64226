// The barcode catalogue (symbologies of barcode elements) and the catalogue of formats that
// barcode reading recognises; built at start-up, then read from any thread.
#pragma once

#include "barcode/Barcode.h"

#include <memory>
#include <vector>

namespace kp {

class TAllBarcodes {
 public:
  std::vector<TBarcode> items;  // sorted by caption once built

  // The first entry of that number in list order; null for a negative or unknown number.
  const TBarcode* GetBarcodeByBarcodeType(int barcodeType) const;
  // The entry at that position; null outside the list.
  const TBarcode* GetBarcodeByIndex(int index) const;
  int Count() const { return static_cast<int>(items.size()); }

  // Ordinal (code-unit) order of the captions, as the pickers list them.
  void SortByCaption();
};

// The catalogue of symbologies, built after the language is loaded (captions are translated
// then).
std::unique_ptr<TAllBarcodes> MakeAllBarcodes();
// The same for the recognised formats, whose numbers are the reader's format bits.
std::unique_ptr<TAllBarcodes> MakeAllBarcodesForRecognition();

// The catalogues of the barcode context (BarcodeContext.h); null outside a run.
const TAllBarcodes* AllBarcodes();
const TAllBarcodes* AllBarcodesForRecognition();

}  // namespace kp
