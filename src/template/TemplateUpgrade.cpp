/*
 * Carries a label through numbered upgrade steps that edit its scripts, formulas, texts and
 * measures in place. UpgradeLabelTemplate runs them in one pass over element and layer lists
 * gathered at the start, and turns an exception into error text. The order matters, because a
 * later step works on what an earlier one wrote: names produced at 14 are renamed at 1501, and
 * some of those again at 2613. ConvertOldFormatCalls serves step 2605 and can also be called alone
 * for one script.
 */
#include "template/TemplateUpgrade.h"

#include "foundation/ContentType.h"
#include "foundation/Exceptions.h"
#include "foundation/Geometry.h"
#include "template/LabelTemplate.h"

#include <QRegularExpression>

#include <cmath>
#include <utility>
#include <vector>

namespace kp {

namespace {

using TRename = std::pair<const char*, const char*>;

// Built-in counter names of version 1501, applied in this order.
const TRename kCounterNames1501[] = {
    {"DataRecordLabelCounterDesc", "LabelCounterPerRecordDec"},
    {"DataRecordLabelCounter", "LabelCounterPerRecord"},
    {"PageLabelCounterDesc", "LabelCounterPerPageDec"},
    {"PageLabelCounter", "LabelCounterPerPage"},
    {"PageLabelCount", "TotalLabelsPerPage"},
    {"LabelCounterDesc", "LabelCounterDec"},
    {"LabelCount", "TotalLabels"},
    {"DataRecordCounterDesc", "DataRecordsCounterDec"},
    {"DataRecordCounter", "DataRecordsCounter"},
    {"DataRecordCount", "TotalDataRecords"},
};

// Takes back part of the 1501 renaming. In a formula, [ProductCounter] becomes [DataRecordCounter]
// at 14, [DataRecordsCounter] at 1501 and [DataRecordCounter] again here.
const TRename kCounterNames2613[] = {
    {"DataRecordsCounterDec", "DataRecordCounterDec"},
    {"DataRecordsCounter", "DataRecordCounter"},
};

// Version 14 renamed the product counters; plain replacements, marker included.
const TRename kProductNames14[] = {
    {"ProductLabelCounterDesc", "DataRecordLabelCounterDesc"},
    {"ProductLabelCounter", "DataRecordLabelCounter"},
    {"ProductLabelCount", "PrintQuantity"},
    {"ProductCounterDesc", "DataRecordCounterDesc"},
    {"ProductCounter", "DataRecordCounter"},
    {"ProductCount", "DataRecordCount"},
};

// Older formulas carry no marker; one that has it already does not get a second.
QString WithFormulaMarker(const QString& text) {
  const QString marker = ContentTypeMarker(ctFormula);
  return text.startsWith(marker) ? text : marker + text;
}

// Looks at what is left after the marker, so a text that is a marker alone counts as empty.
bool HasContent(const QString& text) { return !StripContentTypeMarker(text, ctUnknown).isEmpty(); }

// Renames built-in names where the text uses them: in square brackets in a formula, in single
// quotes in a script. Other content types are left alone.
template <std::size_t N>
QString RenameDelimitedNames(const QString& text, const TRename (&names)[N]) {
  const TContentType type = GetContentTypeOfText(text);
  QString open;
  QString close;
  if (type == ctFormula) {
    open = QStringLiteral("[");
    close = QStringLiteral("]");
  } else if (type == ctPascal || type == ctJavaScript) {
    open = close = QStringLiteral("'");
  } else {
    return text;
  }
  // The delimiters are part of the search text, so only whole names match: [LabelCount] is not
  // found inside [PageLabelCount].
  QString result = text;
  for (const auto& [oldName, newName] : names)
    result.replace(open + QLatin1String(oldName) + close, open + QLatin1String(newName) + close,
                   Qt::CaseInsensitive);
  return result;
}

// Every match of the pattern in the text as it was before this pass: each matched call is
// replaced (ignoring case) by the replacement built from its argument list.
QString ReplaceFormatCalls(const QString& text, const QString& pattern, const QString& prefix,
                           const QString& suffix) {
  const QRegularExpression expression(pattern, QRegularExpression::CaseInsensitiveOption);
  if (!expression.isValid()) return text;
  // Matches are read from the unchanged text while the edits go into this copy, so replacements do
  // not shift the search.
  QString result = text;
  QRegularExpressionMatchIterator matches = expression.globalMatch(text);
  while (matches.hasNext()) {
    const QRegularExpressionMatch match = matches.next();
    if (!match.hasMatch()) continue;
    // Group 1 must be the whole argument list in any pattern passed in. The replacement covers all
    // equal calls at once, so a call written twice is already done when its second match comes up.
    result.replace(match.captured(0), prefix + match.captured(1) + suffix, Qt::CaseInsensitive);
  }
  return result;
}

QString ConvertPascalFormatCalls(const QString& text) {
  if (!text.contains(QLatin1String("Format"))) return text;
  // Calls with an array argument go first: Format('%d', [n]) becomes SPrintF('%d', [n]). The next
  // pass would also match an array holding a quoted string, such as ['a'], and would wrongly add a
  // third argument to it.
  QString result =
      ReplaceFormatCalls(text, QStringLiteral(R"(Format\((([^,]+?),[^,]*?(\[.+?\])[^,]*?)\))"),
                         QStringLiteral("SPrintF("), QStringLiteral(")"));
  // A quoted second argument marks the other form: Format(x, '0.00') becomes Format(x, '0.00',
  // ''). The pattern allows no further comma, so a call that already has three arguments is left
  // as it is.
  result =
      ReplaceFormatCalls(result, QStringLiteral(R"(Format\((([^,]+?),[^,]*?('[^,]+?')[^,]*?)\))"),
                         QStringLiteral("Format("), QStringLiteral(", '')"));
  result =
      ReplaceFormatCalls(result, QStringLiteral(R"(FormatEx\((([^,]+?),[^,]*?('[^,]+?')[^,]*?)\))"),
                         QStringLiteral("Format("), QStringLiteral(", '')"));
  if (result.contains(QLatin1String("FormatPascal(")))
    result.replace(QLatin1String("FormatPascal("), QLatin1String("SPrintF("));
  return result;
}

QString ConvertJavaScriptFormatCalls(const QString& text, int version) {
  QString result = text;
  // The order is essential: a.format(x) + b.formatEx(y) becomes a.sprintf(x) + b.format(y).
  // Swapped, the new .format( calls would be turned into .sprintf( as well.
  const auto oldFormatToSprintf = [&result] {
    result.replace(QLatin1String(".format("), QLatin1String(".sprintf("));
    result.replace(QLatin1String(".formatEx("), QLatin1String(".format("));
  };
  // Above 2601, .format( alone may already have its current meaning, so it is rewritten only when
  // .formatEx( shows that the script uses the old names. Up to and including 2601 the old meaning
  // is assumed.
  if (version > 2601) {
    if (result.contains(QLatin1String(".formatEx("))) oldFormatToSprintf();
    if (result.contains(QLatin1String(".formatPascal(")))
      result.replace(QLatin1String(".formatPascal("), QLatin1String(".sprintf("));
  } else {
    oldFormatToSprintf();
  }
  return result;
}

// Runs the step when the label's version is below its number, then raises the version.
class TUpgradeSteps {
 public:
  // The pointers are gathered once, before the first step. A step may edit elements and layers,
  // but adding or removing them would leave these lists stale.
  explicit TUpgradeSteps(TLabelTemplate& label)
      : fLabel(label), fElements(label.GetAllElements()), fLayers(label.GetAllLayers()) {}

