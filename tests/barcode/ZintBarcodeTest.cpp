/*
 * Checks TZintBarcode against three independent references: the fields of the zint_symbol it
 * wraps, the zint command line program, and the ZXing reader that decodes what was drawn. Most
 * tests run the same path: Prepare() sets the symbol up, EncodeNow(true) builds libzint's vector
 * output, Draw() renders it onto a white page, and the pixels or the covered rectangle are
 * examined. EncodeNow() has to come before drawing, because RenderVector() leaves the page blank
 * without vector output. EncodeNow(false) takes the raster path instead, which ends in
 * BarcodeToBitmap(). Tests that need option defaults or sample data read them from the barcode
 * catalogue.
 */
#include "barcode/AllBarcodes.h"
#include "barcode/BarcodeTypes.h"
#include "barcode/GS1FieldList.h"
#include "barcode/ZintBarcode.h"
#include "foundation/Exceptions.h"
#include "support/TestCoreObjects.h"

#include <ZXing/ReadBarcode.h>
#include <zint.h>

#include <QPainter>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace kp {
namespace {

constexpr TColor kBlack = 0x000000;
constexpr TColor kWhite = 0xFFFFFF;
// TColor keeps red in its lowest byte, the reverse of QRgb, where red is 0xFF0000.
constexpr TColor kRed = 0x0000FF;

// A symbol set up as the element drawing does it.
void Prepare(TZintBarcode& b, int bt, const QString& data, int inputMode = kZintInputUnicode,
             bool showText = false) {
  // The order matters: type and data are set before Clear() and outlive it, since the tests encode
  // right after this helper. The input mode, font and text flag are set after it.
  b.SetScale(1);
  b.SetBGColor(kWhite);
  b.SetFGColor(kBlack);
  b.SetBarcodeType(bt);
  b.SetData(data);
  b.Clear();
  b.SetInputMode(inputMode);
  b.FontName = "Liberation Sans";
  b.FontSize = 8;
  b.SetShowHumanReadableText(showText);
}

// The option defaults of the catalogue entry, written as the element drawing writes stored
// values; ITF-14's third option is its border width.
void ApplyOptionDefaults(TZintBarcode& b, const TBarcode& entry) {
  // Options count from 0 in the catalogue but from 1 in SetOption(), so Options[1] goes to option
  // 2. A negative default leaves the symbol's own value alone, except for type 89, whose third
  // value is passed to the border width whatever its sign.
  for (int i = 0; i < 3; ++i) {
    const int value = entry.Options[static_cast<size_t>(i)].DefValue;
    if (entry.BarcodeType == 89 && i == 2)
      b.SetBorderWidth(value);
    else if (value >= 0)
      b.SetOption(i + 1, value);
  }
}

// An inch is 0.0254 m, so 300 dpi gives 11811 dots per metre and 96 dpi gives 3780 after rounding.
int DotsPerMeter(int dpi) { return static_cast<int>(std::lround(dpi / 0.0254)); }

// A white page at the resolution with the symbol drawn into paintRect.
QImage Draw(const TZintBarcode& b, QSize size, const QRectF& paintRect, TImageStretchType stretch,
            int dpi, int targetDpi, QRectF* barcodeRect = nullptr, TFloatRect margins = {}) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  image.setDotsPerMeterX(DotsPerMeter(dpi));
  image.setDotsPerMeterY(DotsPerMeter(dpi));
  QPainter painter(&image);
  // Starts as the paint rectangle, so a caller gets that rectangle back when RenderVector() draws
  // nothing and does not touch it.
  QRectF covered = paintRect;
  b.RenderVector(painter, paintRect, covered, stretch, margins, dpi, targetDpi);
  painter.end();
  if (barcodeRect) *barcodeRect = covered;
  return image;
}

// The threshold sorts antialiased edge pixels to one side or the other. Pure red has a qGray of 87
// and therefore counts as dark too.
bool Dark(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 128; }

ZXing::Result Decode(const QImage& image) {
  // ImageView only points at these pixels, so the grey copy has to live until ReadBarcode()
  // returns. The row stride is passed because QImage pads each row to a multiple of four bytes: a
  // row 150 pixels wide takes 152.
  const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
  ZXing::DecodeHints hints;
  hints.setTryHarder(true);
  return ZXing::ReadBarcode(
      ZXing::ImageView(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                       static_cast<int>(gray.bytesPerLine())),
      hints);
}

