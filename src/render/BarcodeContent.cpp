/*
 * Draws a label element's barcode, with its real data or with a sample when the label shows no
 * dynamic data. Draw settles the symbology and the text and catches what goes wrong; DrawSymbol
 * turns the element's settings into a libzint symbol, has it encoded through the thread's cache
 * and renders it as vectors into the element's bounds. A wrong check digit or a symbol that is too
 * wide travels back to Draw as an exception, and with real data becomes the element's error text
 * or a log line. The two remaining methods describe the element from its own settings, without a
 * formula's choice.
 */
#include "render/BarcodeContent.h"

#include "barcode/AllBarcodes.h"
#include "barcode/BarcodeTypes.h"
#include "barcode/GS1FieldList.h"
#include "barcode/ZintBarcode.h"
#include "barcode/ZintSymbolCache.h"
#include "foundation/Conversions.h"
#include "foundation/Exceptions.h"
#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "model/settings/AppSettings.h"
#include "model/settings/UserSettings.h"
#include "render/ElementBody.h"
#include "render/GraphicsHelpers.h"
#include "render/VisualLabel.h"
#include "render/VisualLabelElement.h"
#include "scripting/content/ContentEvaluation.h"
#include "template/LabelElement.h"

#include <zint.h>

#include <QPainter>

#include <memory>

