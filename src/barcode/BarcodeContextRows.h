// The barcode layer's rows (ContextRows.h): its three catalogues in the barcode context.
#pragma once

#include "barcode/AllBarcodes.h"
#include "barcode/AllEci.h"
#include "barcode/BarcodeContext.h"
#include "foundation/ContextRows.h"

namespace kp {

// Describes how the three barcode catalogues are made and installed. Each row joins a label and a
// maker with an installer bound to one pointer of TBarcodeContext, chosen at compile time through
// this alias.
template <auto Member>
using TBarcodeEntry = TContextEntry<&BarcodeContext, &InstallBarcodeContext, Member>;

// Gives the row a maker without arguments that returns a filled list, since TAllEci starts empty.
inline std::unique_ptr<TAllEci> MakeFilledAllEci() {
  auto eci = std::make_unique<TAllEci>();
  eci->FillAllEci();
  return eci;
}

inline constexpr TCoreRow<TAllBarcodes> kBarcodesRow{
    "the barcodes", &MakeAllBarcodes, &InstallIn<TBarcodeEntry<&TBarcodeContext::AllBarcodes>>};
inline constexpr TCoreRow<TAllEci> kEciRow{"the ECI character sets", &MakeFilledAllEci,
                                           &InstallIn<TBarcodeEntry<&TBarcodeContext::AllEci>>};
inline constexpr TCoreRow<TAllBarcodes> kBarcodesForRecognitionRow{
    "the barcodes for recognition", &MakeAllBarcodesForRecognition,
    &InstallIn<TBarcodeEntry<&TBarcodeContext::AllBarcodesForRecognition>>};

}  // namespace kp