  // Keep the numbers ascending: each step raises the version, so a lower number placed later would
  // be skipped. A label at 16 starts with step 17; one at 2605 runs only 2613.
  void Run() {
    // An empty step only raises the version.
    Step(10, [] {});
    // Turns indents from pixels at 96 per inch into millimetres: 48 becomes 12.7. Zero and
    // negative indents stay.
    Step(11, [this] {
      for (TLabelElement* e : fElements)
        if (e->TextParagraphIndent() > 0)
          e->SetTextParagraphIndent(
              static_cast<float>(PixelsToMm(static_cast<double>(e->TextParagraphIndent()), 96)));
    });
    // Empty fields get the marker too, so afterwards isEmpty() no longer tells whether one holds a
    // formula.
    Step(12, [this] {
      for (TDesign* design : fLabel.Designs())
        design->SetPrinterScript(WithFormulaMarker(design->PrinterScript()));
      for (TLabelLayer* layer : fLayers)
        layer->SetConditionalVisibilityFormula(
            WithFormulaMarker(layer->ConditionalVisibilityFormula()));
      for (TLabelElement* e : fElements) {
        e->SetConditionalVisibilityFormula(WithFormulaMarker(e->ConditionalVisibilityFormula()));
        e->SetBarcode2DComponentData(WithFormulaMarker(e->Barcode2DComponentData()));
      }
    });
    // Element texts keep their content at 13.
    Step(13, [] {});
    Step(14, [this] {
      for (TLabelElement* e : fElements) {
        QString text = e->Text();
        // The table's order counts, since these are plain substring replacements: with
        // ProductLabelCount first, ProductLabelCounter would turn into PrintQuantityer.
        for (const auto& [oldName, newName] : kProductNames14)
          text.replace(QLatin1String(oldName), QLatin1String(newName), Qt::CaseInsensitive);
        e->SetText(text);
        // A dynamic image without any text gets a default formula; existing text is kept.
        if (e->BackgroundImage_LoadDynamicImage() && !HasContent(e->Text()))
          e->SetText(SetContentTypeMarker(QStringLiteral("[ProductImage]"), ctFormula, true));
      }
    });
    Step(15, [] {});
    Step(16, [this] {
      for (TLabelElement* e : fElements) {
        if (e->ElementType() != eltBarcode) continue;
        // The long double operand keeps both divisions fractional until the final truncation. Font
        // size 10 at width 59 gives 17.14, stored as 17.
        const long double size = static_cast<long double>(e->FontSize()) * e->Width() * 12 / 7 / 59;
        e->SetFontSize(static_cast<float>(std::trunc(size)));
        e->SetTextVerticalAlignment(taAlignBottom);
      }
    });
    Step(17, [this] {
      for (TLabelElement* e : fElements) {
        if (e->ElementType() != eltBarcode) continue;
        // Works on the result of step 16 when both run: 17 gives 12.75, stored as 12. The top
        // alignment below then replaces the bottom alignment set there.
        const long double size = static_cast<long double>(e->FontSize()) * 72 / 96;
        e->SetFontSize(static_cast<float>(std::trunc(size)));
        e->SetTextVerticalAlignment(taAlignTop);
        // Starts from the present margins so that only the top one changes.
        TRectF margins = e->TextMargins();
        margins.Top = 10;
        e->SetTextMargins(margins);
      }
    });
    Step(1501, [this] { RenameInElementTexts(kCounterNames1501); });
    Step(2605, [this] {
      const auto convert = [this](const QString& script) {
        // The version is raised only after the whole step, so all scripts here are converted by
        // the same rule. A label from before 1501 arrives as 1501 and takes the older JavaScript
        // branch.
        return ConvertOldFormatCalls(script, fLabel);
      };
      fLabel.SetOnPrintPrepareScript(convert(fLabel.OnPrintPrepareScript()));
      for (TDesign* design : fLabel.Designs()) {
        design->SetOnBeforePrintScript(convert(design->OnBeforePrintScript()));
        design->SetOnAfterPrintScript(convert(design->OnAfterPrintScript()));
      }
      for (TLabelElement* e : fElements) e->SetText(convert(e->Text()));
      fLabel.ImportSettings().ConvertAfterImportScripts(convert);
    });
    Step(2613, [this] { RenameInElementTexts(kCounterNames2613); });
  }

