// One symbology of the barcode catalogue with its capabilities, GS1 samples and options.
#pragma once

#include "barcode/BarcodeOption.h"
#include "barcode/ImageStretchType.h"

#include <QString>

#include <array>

namespace kp {

// The system's own symbology number: the type is chosen from the data when drawing.
inline constexpr int kBarcodeTypeAuto = 1000;

struct TBarcode {
  int BarcodeType = 0;  // libzint's number, 1000 for "Auto"; a format bit for recognition
  QString BarcodeCaption;
  TImageStretchType StretchableType = istNot;
  bool IsBarcodeCanGS1 = false;
  bool IsBarcodeNaturalGS1 = false;
  bool IsBarcodeSupportsECI = false;
  bool IsBarcodeComposite = false;
  bool IsBarcodeHasDotSize = false;
  bool IsBarcodeCanShowHumanReadableText = false;
  QString SampleGS1Data_AsIs;
  QString SampleGS1Data_RoundBrackets;
  QString SampleGS1Data_SquareBrackets;
  // Items 0, 1, 2 describe libzint's option_1, option_2, option_3.
  std::array<TBarcodeOption, 3> Options;
  float DotSize = -1;  // -1: the symbology has no dot size
};

}  // namespace kp
