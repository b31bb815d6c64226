/*
 * Keeps one program-wide set of catalogue pointers, null until a context is installed.
 */
#include "barcode/BarcodeContext.h"

namespace kp {

namespace {

TBarcodeContext installed;

}  // namespace

const TBarcodeContext& BarcodeContext() { return installed; }

void InstallBarcodeContext(const TBarcodeContext& context) { installed = context; }

}  // namespace kp