// What the zint program answers for the data: its error line, empty when it encodes.
QString ZintProgramError(int bt, const QString& data) {
  QProcess zint;
  // Merged so that the error line is found whichever stream the program writes it to.
  zint.setProcessChannelMode(QProcess::MergedChannels);
  zint.start(KP_ZINT_PROGRAM, {"-b", QString::number(bt), "--dump", "-d", data});
  // A program that cannot be started ends up here as well. The text does not begin with "Error"
  // and is not empty, so it fails both the callers that expect an error and the one that expects
  // none.
  if (!zint.waitForFinished(10000)) return "zint did not finish";
  const QString output = QString::fromUtf8(zint.readAll()).trimmed();
  return output.startsWith("Error") ? output.section('\n', 0, 0) : QString();
}

TEST(ZintBarcodeTest, ColoursAreStoredAsLibzintTexts) {
  TZintBarcode b;
  struct Case {
    TColor color;
    const char* text;
    TColor readBack;
  };
  // The text is the TColor value in plain hexadecimal with no swap of red and blue, so kRed
  // becomes "0000ff". A system colour is resolved when it is stored, and reading it back gives the
  // resolved value, not the one that was set. clNone keeps all eight digits and so stays distinct
  // from white.
  const Case cases[] = {
      {kRed, "0000ff", kRed},           {kWhite, "ffffff", kWhite}, {0x123456, "123456", 0x123456},
      {0xFF00000F, "f0f0f0", 0xF0F0F0},  // the button face system colour, resolved
      {clNone, "1fffffff", clNone},
  };
  for (const auto& c : cases) {
    b.SetFGColor(c.color);
    b.SetBGColor(c.color);
    EXPECT_STREQ(b.Symbol()->fgcolour, c.text) << std::hex << c.color;
    EXPECT_STREQ(b.Symbol()->bgcolour, c.text) << std::hex << c.color;
    EXPECT_EQ(b.FGColor(), c.readBack) << std::hex << c.color;
    EXPECT_EQ(b.BGColor(), c.readBack) << std::hex << c.color;
  }
}

TEST(ZintBarcodeTest, PropertiesReachTheSymbol) {
  TZintBarcode b;
  // Fetched once and read after every later setter, so the test also relies on the setters
  // changing this same zint_symbol and not replacing it.
  const zint_symbol* s = b.Symbol();
  EXPECT_FLOAT_EQ(s->dot_size, 0.8f);
  EXPECT_EQ(s->show_hrt, 0);
  EXPECT_EQ(s->output_options, 0);
  EXPECT_FLOAT_EQ(b.Scale(), 1);
  EXPECT_EQ(b.Rotation(), r0);
  EXPECT_TRUE(b.Data().isEmpty());

  b.SetOutputOptions(BARCODE_BOX);
  b.SetBorderWidth(3);
  EXPECT_EQ(b.OutputOptions(), BARCODE_BOX);
  // A border width of zero adds BARCODE_BIND to the options already set, while the width of 3
  // above left them at BARCODE_BOX.
  b.SetBorderWidth(0);
  EXPECT_EQ(b.OutputOptions(), BARCODE_BOX | BARCODE_BIND);
  EXPECT_EQ(b.BorderWidth(), 0);

  for (int i = 1; i <= 3; ++i) b.SetOption(i, 10 * i);
  // Only options 1 to 3 exist. Writing number 4 is ignored without an exception, and reading 0 or
  // 4 gives zero.
  b.SetOption(4, 99);
  EXPECT_EQ(s->option_1, 10);
  EXPECT_EQ(s->option_2, 20);
  EXPECT_EQ(s->option_3, 30);
  EXPECT_EQ(b.Option(4), 0);
  EXPECT_EQ(b.Option(0), 0);

  // The symbol holds UTF-8, in which ü and ß take two bytes each. The comparisons check both the
  // stored bytes and the conversion back.
  b.SetPrimary(QString::fromUtf8("Grüße|[01]1"));
  EXPECT_STREQ(s->primary, "Grüße|[01]1");
  EXPECT_EQ(b.Primary(), QString::fromUtf8("Grüße|[01]1"));
  b.SetData(QString::fromUtf8("Ж1"));
  EXPECT_EQ(b.Data(), QString::fromUtf8("Ж1"));
  b.SetShowHumanReadableText(true);
  EXPECT_EQ(s->show_hrt, 1);
  EXPECT_TRUE(b.ShowHumanReadableText());
  b.SetInputMode(kZintInputGS1 | kZintInputFast);
  EXPECT_EQ(s->input_mode, 162);
  b.SetScale(2.5f);
  EXPECT_FLOAT_EQ(s->scale, 2.5f);
  b.SetHeight(40);
  EXPECT_FLOAT_EQ(s->height, 40);
}

