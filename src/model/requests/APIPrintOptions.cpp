/*
 * Reads a request's print options from JSON into fields that record whether they were given.
 * FromJSONText parses text and passes an object on to FromJSON, which walks the sections through
 * one TReader for the whole object and one for each nested section. A key that is absent leaves
 * its field as it was, so one read can be layered over another. Order matters where one setting
 * implies another: page size comes before landscape, and the auto flags before the margins and
 * counts that switch them off.
 */
#include "model/requests/APIPrintOptions.h"

#include "foundation/Conversions.h"

namespace kp {

namespace {

// The factor from the user's unit to millimetres; inches keep the stored factor's rounding.
double LengthFactor(TUnitOfLength unit) {
  // Lengths are multiplied by this factor, so 2 cm become 20 and 4 inches about 101.6. Millimetres
  // leave the switch for the final return, where the factor is 1.
  switch (unit) {
    case uolInch:
      return 25.40000000000031;
    case uolCM:
      return 10.0;
    case uolMM:
      break;
  }
  return 1.0;
}

// Readers of one object into fields that remember whether they were given.
class TReader {
 public:
  TReader(const Json& obj, double factor) : obj(obj), factor(factor) {}

  bool Has(const char* name) const { return JSONMember(obj, name) != nullptr; }

  void Text(const char* name, TNullable<QString>& target) const {
    // The target is assigned only when the helper reports a value; otherwise it keeps both its
    // earlier value and its given state. The other readers follow the same rule.
    if (QString value; LenientJSONText(obj, name, value)) target = value;
  }
  void Bool(const char* name, TNullable<bool>& target) const {
    if (bool value = false; LenientJSONBool(obj, name, value, jvrText)) target = value;
  }
  void StrictInt(const char* name, TNullable<int>& target) const {
    if (int value = 0; StrictJSONInt(obj, name, value)) target = value;
  }
  void LenientInt(const char* name, TNullable<int>& target) const {
    if (int value = 0; LenientJSONInt(obj, name, value, jvrText)) target = value;
  }
  void Length(const char* name, TNullable<float>& target) const {
    if (double value = 0; LenientJSONDouble(obj, name, value, jvrText))
      target = static_cast<float>(value * factor);
  }