 private:
  template <class F>
  void Step(int version, F&& step) {
    if (fLabel.Version() >= version) return;
    step();
    // Must follow the step, because the script conversion reads the version while it runs.
    fLabel.SetVersion(version);
  }

  template <std::size_t N>
  void RenameInElementTexts(const TRename (&names)[N]) {
    for (TLabelElement* e : fElements)
      if (HasContent(e->Text())) e->SetText(RenameDelimitedNames(e->Text(), names));
  }

  TLabelTemplate& fLabel;
  std::vector<TLabelElement*> fElements;  // not owned
  std::vector<TLabelLayer*> fLayers;      // not owned
};

}  // namespace

QString UpgradeLabelTemplate(TLabelTemplate& label) {
  try {
    TUpgradeSteps(label).Run();
    return {};
  } catch (...) {
    // The version is read after the failure: if step 16 throws, the text says "beyond version 15".
    // Passing both values in one arg call keeps a percent sign in the message from being taken as
    // a placeholder.
    return QStringLiteral("Error upgrading the label beyond version %1: %2")
        .arg(QString::number(label.Version()), CurrentExceptionMessage());
  }
}

QString ConvertOldFormatCalls(const QString& script, const TLabelTemplate& label) {
  // The type is looked at only when something follows the marker.
  if (!HasContent(script)) return script;
  switch (GetContentTypeOfText(script)) {
    case ctPascal:
      return ConvertPascalFormatCalls(script);
    case ctJavaScript:
      return ConvertJavaScriptFormatCalls(script, label.Version());
    default:
      return script;
  }
}

}  // namespace kp