TEST(ZintBarcodeTest, ChangeNotificationsAndTheirFailures) {
  TZintBarcode b;
  int changes = 0;
  b.OnChanged = [&] { ++changes; };
  // Type, data and colour notify once each, which makes three; the option in between adds nothing.
  b.SetBarcodeType(20);
  b.SetData("A");
  b.SetOption(1, 3);  // options do not notify
  b.SetFGColor(kRed);
  EXPECT_EQ(changes, 3);

  // A handler that throws vetoes the change: the setter restores the old value and lets the
  // exception through. Type 20 and data "A" from above must therefore still be there.
  b.OnChanged = [] { throw TException("refused"); };
  EXPECT_THROW(b.SetBarcodeType(58), TException);
  EXPECT_EQ(b.BarcodeType(), 20);
  EXPECT_THROW(b.SetData("B"), TException);
  EXPECT_EQ(b.Data(), "A");
}

TEST(ZintBarcodeTest, AssignCopiesTheSettingsAndNotifiesOnce) {
  TZintBarcode source;
  Prepare(source, 58, "copied", kZintInputUnicode, true);
  source.SetFGColor(kRed);
  source.SetOption(1, 3);
  source.SetOption(2, 5);
  source.SetRotation(r90);
  source.SetPrimary("primary");
  source.SetStacked(true);
  source.SetHeight(30);
  // Set straight on the symbol so that the source differs from a new one, which lets the check
  // below show that Assign() leaves the ECI out.
  source.Symbol()->eci = 26;

  TZintBarcode copy;
  int changes = 0;
  copy.OnChanged = [&] { ++changes; };
  copy.Assign(source);
  // One notification covers the whole copy, however many settings differ.
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(copy.BarcodeType(), 58);
  EXPECT_EQ(copy.Data(), "copied");
  EXPECT_EQ(copy.FGColor(), kRed);
  EXPECT_EQ(copy.BGColor(), kWhite);
  EXPECT_EQ(copy.Option(1), 3);
  EXPECT_EQ(copy.Option(2), 5);
  EXPECT_EQ(copy.Rotation(), r90);
  EXPECT_EQ(copy.Primary(), "primary");
  EXPECT_TRUE(copy.ShowHumanReadableText());
  EXPECT_TRUE(copy.Stacked());
  EXPECT_FLOAT_EQ(copy.Height(), 30);
  // Input mode, ECI and the font are the drawing's business.
  EXPECT_EQ(copy.InputMode(), 0);
  EXPECT_EQ(copy.Symbol()->eci, 0);
  EXPECT_TRUE(copy.FontName.isEmpty());
}

TEST(ZintBarcodeTest, EncodingErrorsCarryLibzintsText) {
  struct Case {
    int bt;
    const char* data;
  };
  const Case cases[] = {{13, "ABC"}, {37, "12345678901234"}, {3, "12AB"}};
  for (const auto& c : cases) {
    // The expected text comes from the zint program at run time, so no libzint wording is written
    // into the test. The assertion that follows stops the case if the program accepted the data or
    // did not run, as there would be no message to compare with.
    const QString expected = ZintProgramError(c.bt, c.data);
    ASSERT_TRUE(expected.startsWith("Error")) << c.data << ": " << expected.toStdString();
    TZintBarcode b;
    Prepare(b, c.bt, c.data);
    try {
      b.EncodeNow(true);
      ADD_FAILURE() << c.bt << " took " << c.data;
    } catch (const TException& e) {
      EXPECT_EQ(e.Message(), expected);
    }
    EXPECT_EQ(b.BarcodeType(), c.bt);  // the settings stay
  }

  // A warning (here: data that needs an ECI) is accepted.
  TZintBarcode qr;
  // Ж is outside Latin-1, the default character set of a QR code, so libzint encodes it but
  // reports a warning. EncodeNow() must throw for errors only; the warning stays readable in
  // errtxt and the vector output exists.
  Prepare(qr, 58, QString::fromUtf8("Ж"));
  EXPECT_NO_THROW(qr.EncodeNow(true));
  EXPECT_TRUE(QString(qr.Symbol()->errtxt).startsWith("Warning")) << qr.Symbol()->errtxt;
  EXPECT_NE(qr.Symbol()->vector, nullptr);
}

