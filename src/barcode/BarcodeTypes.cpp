/*
 * Answers questions about a symbology from its number: caption, capabilities, stretching and
 * sample data; it also picks a symbology from data and computes check digits. The functions keep
 * no state between calls and need no order. The capability tests are sets of numbers that build on
 * one another: composites count as natural GS1 types, and those count as GS1-capable. A sample is
 * either a fixed text or starts from a raw GS1 string, which the GS1 parser rewrites in the wanted
 * bracket notation.
 */
#include "barcode/BarcodeTypes.h"

#include "barcode/Barcode.h"
#include "barcode/GS1FieldList.h"
#include "foundation/LangConst.h"

#include <QRegularExpression>

#include <algorithm>
#include <initializer_list>

namespace kp {

namespace {

bool In(int value, std::initializer_list<int> set) {
  return std::find(set.begin(), set.end(), value) != set.end();
}

bool Between(int value, int first, int last) { return value >= first && value <= last; }

// Null marks a number that is not offered, which GetBarcodeCaption turns into an empty string. The
// caption of 143 holds a letter outside ASCII, so the text must be read as UTF-8.
const char* FixedCaption(int barcodeType) {
  switch (barcodeType) {
    case 1:
      return "Code 11";
    case 2:
      return "2 of 5 Standard (Matrix)";
    case 3:
      return "2 of 5 Interleaved";
    case 4:
      return "2 of 5 IATA";
    case 6:
      return "2 of 5 Data Logic";
    case 7:
      return "2 of 5 Industrial";
    case 8:
      return "Code 39";
    case 9:
      return "Extended Code 39";
    case 13:
      return "EAN-13 / GTIN-13, EAN-8, EAN-5, EAN-2";
    case 16:
      return "GS1-128 (UCC/EAN-128)";
    case 18:
      return "Codabar";
    case 20:
      return "Code 128";
    case 21:
      return "Deutshe Post Leitcode";
    case 22:
      return "Deutshe Post Identcode";
    case 23:
      return "Code 16K";
    case 24:
      return "Code 49";
    case 25:
      return "Code 93";
    case 28:
      return "Flattermarken";
    case 29:
      return "GS1 DataBar Omnidirectional";
    case 30:
      return "GS1 DataBar Limited";
    case 31:
      return "GS1 DataBar Expanded";
    case 32:
      return "Telepen Alpha";
    case 34:
      return "UPC-A / GTIN-12";
    case 37:
      return "UPC-E";
    case 40:
      return "USPS (U.S. Postal Service) POSTNET";
    case 47:
      return "MSI Plessey";
    case 49:
      return "Facing Identification Mark";
    case 50:
      return "LOGMARS";
    case 51:
      return "Pharmacode One-Track";
    case 52:
      return "Pharmazentralnummer";
    case 53:
      return "Pharmacode Two-Track";
    case 55:
      return "PDF417";
    case 56:
      return "Compact PDF417 (Truncated PDF417)";
    case 57:
      return "Maxicode";
    case 58:
      return "QR Code";
    case 60:
      return "Code 128 (Suppress Code Set C)";
    case 63:
      return "Australia Post Standard Customer";
    case 66:
      return "Australia Post Reply Paid";
    case 67:
      return "Australia Post Routing";
    case 68:
      return "Australia Post Redirection";
    case 69:
      return "ISBN (EAN-13 with verification stage)";
    case 70:
      return "Royal Mail 4-State Customer Code";
    case 71:
      return "Data Matrix";
    case 72:
      return "EAN-14";
    case 73:
      return "Vehicle Identification Number";
    case 74:
      return "Codablock-F";
    case 75:
      return "NVE-18 (SSCC-18)";
    case 76:
      return "Japanese Postal Code";
    case 77:
      return "Korea Post";
    case 79:
      return "GS1 DataBar Stacked";
    case 80:
      return "GS1 DataBar Stacked Omnidirectional";
    case 81:
      return "GS1 DataBar Expanded Stacked";
    case 82:
      return "USPS PLANET";
    case 84:
      return "MicroPDF417";
    case 85:
      return "USPS Intelligent Mail (OneCode)";
    case 86:
      return "UK Plessey";
    case 87:
      return "Telepen Numeric";
    case 89:
      return "ITF-14 / GTIN-14";
    case 90:
      return "Dutch Post KIX Code";
    case 92:
      return "Aztec Code";
    case 93:
      return "DAFT Code";
    case 96:
      return "DPD Code";
    case 97:
      return "Micro QR Code";
    case 98:
      return "HIBC Code 128";
    case 99:
      return "HIBC Code 39";
    case 102:
      return "HIBC Data Matrix";
    case 104:
      return "HIBC QR Code";
    case 106:
      return "HIBC PDF417";
    case 108:
      return "HIBC MicroPDF417";
    case 110:
      return "HIBC Codablock F";
    case 112:
      return "HIBC Aztec Code";
    case 115:
      return "DotCode";
    case 116:
      return "Han Xin (Chinese Sensible) Code";
    case 119:
      return "Royal Mail 2D Mailmark (CMDM) (Data Matrix)";
    case 120:
      return "Universal Postal Union S10";
    case 121:
      return "Royal Mail 4-state Mailmark";
    case 128:
      return "Aztec Runes";
    case 129:
      return "Code 32";
    case 130:
      return "EAN Composite";
    case 131:
      return "GS1-128 Composite";
    case 132:
      return "GS1 DataBar Omnidirectional Composite";
    case 133:
      return "GS1 DataBar Limited Composite";
    case 134:
      return "GS1 DataBar Expanded Composite";
    case 135:
      return "UPC-A Composite";
    case 136:
      return "UPC-E Composite";
    case 137:
      return "GS1 DataBar Stacked Composite";
    case 138:
      return "GS1 DataBar Stacked Omnidirectional Composite";
    case 139:
      return "GS1 DataBar Expanded Stacked Composite";
    case 140:
      return "Channel Code";
    case 141:
      return "Code One";
    case 142:
      return "Grid Matrix";
    case 143:
      return "UPNQR (Univerzalnega Plačilnega Naloga QR)";
    case 144:
      return "Ultracode";
    case 145:
      return "Rectangular Micro QR Code (rMQR)";
    case 146:
      return "IBM BC412 (SEMI T1-95)";
    case kBarcodeTypeAuto:
      return "Auto";
    default:
      return nullptr;
  }
}

// The raw GS1 sample of every symbology but Data Matrix.
const QString kGS1Sample = QStringLiteral("0112345678901231");

QString ProductSentence() {
  return QStringLiteral(
             "Kestrelpad is a free and easy-to-use label creation and printing software. ") +
         kProductWebAddress;
}

// The 90 digits of AI 91 in the Data Matrix sample.
QString NinetyDigits() { return QStringLiteral("1234567890").repeated(9); }

// An empty result tells GetBarcodeSampleData to build the sample itself. That caller looks here
// first, so adding a GS1-capable number to these lists would make its sample ignore the GS1 mode
// and the AI notation.
QString FixedSample(int bt) {
  if (bt == 1) return QStringLiteral("123-45678");
  if (In(bt, {2, 3, 4, 6, 7, 28, 47, 50, 76, 86, 87, 89, 146})) return QStringLiteral("1234567890");
  if (bt == 8) return QStringLiteral("ABC-1234");
  if (In(bt, {9, 32})) return QStringLiteral("Aa-1234");
  if (bt == 18) return QStringLiteral("A1234567890A");
  if (In(bt, {20, 60})) return QStringLiteral("ABC-abc-1234");
  if (bt == 25) return QStringLiteral("ABC-1234-/+");
  if (In(bt, {13, 34, kBarcodeTypeAuto})) return QStringLiteral("123456789012");
  if (In(bt, {21, 72, 80})) return QStringLiteral("1234567890123");
  if (In(bt, {22, 82})) return QStringLiteral("12345678901");
  if (bt == 29) return QStringLiteral("2345678901234");
  if (bt == 30) return QStringLiteral("234567890123");
  if (In(bt, {37, 52, 140})) return QStringLiteral("1234567");
  if (bt == 40) return QStringLiteral("12345");
  if (bt == 49) return QStringLiteral("A");
  if (In(bt, {51, 77})) return QStringLiteral("123456");
  if (In(bt, {53, 63, 66, 67, 68, 129})) return QStringLiteral("12345678");
  if (bt == 69) return QStringLiteral("123456789");
  if (bt == 128) return QStringLiteral("123");
  if (In(bt, {55, 56})) return ProductSentence();
  if (In(bt, {57, 74, 84, 116, 142, 143})) return kProductWebAddress;
  if (In(bt, {70, 97})) return QStringLiteral("Kestrelpad");
  if (bt == 73) return QStringLiteral("67KSC5TT8NK736696");
  if (bt == 75) return QStringLiteral("12345678901234567");
  if (bt == 79) return QStringLiteral("12345678901231");
  if (bt == 85) return QStringLiteral("12345678901234567890");
  if (bt == 90) return QStringLiteral("Aa1234567890");
  if (bt == 93) return QStringLiteral("DAFTDAFTDAFTDAFTDAFT");
  if (bt == 96) return QStringLiteral("1234567890123456789012345678");
  if (bt == 120) return QStringLiteral("EM100027995SE");
  if (bt == 121) return QStringLiteral("1100000000000XY11");
  // The blanks are data: 32 characters, 13 blanks and 6 digits make 51, and a shorter run would
  // shift the last digits.
  if (bt == 119)
    return QStringLiteral("JGB 012100123412345678AB19XY1A 0") + QString(13, u' ') +
           QStringLiteral("123456");
  return QString();
}

}  // namespace

// Adds a GS1 suffix only when the fixed caption lacks the word: 72 becomes "EAN-14 GS1", while 16
// stays "GS1-128 (UCC/EAN-128)".
QString GetBarcodeCaption(int barcodeType) {
  const char* fixed = FixedCaption(barcodeType);
  if (!fixed) return QString();
  QString caption = QString::fromUtf8(fixed);
  const QLatin1String gs1("GS1");
  // Natural types must be tested first, as IsGS1CapableBarcodeType is true for them too and would
  // give them the other suffix.
  if (IsNaturalGS1BarcodeType(barcodeType)) {
    if (!caption.contains(gs1)) caption += QStringLiteral(" GS1");
  } else if (IsGS1CapableBarcodeType(barcodeType) && !caption.contains(gs1)) {
    caption += u' ' + GetLangConst(QStringLiteral("cMsg639"));
  }
  return caption;
}

bool IsCompositeBarcodeType(int bt) { return Between(bt, 130, 139); }

bool IsNaturalGS1BarcodeType(int bt) {
  return In(bt, {16, 31, 72, 75, 81}) || IsCompositeBarcodeType(bt);
}

// GetBarcodeSampleData repeats the nine numbers listed directly here. A number added only here
// would get its fixed sample or "000000" even with the GS1 mode on.
bool IsGS1CapableBarcodeType(int bt) {
  return In(bt, {23, 24, 58, 71, 92, 115, 141, 144, 145}) || IsNaturalGS1BarcodeType(bt);
}

bool IsBarcodeTypeWithECI(int bt) {
  return In(bt, {55, 56, 57, 58, 71, 84, 92, 115, 116, 141, 142, 144, 145});
}

bool IsCompositeWithGS1LinearPart(int bt) { return In(bt, {131, 134, 139}); }

bool IsBarcodeTypeWithDotSize(int bt) { return bt == 115; }

bool IsMatrixBarcodeType(int bt) {
  return In(bt, {57, 58, 71, 92, 97, 102, 104, 112, 115, 116, 119, 128, 141, 142, 143, 144, 145});
}

// Works by exclusion: a number in neither set gives true, even one without a caption. A new
// symbology that cannot carry text must be added to one of the sets.
bool BarcodeTypeCanShowHumanReadableText(int bt) {
  if (IsMatrixBarcodeType(bt)) return false;
  return !In(bt, {23, 24, 28, 40, 49, 51, 53, 54, 55,  56,  63,  66,  67,  68,  70,  74, 76,
                  79, 80, 81, 82, 84, 85, 90, 93, 106, 108, 110, 119, 121, 137, 138, 139});
}

// Numbers without a caption, such as 14, 35 and 38, are accepted too, so true does not mean that
// the type is offered.
bool IsLinearBarcodeType(int bt) {
  return Between(bt, 1, 4) || Between(bt, 6, 9) ||
         In(bt, {13, 14, 16, 18, 20, 21, 22, 25, 29,  30,  31,
                 32, 34, 35, 37, 38, 47, 50, 51, 52,  60,  69,
                 72, 75, 77, 86, 87, 89, 98, 99, 129, 140, kBarcodeTypeAuto});
}

bool IsBarcodeTypeWithGSSeparator(int bt) { return bt == 71; }

bool IsBarcodeTypeWithFastEncoding(int bt) {
  return In(bt, {55, 58, 71, 84, 102, 104, 106, 108, 143});
}

bool IsBarcodeTypeWithImpliedAI(int bt) { return In(bt, {72, 75}); }

// The two sets share no number, so the order of the tests is free. What neither names, composites
// and matrix types included, keeps its proportions.
TImageStretchType GetBarcodeStretchableType(int bt) {
  if (Between(bt, 1, 4) || Between(bt, 6, 9) || Between(bt, 20, 22) || Between(bt, 28, 32) ||
      Between(bt, 49, 52) ||
      In(bt,
         {14, 16, 18, 25, 35, 38, 47, 60, 72, 75, 77, 86, 87, 98, 99, 129, 140, kBarcodeTypeAuto}))
    return istAll;
  if (In(bt, {13, 34, 37, 69, 146})) return istHorizontal_CutTop;
  return istNot;
}

QString GetBarcodeGS1SampleData(int barcodeType, int kind) {
  if (barcodeType == 71) {
    const QString digits = NinetyDigits();
    switch (kind) {
      case kAINotationRoundBrackets:
        return QStringLiteral("(01)12345678901234(21)1234567890123(91)") + digits;
      case kAINotationSquareBrackets:
        return QStringLiteral("[01]12345678901234[21]1234567890123[91]") + digits;
      default:
        // AI 01 has a fixed length, so 21 can follow it directly. AI 21 is variable, and without
        // the separator ParseGS1String would read 91 and its digits as data of 21.
        return QStringLiteral("0112345678901234211234567890123") + QChar(kGS1GroupSeparator) +
               QStringLiteral("91") + digits;
    }
  }
  switch (kind) {
    case kAINotationRoundBrackets:
      return QStringLiteral("(01)12345678901231");
    case kAINotationSquareBrackets:
      return QStringLiteral("[01]12345678901231");
    default:
      return kGS1Sample;
  }
}

// Both notations go through square brackets; the round form then swaps them: 0112345678901231
// becomes [01]12345678901231 and then (01)12345678901231.
QString ConvertGS1SampleToNotation(const QString& text, int aiNotation) {
  if (text.isEmpty()) return text;
  if (aiNotation != kAINotationRoundBrackets && aiNotation != kAINotationSquareBrackets)
    return text;
  QString result = text;
  QString error;
  RebuildGS1String(result, QStringLiteral("["), QStringLiteral("]"), error);
  if (aiNotation == kAINotationRoundBrackets) {
    static const QRegularExpression square(QStringLiteral("(\\[)([^\\[\\]]+?)(\\])"));
    result.replace(square, QStringLiteral("(\\2)"));
  }
  return result;
}

// Tries a fixed text first, then the raw GS1 sample, the composite pair and the types with a GS1
// mode. gs1Mode counts only for that last group. EAN-14 and NVE-18 stop at the fixed text, so
// their samples carry no AI.
QString GetBarcodeSampleData(int bt, bool gs1Mode, int aiNotation) {
  QString sample = FixedSample(bt);
  if (!sample.isEmpty()) return sample;

  if (In(bt, {16, 31, 81})) return ConvertGS1SampleToNotation(kGS1Sample, aiNotation);

  if (IsCompositeBarcodeType(bt)) {
    QString twoD = kGS1Sample;
    QString linear;
    switch (bt) {
      case 130:
        twoD = QStringLiteral("0112345678901234");
        linear = QStringLiteral("123456789012");
        break;
      case 131:
        twoD = QStringLiteral("0112345678901234");
        linear = QStringLiteral("0112345678901234");
        break;
      case 134:
      case 139:
        linear = QStringLiteral("0112345678901234");
        break;
      case 135:
        twoD = QStringLiteral("0112345678901234");
        linear = QStringLiteral("12345678901");
        break;
      case 136:
        twoD = QStringLiteral("0112345678901234");
        linear = QStringLiteral("1234567");
        break;
      default:  // 132, 133, 137, 138
        linear = QStringLiteral("1234567890123");
        break;
    }
    // The parts are converted before they are joined: in the joined text the parser would meet "|"
    // after the 16 characters of field 01, find no AI and leave the whole text unconverted.
    twoD = ConvertGS1SampleToNotation(twoD, aiNotation);
    // Other linear parts are bare digits and must stay so. Parsed as GS1, 1234567890123 would turn
    // into [12]345678[90]123.
    if (IsCompositeWithGS1LinearPart(bt)) linear = ConvertGS1SampleToNotation(linear, aiNotation);
    return twoD + u'|' + linear;
  }

  if (In(bt, {23, 24, 58, 71, 92, 115, 141, 144, 145})) {
    if (gs1Mode) {
      const QString raw = bt == 71 ? GetBarcodeGS1SampleData(71, kAINotationAsIs) : kGS1Sample;
      return ConvertGS1SampleToNotation(raw, aiNotation);
    }
    if (In(bt, {23, 24, 115, 141, 145})) return kProductWebAddress;
    return ProductSentence();
  }

  if (IsNaturalGS1BarcodeType(bt)) return ConvertGS1SampleToNotation(kGS1Sample, aiNotation);
  // Reached by offered types without a sample of their own, such as HIBC Code 128 (98).
  return QStringLiteral("000000");
}

// Digits are judged by length, other text by its characters. Empty data counts as zero digits and
// so gives an EAN or UPC type. With option 0, 1234567 gives UPC-E if UPC is preferred and EAN if
// not; ABC-1234 gives Code 39 and Abc gives Code 128.
int DetectBarcodeTypeByData(const QString& data, int eanUpcChoice, bool preferUPC) {
  static const QRegularExpression digitsOnly(QStringLiteral("^[0-9]*$"));
  static const QRegularExpression code39(QStringLiteral("^[0-9A-Z\\ \\*\\-\\$\\%\\.\\/\\+]*$"));
  constexpr int kEan = 13, kUpcA = 34, kUpcE = 37, kCode39 = 8, kCode128 = 20;
  // Must come before the Code 39 test, whose pattern accepts digits as well.
  if (digitsOnly.match(data).hasMatch()) {
    const qsizetype length = data.size();
    if (length <= 8) {
      switch (eanUpcChoice) {
        case 0:
          return preferUPC ? kUpcE : kEan;
        case 1:
          return kEan;
        case 2:
          return kUpcE;
        default:
          return kUpcA;
      }
    }
    // 9 to 11 digits are too many for UPC-E, so option 2 means UPC-A here.
    if (length <= 11) {
      switch (eanUpcChoice) {
        case 0:
          return preferUPC ? kUpcA : kEan;
        case 1:
          return kEan;
        default:
          return kUpcA;
      }
    }
    // From here on the option and the preference no longer count: 12 and 13 digits are full UPC-A
    // and EAN-13 numbers with their check digit, and longer ones fit neither.
    if (length == 12) return kUpcA;
    if (length == 13) return kEan;
    return kCode128;
  }
  if (code39.match(data).hasMatch()) return kCode39;
  return kCode128;
}

QString SplitCompositeData(const QString& data, bool secondPart) {
  if (!data.contains(u'|')) return secondPart ? QString() : data;
  // Takes a single section, so text after a second bar belongs to neither part: a|b|c gives a and
  // b.
  return data.section(u'|', secondPart ? 1 : 0, secondPart ? 1 : 0);
}

// Expands UPC-E digits to the UPC-A number first and then sums from the right. Empty input passes
// the digit test and gives '0', except for UPC-E, which needs 7 digits.
QChar ComputeCheckDigit(int barcodeType, QStringView digits) {
  // Compares with '0' and '9' because QChar::isDigit also accepts digits of other scripts, which
  // would spoil the subtraction of u'0' below.
  if (!std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
    return {};
  QString number = digits.toString();
  if (In(barcodeType, {37, 38, 136})) {
    if (number.size() != 7) return {};
    // The number system digit, then the six digits that stand for the UPC-A number; like
    // libzint, a number system other than 1 is 0.
    const QChar system = number[0] == u'1' ? u'1' : u'0';
    const QString d = number.mid(1);
    const QChar last = d[5];
    // The last digit tells where zeros were left out, and each branch restores them to reach 11
    // digits. For 0123452, d is 123452 and last is 2, so the parts 0, 12, 2, 0000 and 345 give
    // 01220000345.
    if (last <= u'2')
      number = system + d.left(2) + last + QStringLiteral("0000") + d.mid(2, 3);
    else if (last == u'3')
      number = system + d.left(3) + QStringLiteral("00000") + d.mid(3, 2);
    else if (last == u'4')
      number = system + d.left(4) + QStringLiteral("00000") + d[4];
    else
      number = system + d.left(5) + QStringLiteral("0000") + last;
  }
  // Weights 3 and 1 alternate from the rightmost digit.
  int sum = 0;
  int weight = 3;
  // Starting at the right gives the digit beside the check digit weight 3 at any length, so 11, 12
  // and 13 digits share this loop.
  for (qsizetype i = number.size() - 1; i >= 0; --i) {
    sum += (number[i].unicode() - u'0') * weight;
    weight = 4 - weight;
  }
  // The outer modulo turns 10 into 0 when the sum is a multiple of 10: UPC-E 1234567 expands to
  // 12345600007 with sum 60 and gives '0'. The EAN digits 123456789012 sum to 92 and give '8'.
  return QChar(u'0' + (10 - sum % 10) % 10);
}

}  // namespace kp