 private:
  // Held by reference, so the JSON object must outlive the reader; FromJSON keeps its readers
  // local for that reason.
  const Json& obj;
  double factor;
};

}  // namespace

QString TAPIPrintOptions::FromJSON(const Json& value, TUnitOfLength unit) {
  // A value that is not an object counts as no options, not as an error.
  if (!value.is_object()) return {};
  const double factor = LengthFactor(unit);
  try {
    const TReader r(value, factor);
    r.Text("printSettingsSource", PrintSettingsSource);
    r.StrictInt("firstPage", FirstPage);
    r.StrictInt("lastPage", LastPage);
    r.StrictInt("copies", Copies);
    r.Bool("collate", Collate);
    r.Bool("applyCopiesPerLabel", ApplyCopiesPerLabel);
    if (const Json* obj = JSONObjectMember(value, "pageSize")) {
      const TReader page(*obj, factor);
      page.Length("width", PageSize.Width);
      page.Length("height", PageSize.Height);
      // Orientation follows from the size once both sides are known, even if one of them came from
      // an earlier read: 100 by 50 gives landscape, 50 by 100 or a square does not.
      if (PageSize.Width.HasValue && PageSize.Height.HasValue)
        Landscape = PageSize.Width.Value > PageSize.Height.Value;
    }
    // Must stay after the page size, so that an explicit "landscape" replaces the derived one.
    r.Bool("landscape", Landscape);
    if (const Json* obj = JSONObjectMember(value, "pageMargins")) {
      const TReader margins(*obj, factor);
      // Read before the sides, so that {"auto": true, "left": 5} ends with Auto false and Left 5.
      margins.Bool("auto", PageMargins.Auto);
      // A given margin always wins over "auto".
      for (auto [name, target] :
           {std::pair{"left", &PageMargins.Left}, std::pair{"right", &PageMargins.Right},
            std::pair{"top", &PageMargins.Top}, std::pair{"bottom", &PageMargins.Bottom}}) {
        if (!margins.Has(name)) continue;
        margins.Length(name, *target);
        PageMargins.Auto = false;
      }
    }
    if (QString text; LenientJSONText(value, "printingDirection", text)) {
      // The match is exact, case included; any other text leaves the direction as it was.
      if (text == QLatin1String("leftToRight"))
        PrintingDirection = 0;
      else if (text == QLatin1String("topToBottom"))
        PrintingDirection = 1;
    }
    if (const Json* obj = JSONObjectMember(value, "labelsLayout")) {
      const TReader layout(*obj, factor);
      // Must precede the counts: "autoPlacement" true together with "horizontalCount" 3 ends as
      // false, because a fixed count rules out automatic placement.
      layout.Bool("autoPlacement", LabelsLayout.AutoPlacement);
      if (layout.Has("horizontalCount")) {
        layout.StrictInt("horizontalCount", LabelsLayout.HorizontalCount);
        LabelsLayout.AutoPlacement = false;
      }
      if (layout.Has("verticalCount")) {
        layout.StrictInt("verticalCount", LabelsLayout.VerticalCount);
        LabelsLayout.AutoPlacement = false;
      }
      layout.Length("horizontalGap", LabelsLayout.HorizontalGap);
      layout.Length("verticalGap", LabelsLayout.VerticalGap);
      layout.StrictInt("startPrintingWithColumn", LabelsLayout.StartPrintingWithColumn);
      layout.StrictInt("startPrintingWithRow", LabelsLayout.StartPrintingWithRow);
    }
    if (const Json* obj = JSONObjectMember(value, "labelSize")) {
      const TReader size(*obj, factor);
      size.Length("width", LabelSize.Width);
      size.Length("height", LabelSize.Height);
      size.Length("horizontalRadius", LabelSize.HorizontalRadius);
      size.Length("verticalRadius", LabelSize.VerticalRadius);
      size.Length("offsetLeft", LabelSize.OffsetLeft);
      size.Length("offsetTop", LabelSize.OffsetTop);
    }
    if (const Json* obj = JSONObjectMember(value, "other")) {
      const TReader other(*obj, factor);
      if (other.Has("dpi")) {
        other.StrictInt("dpi", Other.DPI);
        // Reached only if the number was read without an exception, so a bad "dpi" leaves DPIAuto
        // untouched.
        DPIAuto = false;
      }
      // This setting and the next two each accept two key names; when both are present, the first
      // one is read and the second ignored.
      other.Text(other.Has("imageFormat") ? "imageFormat" : "saveAsImagesFormat",
                 Other.ImageFormat);
      other.Bool(other.Has("oneImagePerLabel") ? "oneImagePerLabel" : "eachLabelInASeparateImage",
                 Other.OneImagePerLabel);
      other.Bool(other.Has("labelsAsImagesInPdf") ? "labelsAsImagesInPdf" : "pdfPagesAsImages",
                 Other.PDFPagesAsImages);
      other.Bool("printToPrnFile", Other.PrintToPrnFile);
      other.Bool("groupByLabelTemplate", Other.GroupByLabelTemplate);
      other.LenientInt("duplexMode", Other.DuplexMode);
      // A mode above the limit becomes not given instead of an error: 3 stays, 4 is cleared, and a
      // value from an earlier read is lost with it. The colour mode works alike with a limit of 2.
      if (Other.DuplexMode.HasValue && Other.DuplexMode.Value > 3) Other.DuplexMode.Clear();
      other.LenientInt("colorMode", Other.ColorMode);
      if (Other.ColorMode.HasValue && Other.ColorMode.Value > 2) Other.ColorMode.Clear();
      other.Bool("rotateLabel180", Other.RotateLabel180);
      other.LenientInt("defaultSource", Other.DefaultSource);
    }
  } catch (...) {
    return QStringLiteral("Error reading printOptions: ") + CurrentExceptionMessage();
  }
  return {};
}

void TAPIPrintOptions::FromJSONText(const QString& text, TUnitOfLength unit) {
  Json value;
  QString error;
  // The error text of FromJSON is dropped here, yet members read before a bad value stay set.
  if (ParseJSONText(text, value, error) && value.is_object()) FromJSON(value, unit);
}

}  // namespace kp