TEST(ZintBarcodeTest, RefusesWhatLibzintWouldQuietlyReplace) {
  // libzint draws Code 128 for a number it does not know (2.11 has no 119 and 120).
  for (int bt : {119, 120, 5000}) {
    // A number that the linked libzint does know is skipped, which keeps the test valid when the
    // library gains types.
    if (ZBarcode_ValidID(bt)) continue;
    TZintBarcode b;
    Prepare(b, bt, "1234567890");
    EXPECT_THROW(b.EncodeNow(true), TException) << bt;
    EXPECT_EQ(b.Symbol()->vector, nullptr) << bt;
  }

  // The primary message field holds 127 bytes; a longer one is not cut short.
  TZintBarcode composite;
  Prepare(composite, 131, "[01]12345678901231", kZintInputGS1);
  // 18 characters plus 120 digits make 138 bytes, over the limit of 127. SetPrimary() itself does
  // not throw; the refusal comes from EncodeNow(), and the symbol's primary field stays empty
  // instead of holding a shortened message.
  composite.SetPrimary("[01]12345678901231" + QString(120, '1'));
  try {
    composite.EncodeNow(true);
    ADD_FAILURE() << "a too long primary message was encoded";
  } catch (const TException& e) {
    EXPECT_EQ(e.Message(), "Primary message too long (more than 127 bytes).");
  }
  EXPECT_STREQ(composite.Symbol()->primary, "");
  // A message that fits lifts the refusal, so the same object can be encoded after the failure.
  composite.SetPrimary("[01]12345678901231");
  EXPECT_NO_THROW(composite.EncodeNow(true));
}

TEST(ZintBarcodeTest, NothingIsDrawnWithoutVectorOutput) {
  TZintBarcode b;
  Prepare(b, 20, "ABC");
  const QRectF paintRect(10, 10, 200, 100);
  QRectF covered;
  const QImage image = Draw(b, {220, 120}, paintRect, istAll, 96, 203, &covered);
  EXPECT_EQ(covered, paintRect);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ASSERT_FALSE(Dark(image, x, y)) << x << "," << y;

  b.EncodeNow(false);  // a raster encoding is no vector output either
  // Compares with the page checked above to be free of dark pixels, so the raster encoding must
  // leave the vector drawing just as blank.
  EXPECT_EQ(Draw(b, {220, 120}, paintRect, istAll, 96, 203, &covered), image);
}

TEST(ZintBarcodeTest, Ean13CutTopWithoutTextFillsTheFullHeight) {
  TZintBarcode b;
  // Twelve digits are given and libzint appends the check digit. The weighted sum is 26 + 3 * 22 =
  // 92, so the digit is 8 and the decoded text ends in it.
  Prepare(b, 13, "123456789012");
  b.EncodeNow(true);
  const QRect paintRect(20, 10, 400, 150);
  QRectF covered;
  const QImage image = Draw(b, {440, 170}, paintRect, istHorizontal_CutTop, 300, 300, &covered);
  int barColumns = 0;
  for (int x = paintRect.left(); x <= paintRect.right(); ++x) {
    // One row near the top decides whether a column is a bar, and every other row must agree with
    // it. QRect::right() and bottom() are the last pixels inside, hence the inclusive loops.
    const bool bar = Dark(image, x, paintRect.top() + 1);
    if (bar) ++barColumns;
    for (int y = paintRect.top(); y <= paintRect.bottom(); ++y)
      ASSERT_EQ(Dark(image, x, y), bar) << x << "," << y;
  }
  // An empty page would pass the column comparison, so a minimum number of dark columns is
  // required as well.
  EXPECT_GT(barColumns, 50);
  EXPECT_FALSE(Dark(image, paintRect.left() + 200, paintRect.top() - 1));
  EXPECT_FALSE(Dark(image, paintRect.left() + 200, paintRect.bottom() + 1));
  EXPECT_EQ(Decode(image).text(), "1234567890128");
}

