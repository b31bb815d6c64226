// The "printOptions" of a print request: every print setting a request may override, each one
// not given until the request gives it. Lengths are in millimetres.
#pragma once

#include "foundation/JsonHelpers.h"
#include "model/requests/Nullable.h"
#include "model/settings/UnitOfLength.h"

#include <QString>

namespace kp {

struct TPrintOptionsPageSize {
  TNullable<float> Width, Height;
};

struct TPrintOptionsPageMargins {
  TNullable<bool> Auto;
  TNullable<float> Left, Right, Top, Bottom;
};

struct TPrintOptionsLabelsLayout {
  TNullable<bool> AutoPlacement;
  TNullable<int> HorizontalCount, VerticalCount;
  TNullable<float> HorizontalGap, VerticalGap;
  TNullable<int> StartPrintingWithColumn, StartPrintingWithRow;
};

struct TPrintOptionsLabelSize {
  TNullable<float> Width, Height, HorizontalRadius, VerticalRadius, OffsetLeft, OffsetTop;
};

struct TPrintOptionsOther {
  TNullable<int> DPI;
  TNullable<QString> ImageFormat;
  TNullable<bool> OneImagePerLabel, PDFPagesAsImages, PrintToPrnFile, GroupByLabelTemplate,
      RotateLabel180;
  TNullable<int> DuplexMode, ColorMode, DefaultSource;
};

class TAPIPrintOptions {
 public:
  TNullable<QString> PrintSettingsSource;
  TNullable<int> FirstPage, LastPage, Copies;
  TNullable<bool> Collate, ApplyCopiesPerLabel;
  TPrintOptionsPageSize PageSize;
  TPrintOptionsPageMargins PageMargins;
  TNullable<int> PrintingDirection;  // 0 "leftToRight", 1 "topToBottom"
  TPrintOptionsLabelsLayout LabelsLayout;
  TPrintOptionsLabelSize LabelSize;
  TNullable<bool> Landscape;
  TPrintOptionsOther Other;
  TNullable<bool> DPIAuto;
  TNullable<QString> PrinterName;  // set by the print preview, not by requests

  void Clear() { *this = TAPIPrintOptions(); }
  void Assign(const TAPIPrintOptions& source) { *this = source; }

  // Reads the given keys over the current members; lengths are converted from the user's unit.
  // Stops at the first bad value with "Error reading printOptions: <message>"; members read
  // before it stay set.
  QString FromJSON(const Json& value, TUnitOfLength unit = uolMM);
  // Reads a JSON object text; text that is no JSON object changes nothing. Reports nothing.
  void FromJSONText(const QString& text, TUnitOfLength unit = uolMM);
};

}  // namespace kp