namespace kp {

namespace {

const QString kBarcodeDoesNotFit = QStringLiteral("<BarcodeDoesNotFitInArea>");
constexpr int kItf14 = 89;

// The check digit libzint computes itself: the last character goes at these lengths. A
// digit there that is not the one the encoder would compute is a data error, not a typo to
// correct silently. An ISBN keeps its digit: the encoder takes 9, 10 or 13 digits, never 12.
QString WithoutCheckDigit(int type, const QString& data) {
  // Only the listed pairs of type and length lose their last character; other data is returned
  // unchecked.
  const auto is = [type](std::initializer_list<int> types) {
    return std::find(types.begin(), types.end(), type) != types.end();
  };
  const qsizetype n = data.size();
  qsizetype kept = n;
  if (is({13, 14, 130}) && (n == 13 || n == 8))
    kept = n - 1;
  else if (is({34, 35, 135}) && n == 12)
    kept = 11;
  else if (is({37, 38, 136}) && n == 8)
    kept = 7;
  else if (type == 69 && n == 13)
    kept = 12;
  else if (is({72, kItf14}) && n == 14)
    kept = 13;
  if (kept == n) return data;
  const QString digits = data.left(kept);
  const QChar expected = ComputeCheckDigit(type, digits);
  // For type 13 and "1234567890128", 12 digits are kept and the last one is compared: if 8 is
  // computed, "123456789012" goes on, while a final 5 would raise. A null result means there is
  // nothing to compare with, and the digit is dropped unchecked.
  if (!expected.isNull() && expected != data[kept]) {
    throw TException(QStringLiteral("Wrong check digit %1: the check digit of this number is %2.")
                         .arg(data[kept])
                         .arg(expected));
  }
  // Type 69 has its digit checked like the others but is passed on whole.
  return type == 69 ? data : digits;
}

}  // namespace

void TBarcodeContent::Draw(TVisualLabelElement& element, QPainter& graphics) const {
  const TLabelElement* source = element.Source();
  const QString& output = element.OutputText;
  if (output.isEmpty()) return;
  const TAllBarcodes* barcodes = AllBarcodes();
  if (barcodes == nullptr) return;

  // A formula's choice wins when the catalogue knows its symbology.
  int type = source->BarcodeType();
  if (element.BarcodeTypeSetUpFromFunction &&
      barcodes->GetBarcodeByBarcodeType(*element.BarcodeTypeSetUpFromFunction) != nullptr)
    type = *element.BarcodeTypeSetUpFromFunction;
  const bool showText =
      element.BarcodeShowTextSetUpFromFunction.value_or(source->BarcodeShowText());
  // Resolved after the formula's choice and before the lookup below, so that everything from there
  // on works with the detected symbology.
  if (type == kBarcodeTypeAuto)
    type = DetectBarcodeTypeByData(output, source->BarcodeOption1(), IsUnitOfLengthInch());
  const TBarcode* barcode = barcodes->GetBarcodeByBarcodeType(type);
  // A type that the catalogue does not know draws nothing and reports nothing.
  if (barcode == nullptr) return;

  const TVisualLabel* label = element.VisualLabel();
  const bool editMode = label && label->EditMode;
  QString& errors = element.ErrorsInfo;
  // Cleared for each drawing, because DrawSymbol only ever sets it to true.
  element.BarcodeDoesNotFit = false;
  try {
    const QString text = output;
    // A warning or error that is already present keeps the symbol from being drawn; the last
    // branch then shows the error in edit mode.
    if (label && label->ShowDynamicData() && element.WarningsInfo.isEmpty() && errors.isEmpty()) {
      element.DisplayText().SetSourceTextAndWrapCharacters(text, element.GetWrapCharacters(),
                                                           false);
      try {
        DrawSymbol(element, graphics, text, false, type, showText);
      } catch (...) {
        try {
          if (!source->BarcodeDontShowErrors()) {
            // DrawSymbol sets its own text for a symbol that is too wide, and that text is kept.
            // Only an empty one is filled with the general message.
            if (errors.isEmpty()) {
              QString message = GetLangConst(QStringLiteral("cMsg461"))
                                    .replace(QLatin1String("%s"), barcode->BarcodeCaption);
              if (editMode) message += u' ' + GetLangConst(QStringLiteral("cMsg462"));
              // Quotes at most 20 characters of the data: a text of 25 shows its first 20 followed
              // by "...", one of exactly 20 is shown without dots.
              const QString shown = MakeWhitespaceVisible(text.left(20), false);
              errors = message + QStringLiteral("\r\n") + CurrentExceptionMessage() +
                       QStringLiteral("\r\n\"") + shown + u'"' +
                       (text.size() > 20 ? QStringLiteral("...") : QString());
            }
            if (editMode && !errors.isEmpty()) TElementBody(element).DrawError(graphics, false);
          } else {
            // The element shows no error mark, as it is set to; the log still has the error.
            AddToLog(QStringLiteral("DrawBarcode error. ") + CurrentExceptionMessage(), lmtError);
          }
        } catch (...) {
          // Drawing the error mark can fail as well; that goes to the log so that the rest of the
          // label can still be drawn.
          AddToLog(QStringLiteral("DrawBarcode (error mark) error. ") + CurrentExceptionMessage(),
                   lmtError);
        }
      }
    } else if (!(label && label->ShowDynamicData())) {
      try {
        const bool gs1 =
            barcode->IsBarcodeNaturalGS1 || (barcode->IsBarcodeCanGS1 && source->BarcodeGS1Mode());
        const QString sample = GetBarcodeSampleData(type, gs1, source->BarcodeGS1_AINotation());
        element.DisplayText().SetSourceTextAndWrapCharacters(sample, element.GetWrapCharacters(),
                                                             false);
        DrawSymbol(element, graphics, sample, true, type, showText);
      } catch (...) {
        // A sample that cannot be drawn is only logged with its exception, without an error mark.
        AddToLog(QStringLiteral("DrawBarcode (sample) error. ") + CurrentExceptionMessage(),
                 lmtError);
      }
    } else if (editMode && !errors.isEmpty()) {
      TElementBody(element).DrawError(graphics, false);
    }
  } catch (...) {
    AddToLog(QStringLiteral("DrawBarcode error. ") + CurrentExceptionMessage(), lmtError);
  }
}

// Builds, encodes and renders one symbol. The type must be in the catalogue: Draw has looked it
// up, and neither the catalogue nor the row is tested for null here. Raises when the data is
// refused or the result is too wide.
void TBarcodeContent::DrawSymbol(TVisualLabelElement& element, QPainter& graphics,
                                 const QString& text, bool isSample, int type, bool showText) {
  const TBarcode* barcode = AllBarcodes()->GetBarcodeByBarcodeType(type);
  TVisualLabel* label = element.VisualLabel();
  const TLabelElement& s = *element.Source();
  auto made = std::make_unique<TZintBarcode>();
  TZintBarcode& symbol = *made;
  const QRectF paintRect = element.GetBounds();

  QString data = text;
  QString primary;
  // A composite's text holds two parts: libzint takes the linear one as primary and the 2D
  // component as data. Other symbologies leave primary empty.
  if (barcode->IsBarcodeComposite) {
    data = SplitCompositeData(text, false);
    primary = SplitCompositeData(text, true);
  }
  symbol.SetScale(1);
  // A colour counts only when it is set and its type is not clear; otherwise the symbol keeps the
  // colour it was made with.
  if (s.BrushColor1() != clNone && s.BrushType() != ebtClear) symbol.SetBGColor(s.BrushColor1());
  if (s.BorderColor1() != clNone && s.BorderType() != ebtClear) symbol.SetFGColor(s.BorderColor1());
  symbol.SetBarcodeType(type);

  const bool gs1 = barcode->IsBarcodeNaturalGS1 || (barcode->IsBarcodeCanGS1 && s.BarcodeGS1Mode());
  // The sample is written in the element's notation as well; libzint reads square brackets.
  if (gs1 && !IsBarcodeTypeWithImpliedAI(type)) {
    data = ConvertGS1ToSquareBrackets(data, s.BarcodeGS1_AINotation());
    if (IsCompositeWithGS1LinearPart(type))
      primary = ConvertGS1ToSquareBrackets(primary, s.BarcodeGS1_AINotation());
  }
  // The sample skips this step, so only real data can raise for a wrong check digit.
  if (!isSample) data = WithoutCheckDigit(type, data);
  symbol.SetData(data);
  symbol.SetPrimary(primary);
  symbol.Clear();

  // Input mode, ECI and options.
  TImageStretchType stretch = barcode->StretchableType;
  zint_symbol* raw = symbol.Symbol();
  if (isSample) {
    symbol.SetInputMode(barcode->IsBarcodeSupportsECI ? UNICODE_MODE : DATA_MODE);
    raw->eci = barcode->IsBarcodeSupportsECI ? 26 : 0;
  } else {
    // GS1 mode wins over the Unicode mode that a chosen ECI asks for, and plain data is what
    // remains. GS1NOCHECK_MODE tells libzint not to validate the GS1 content, and FAST_MODE is a
    // flag added to whichever mode was chosen.
    int mode = DATA_MODE;
    if (barcode->IsBarcodeCanGS1 && s.BarcodeGS1Mode())
      mode = GS1_MODE | GS1NOCHECK_MODE;
    else if (barcode->IsBarcodeSupportsECI && s.BarcodeECI() > 0)
      mode = UNICODE_MODE;
    if (s.BarcodeFastEncoding()) mode |= FAST_MODE;
    symbol.SetInputMode(mode);
    // Added to the present output options, so that those already set stay.
    if (s.BarcodeGSAsSeparatorInsteadOfFNC1() && IsBarcodeTypeWithGSSeparator(type))
      symbol.SetOutputOptions(symbol.OutputOptions() | GS1_GS_SEPARATOR);
    raw->eci = barcode->IsBarcodeSupportsECI && s.BarcodeECI() > 0 ? s.BarcodeECI() : 0;
  }
  // Starts all three options at 0; a negative setting of the element then leaves that 0 in place.
  for (int option = 1; option <= 3; ++option) symbol.SetOption(option, 0);
  if (!isSample) {
    if (s.BarcodeOption1() >= 0) symbol.SetOption(1, s.BarcodeOption1());
    if (s.BarcodeOption2() >= 0) symbol.SetOption(2, s.BarcodeOption2());
    if (s.BarcodeOption3() >= 0) {
      // For this type the third option is a border width and also decides the stretching: any
      // width but 0 forbids it, 0 allows horizontal stretching with a cut top. A negative value
      // leaves the catalogue's way of stretching.
      if (type == kItf14) {
        symbol.SetBorderWidth(s.BarcodeOption3());
        stretch = s.BarcodeOption3() != 0 ? istNot : istHorizontal_CutTop;
      } else {
        symbol.SetOption(3, s.BarcodeOption3());
      }
    }
    if (s.BarcodeDotSize() > -1) raw->dot_size = s.BarcodeDotSize();
    // Has to follow the general options, since for a composite the component type replaces
    // whatever was set as option 1.
    if (barcode->IsBarcodeComposite) symbol.SetOption(1, s.Barcode2DComponentType());
  }
  // These types take option 1 one lower than the element stores it: 3 becomes 2, and the 0 of an
  // unset option becomes -1. It must run once, after option 1 has its final value.
  if (type == 55 || type == 56 || type == 106) symbol.SetOption(1, symbol.Option(1) - 1);
  if (isSample && type == 57) symbol.SetOption(1, 4);
  if (isSample && type == 131) symbol.SetOption(1, 3);

  symbol.FontColor = s.FontColor1();
  symbol.FontName = s.FontName();
  symbol.FontSize = s.FontSize();
  symbol.FontStyle = static_cast<int>(s.FontStyle().toInt());
  symbol.TextVerticalAlignment = s.TextVerticalAlignment();
  symbol.TextAlignment = s.TextAlignment();
  // The text appears only when the symbology can show it and the element or its formula asks for
  // it.
  symbol.SetShowHumanReadableText(barcode->IsBarcodeCanShowHumanReadableText && showText);

  // The last setting before the symbol is handed over. The cache takes ownership and may answer
  // with a symbol encoded earlier, so from here on only the returned one may be used, and a
  // setting made later would not reach it.
  symbol.SetRotation(r0);
  // A symbol of the same data and settings encoded before on this thread is drawn again.
  const TZintBarcode& encoded = TZintSymbolCache::ForThisThread().Encoded(std::move(made), true);

  const int currentDpi = ClampedTrunc(label ? label->Dpi.x() : element.LabelDpi().x());
  // Stores the default in the label itself, so it still applies after this drawing.
  if (label && label->PrinterDPI == 0) label->PrinterDPI = 203;
  int targetDpi = ClampedTrunc(label ? label->PrinterDPI : 203);
  // Only the local value changes, from 72 to 720; the label's own PrinterDPI remains 72.
  if (targetDpi == 72) targetDpi = 720;
  if (IsDebugLogLevel() && !(label && label->IsPreview)) {
    AddToLog(QStringLiteral("debug::barcodeCurrentDPI=") + QString::number(currentDpi));
    AddToLog(QStringLiteral("debug::barcodeTargetPrinterDPI=") + QString::number(targetDpi));
  }
  const TRectF margins = s.TextMargins();
  const TFloatRect textMargins{margins.Left, margins.Top, margins.Right, margins.Bottom};
  // Starts as the paint rectangle, so the width test below finds an excess only when rendering
  // reports a wider area.
  QRectF covered = paintRect;
  encoded.RenderVector(graphics, paintRect, covered, stretch, textMargins, currentDpi, targetDpi);

  // One unit of excess is tolerated: in bounds 100 wide, 101 still passes and 101.5 does not. The
  // symbol has already been painted by then. The error text is set before the throw so that Draw
  // keeps it instead of composing its general message.
  if (!(label && label->DontCheckBarcodeWidth) && covered.width() > paintRect.width() + 1) {
    element.BarcodeDoesNotFit = true;
    element.ErrorsInfo = GetLangConst(QStringLiteral("cMsg210"));
    throw TException(kBarcodeDoesNotFit);
  }
}

// Uses the same GS1 rule as the sample in Draw, but the type stored in the element: neither a
// formula's choice nor automatic detection is applied. Empty when the catalogue is absent or does
// not know the type.
QString TBarcodeContent::TextWithoutDataSources(const TVisualLabelElement& element) const {
  const TLabelElement& source = *element.Source();
  const int type = source.BarcodeType();
  const TAllBarcodes* barcodes = AllBarcodes();
  const TBarcode* barcode = barcodes ? barcodes->GetBarcodeByBarcodeType(type) : nullptr;
  if (!barcode) return {};
  const bool gs1 =
      barcode->IsBarcodeNaturalGS1 || (barcode->IsBarcodeCanGS1 && source.BarcodeGS1Mode());
  return GetBarcodeSampleData(type, gs1, source.BarcodeGS1_AINotation());
}

// Gives the caption in double quotes, or an empty text without quotes when the type is not in the
// catalogue.
QString TBarcodeContent::KindDetail(const TLabelElement& source) const {
  const TAllBarcodes* barcodes = AllBarcodes();
  const TBarcode* barcode =
      barcodes ? barcodes->GetBarcodeByBarcodeType(source.BarcodeType()) : nullptr;
  return barcode ? u'"' + barcode->BarcodeCaption + u'"' : QString();
}

}  // namespace kp