TEST(ZintBarcodeTest, StretchedLinearCodeKeepsWholePrinterDots) {
  TZintBarcode b;
  Prepare(b, 20, "ABC-abc-1234");
  b.EncodeNow(true);
  const float W = b.Symbol()->vector->width;
  // The narrowest bar is found by walking libzint's linked list of rectangles; its width is in
  // vector units, like W.
  float narrowest = 999;
  for (const zint_vector_rect* r = b.Symbol()->vector->rectangles; r; r = r->next)
    narrowest = std::min(narrowest, r->width);

  struct Case {
    double width;
    TAlignment alignment;
  };
  const Case cases[] = {{500, taLeftJustify}, {500, taRightJustify}, {500, taCenter},
                        {1234.5, taCenter},   {60, taLeftJustify},   {311, taRightJustify}};
  for (const auto& c : cases) {
    b.TextAlignment = c.alignment;
    const QRectF paintRect(7, 5, c.width, 80);
    QRectF covered;
    Draw(b, {1260, 100}, paintRect, istAll, 96, 203, &covered);
    const double scale = covered.width() / W;
    // Converts the bar from vector units to page pixels at 96 dpi and then to printer dots at 203
    // dpi. A bar of 3 dots is about 1.419 pixels wide on the page, since 1.419 * 203 / 96 is 3.
    const double dots = narrowest * scale * 203.0 / 96.0;
    EXPECT_NEAR(dots, std::round(dots), 1e-3) << c.width;
    EXPECT_GE(std::round(dots), 1) << c.width;
    // A bar never gets thinner than one dot, even if the symbol then outgrows its rectangle. The
    // 60 pixel case offers only about 127 dots, so the width limit is checked just for bars of two
    // dots or more.
    if (std::round(dots) > 1) {
      EXPECT_LE(covered.width(), paintRect.width() + 1e-3) << c.width;
    }
    // Rounding to whole dots makes the symbol's width differ from the rectangle's, and
    // TextAlignment decides which edge, or the centre, stays in place.
    switch (c.alignment) {
      case taLeftJustify:
        EXPECT_NEAR(covered.left(), paintRect.left(), 1e-3) << c.width;
        break;
      case taRightJustify:
        EXPECT_NEAR(covered.right(), paintRect.right(), 1e-3) << c.width;
        break;
      case taCenter:
        EXPECT_NEAR(covered.center().x(), paintRect.center().x(), 1e-3) << c.width;
        break;
    }
  }
}

