// The barcode layer's program-wide catalogues: symbologies, formats that barcode reading
// recognises and ECI character sets. The program's context installs them (a test's helper the
// ones it needs); AllBarcodes(), AllBarcodesForRecognition() and AllEci() read them.
#pragma once

namespace kp {

class TAllBarcodes;
struct TAllEci;

// Not owned.
struct TBarcodeContext {
  const TAllBarcodes* AllBarcodes = nullptr;
  const TAllBarcodes* AllBarcodesForRecognition = nullptr;
  const TAllEci* AllEci = nullptr;
};

// Installed before other threads start and not replaced while they run (the program at
// start-up and exit, a test in its set-up and tear-down), so it is read without a lock.
const TBarcodeContext& BarcodeContext();
void InstallBarcodeContext(const TBarcodeContext& context);

}  // namespace kp