TEST(ZintBarcodeTest, HumanReadableTextStandsBelowTheBars) {
  TZintBarcode b;
  Prepare(b, 20, "ABC-abc-1234", kZintInputUnicode, true);
  b.EncodeNow(true);
  const QRect paintRect(20, 20, 560, 200);
  for (TAlignment alignment : {taLeftJustify, taCenter}) {
    b.TextAlignment = alignment;
    QRectF covered;
    const QImage image = Draw(b, {600, 240}, paintRect, istAll, 300, 300, &covered);
    // The bars end where a row first differs from the top row.
    auto rowPattern = [&](int y) {
      QByteArray row;
      for (int x = paintRect.left(); x <= paintRect.right(); ++x) row += Dark(image, x, y) ? 1 : 0;
      return row;
    };
    // The top row serves as the pattern of the bars. This works because all bars of this type end
    // at the same height, so the first differing row marks their end.
    const QByteArray bars = rowPattern(paintRect.top());
    int barsEnd = paintRect.top();
    while (barsEnd <= paintRect.bottom() && rowPattern(barsEnd) == bars) ++barsEnd;
    ASSERT_LT(barsEnd, paintRect.bottom() - 10);
    // Starting from an impossible range lets the first dark pixel set both ends, and textRight
    // stays -1 if there is none. The whole page width is searched, so text reaching past the
    // symbol counts too.
    int textLeft = image.width(), textRight = -1;
    for (int y = barsEnd; y <= paintRect.bottom(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (Dark(image, x, y)) {
          textLeft = std::min(textLeft, x);
          textRight = std::max(textRight, x);
        }
    ASSERT_GE(textRight, 0) << "no text below the bars";
    if (alignment == taLeftJustify)
      EXPECT_NEAR(textLeft, covered.left(), 3);
    else
      EXPECT_NEAR((textLeft + textRight) / 2.0, covered.center().x(), 3);
    EXPECT_EQ(Decode(image).text(), "ABC-abc-1234");
  }
}

TEST(ZintBarcodeTest, DrawnSymbolsDecodeBackToTheirData) {
  test::TTestCoreObjects objects;
  // Called before AllBarcodes(), whose entries supply the option defaults below.
  objects.Barcodes();
  struct Case {
    int bt;
    QString data;
    int inputMode;
    TImageStretchType stretch;
    bool text;
    std::string expected;
    std::string identifier;
  };
  const QString gs1Round = "(01)12345678901231(10)ABC";
  // An empty identifier skips that check. For the GS1 cases the brackets only mark the application
  // identifiers and are not encoded: (01)12345678901231(10)ABC reads back as 01, the 14 digits, 10
  // and ABC. The identifier ]C1 in place of ]C0 proves that the symbol was marked as GS1 and not
  // as plain Code 128.
  const Case cases[] = {
      {20, "ABC-abc-1234", kZintInputUnicode, istAll, true, "ABC-abc-1234", "]C0"},
      {8, "ABC-1234", kZintInputUnicode, istAll, false, "ABC-1234", "]A0"},
      {58, "https://www.kestrelpad.com/x?y=1", kZintInputUnicode, istNot, false,
       "https://www.kestrelpad.com/x?y=1", "]Q1"},
      {92, "Aztec 1234", kZintInputUnicode, istNot, false, "Aztec 1234", "]z0"},
      {57, "Maxicode 12345", kZintInputUnicode, istNot, false, "Maxicode 12345", ""},
      {16, ConvertGS1ToSquareBrackets(gs1Round, kAINotationRoundBrackets), kZintInputGS1, istAll,
       true, "011234567890123110ABC", "]C1"},
      {71, ConvertGS1ToSquareBrackets(gs1Round, kAINotationRoundBrackets), kZintInputGS1, istNot,
       false, "011234567890123110ABC", "]d2"},
  };
  for (const auto& c : cases) {
    TZintBarcode b;
    Prepare(b, c.bt, c.data, c.inputMode, c.text);
    ApplyOptionDefaults(b, *AllBarcodes()->GetBarcodeByBarcodeType(c.bt));
    ASSERT_NO_THROW(b.EncodeNow(true)) << c.bt;
    // The target resolution is fixed at 300, so the page is once coarser and once finer than the
    // printer.
    for (int dpi : {150, 600}) {
      const double inch = dpi;
      // Wide white margins, and a square page for square symbols: zxing's Aztec detector
      // misses symbols on wide pages.
      const double width = c.stretch == istNot ? 0.8 : 2.4;
      const QRectF paintRect(inch * 0.4, inch * 0.4, inch * width, inch * 0.8);
      // The margins are 0.4 inch on each side. At 150 dpi an unstretched symbol gets a 120 pixel
      // square on a page of 240 by 240.
      const QSize page(static_cast<int>(inch * (width + 0.8)), static_cast<int>(inch * 1.6));
      const QImage image = Draw(b, page, paintRect, c.stretch, dpi, 300);
      const ZXing::Result result = Decode(image);
      ASSERT_TRUE(result.isValid()) << c.bt << " at " << dpi << " dpi";
      std::string text = result.text();
      // Only the last 14 characters, the length of the expected text, are compared.
      if (c.bt == 57) text = text.substr(text.size() - c.expected.size());  // after the SCM
      EXPECT_EQ(text, c.expected) << c.bt << " at " << dpi;
      if (!c.identifier.empty()) {
        EXPECT_EQ(result.symbologyIdentifier(), c.identifier) << c.bt;
      }
    }
  }
}

TEST(ZintBarcodeTest, MaxicodeBullseyeIsDrawnAsRings) {
  TZintBarcode b;
  Prepare(b, 57, "Maxicode 12345");
  b.SetOption(1, 4);
  b.EncodeNow(true);
  const zint_vector* vector = b.Symbol()->vector;
  ASSERT_NE(vector->circles, nullptr);
  const QRectF paintRect(10, 10, 300, 300);
  QRectF covered;
  const QImage image = Draw(b, {320, 320}, paintRect, istNot, 300, 300, &covered);
  // Page pixels per vector unit, used to carry the circle's centre and radius over to the image.
  const double s = covered.width() / vector->width;
  const int cx = static_cast<int>(std::lround(paintRect.left() + vector->circles->x * s));
  const int cy = static_cast<int>(std::lround(paintRect.top() + vector->circles->y * s));
  // The diameter runs to the middle of the stroke, so half the stroke width is added to reach the
  // outer edge. The first circle in the list is taken as the outermost.
  const double outer = (vector->circles->diameter + vector->circles->width) / 2 * s;
  // From the light centre outwards: three dark rings, each followed by light.
  EXPECT_FALSE(Dark(image, cx, cy));
  int rings = 0;
  bool previous = false;
  for (int x = cx; x <= cx + static_cast<int>(outer) + 1; ++x) {
    const bool dark = Dark(image, x, cy);
    // Counts changes from light to dark, so a ring several pixels thick counts once.
    if (dark && !previous) ++rings;
    previous = dark;
  }
  EXPECT_EQ(rings, 3);
  EXPECT_FALSE(Dark(image, cx + static_cast<int>(outer) + 2, cy));
}

TEST(ZintBarcodeTest, RasterOutputKeepsItsColours) {
  TZintBarcode b;
  Prepare(b, 58, "raster");
  b.SetFGColor(kRed);
  b.EncodeNow(false);
  const QPoint size = b.BarcodeSize();
  const QImage bitmap = b.BarcodeToBitmap();
  ASSERT_FALSE(bitmap.isNull());
  EXPECT_EQ(bitmap.size(), QSize(size.x(), size.y()));
  // Collecting every colour, with alpha masked off, shows that there are exactly two and no
  // blended edges. The TColor 0x0000FF has to arrive as the QRgb 0xFF0000.
  std::set<QRgb> colours;
  for (int y = 0; y < bitmap.height(); ++y)
    for (int x = 0; x < bitmap.width(); ++x) colours.insert(bitmap.pixel(x, y) & 0xFFFFFF);
  EXPECT_EQ(colours, std::set<QRgb>({0xFF0000, 0xFFFFFF}));
}

TEST(ZintBarcodeTest, CatalogueSamplesAreAcceptedByLibzint) {
  test::TTestCoreObjects objects;
  objects.Barcodes();
  // Refusals are gathered instead of ending the test, so one run names every type that fails along
  // with its message.
  std::set<int> refused;
  std::string errors;
  for (const TBarcode& entry : AllBarcodes()->items) {
    const int bt = entry.BarcodeType;
    if (bt == kBarcodeTypeAuto) continue;
    const bool gs1 = entry.IsBarcodeNaturalGS1;
    QString data = GetBarcodeSampleData(bt, gs1, kAINotationSquareBrackets);
    TZintBarcode b;
    // GS1 mode is used only where the application identifiers are part of the data; types with an
    // implied one are encoded in the other mode. The data stays empty here because a composite
    // sample must be split first.
    Prepare(b, bt, QString(), gs1 && !IsBarcodeTypeWithImpliedAI(bt) ? kZintInputGS1 : 1);
    if (entry.IsBarcodeComposite) {
      // A composite sample holds both messages. The part returned for true goes to the primary
      // field, and data is then cut down to the rest, so the primary has to be taken first.
      b.SetPrimary(SplitCompositeData(data, true));
      data = SplitCompositeData(data, false);
    }
    b.SetData(data);
    ApplyOptionDefaults(b, entry);
    try {
      b.EncodeNow(true);
    } catch (const TException& e) {
      refused.insert(bt);
      errors += std::to_string(bt) + ": " + e.Message().toStdString() + "\n";
    }
  }
  // Refused: only what this libzint does not know.
  std::set<int> expected;
  // Asks the linked library which of these it knows, so the expectation adapts to it.
  for (int bt : {119, 120}) {
    if (!ZBarcode_ValidID(bt)) expected.insert(bt);
  }
  EXPECT_EQ(refused, expected) << errors;
  // Cross-checks one sample with the zint program, where an empty string means that it was
  // accepted.
  EXPECT_EQ(ZintProgramError(96, GetBarcodeSampleData(96, false, 0)), QString());
}

}  // namespace
}  // namespace kp
