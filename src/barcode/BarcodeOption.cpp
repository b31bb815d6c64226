/*
 * Fills the three option slots of a barcode with the choices its symbology offers.
 * FillBarcodeOptions empties the old choices, lets FillByType pick the set by barcode number, and
 * then finishes the captions. Larger sets have their own functions, and related symbologies share
 * one. A slot that a symbology does not use keeps an empty caption. Texts are fetched from the
 * language while filling, so the language must be loaded first.
 */
#include "barcode/BarcodeOption.h"

#include "barcode/Barcode.h"
#include "foundation/LangConst.h"

namespace kp {

namespace {

// Entries "first" to "last" with their own numbers as values.
void AddNumbers(TBarcodeOption& option, int first, int last) {
  for (int v = first; v <= last; ++v) option.Add(QString::number(v), v);
}

// Entries captioned by a list, valued 1, 2, 3, … in list order.
void AddNumbered(TBarcodeOption& option, std::initializer_list<const char*> captions) {
  // The value is the position in the list, so inserting or moving a caption changes the values of
  // those after it. Lists whose values have gaps are added entry by entry instead.
  int value = 1;
  for (const char* caption : captions) option.Add(QString::fromUtf8(caption), value++);
}

// The word count shown is 1 << v: value 1 reads "2 words" and value 9 reads "512 words". The value
// -1 stands for the automatic choice in both options.
void FillPdf417(TBarcode& b) {
  TBarcodeOption& level = b.Options[0];
  level.Caption = LangConst("cBarcode_ErrorCorrectionCapacity");
  level.Add(LangConst("cBarcode_Auto"), -1);
  // Stored one above libzint's level 0 to 8; the drawing lowers it.
  for (int v = 1; v <= 9; ++v) level.Add(QString::number(1 << v) + QStringLiteral(" words"), v);
  TBarcodeOption& columns = b.Options[1];
  columns.Caption = LangConst("cBarcode_NumberofDataColumns");
  columns.Add(LangConst("cBarcode_Auto"), -1);
  AddNumbers(columns, 1, 20);
}

// The level has no automatic entry, so the default is the first one, Level L. The size does have
// one, with value -1.
void FillQr(TBarcode& b) {
  TBarcodeOption& level = b.Options[0];
  level.Caption = LangConst("cBarcode_ErrorCorrection");
  AddNumbered(level, {"~20% (Level L)", "~37% (Level M)", "~55% (Level Q)", "~65% (Level H)"});
  level.DefValue = 1;
  TBarcodeOption& size = b.Options[1];
  size.Caption = LangConst("cBarcode_Size");
  size.Add(LangConst("cBarcode_Auto"), -1);
  for (int v = 1; v <= 40; ++v) {
    // Each version adds four modules per side: version 1 is 21 x 21 and version 40 is 177 x 177.
    const QString n = QString::number(17 + 4 * v);
    size.Add(n + QStringLiteral(" x ") + n + QStringLiteral(" (Version ") + QString::number(v) +
                 QStringLiteral(")"),
             v);
  }
}

// Leaves the first slot unused: the size goes into the second and the rule for automatic sizes
// into the third.
void FillDataMatrix(TBarcode& b) {
  TBarcodeOption& size = b.Options[1];
  size.Caption = LangConst("cBarcode_Size");
  size.Add(LangConst("cBarcode_Auto"), -1);
  // The order fixes the values: squares are 1 to 24, plain rectangles 25 to 30 and the DMRE sizes
  // 31 to 48. "8 x 18", for example, is 25.
  AddNumbered(
      size,
      {"10 x 10",        "12 x 12",        "14 x 14",        "16 x 16",        "18 x 18",
       "20 x 20",        "22 x 22",        "24 x 24",        "26 x 26",        "32 x 32",
       "36 x 36",        "40 x 40",        "44 x 44",        "48 x 48",        "52 x 52",
       "64 x 64",        "72 x 72",        "80 x 80",        "88 x 88",        "96 x 96",
       "104 x 104",      "120 x 120",      "132 x 132",      "144 x 144",      "8 x 18",
       "8 x 32",         "12 x 26",        "12 x 36",        "16 x 36",        "16 x 48",
       "8 x 48 (DMRE)",  "8 x 64 (DMRE)",  "8 x 80 (DMRE)",  "8 x 96 (DMRE)",  "8 x 120 (DMRE)",
       "8 x 144 (DMRE)", "12 x 64 (DMRE)", "12 x 88 (DMRE)", "16 x 64 (DMRE)", "20 x 36 (DMRE)",
       "20 x 44 (DMRE)", "20 x 64 (DMRE)", "22 x 48 (DMRE)", "24 x 48 (DMRE)", "24 x 64 (DMRE)",
       "26 x 40 (DMRE)", "26 x 48 (DMRE)", "26 x 64 (DMRE)"});
  TBarcodeOption& shape = b.Options[2];
  shape.Caption = LangConst("cBarcode_AdditionalsettingswhenthesizeisAuto");
  shape.Add(LangConst("cBarcode_None"), -1);
  shape.Add(LangConst("cBarcode_OnlySquare"), 100);  // libzint's DM_SQUARE
  shape.Add(LangConst("cBarcode_AllowDMRE"), 101);   // libzint's DM_DMRE
  // The default must be one of the values added above; 100 limits the automatic size to squares.
  shape.DefValue = 100;
}

// Both options begin with a -1 entry that leaves the choice open; the numbered entries follow from
// 1.
void FillAztec(TBarcode& b) {
  TBarcodeOption& level = b.Options[0];
  level.Caption = LangConst("cBarcode_MinimumErrorCorrection");
  level.Add(LangConst("cBarcode_Default"), -1);
  AddNumbered(level, {"10% + 3 words", "23% + 3 words", "36% + 3 words", "50% + 3 words"});
  TBarcodeOption& size = b.Options[1];
  size.Caption = LangConst("cBarcode_SymbolSize");
  size.Add(LangConst("cBarcode_Auto"), -1);
  // Compact sizes take values 1 to 4 and full ones 5 to 36. The suffix is needed to tell them
  // apart: "19 x 19 Compact" is 2, "19 x 19" is 5.
  AddNumbered(size, {"15 x 15 Compact", "19 x 19 Compact", "23 x 23 Compact", "27 x 27 Compact",
                     "19 x 19",         "23 x 23",         "27 x 27",         "31 x 31",
                     "37 x 37",         "41 x 41",         "45 x 45",         "49 x 49",
                     "53 x 53",         "57 x 57",         "61 x 61",         "67 x 67",
                     "71 x 71",         "75 x 75",         "79 x 79",         "83 x 83",
                     "87 x 87",         "91 x 91",         "95 x 95",         "101 x 101",
                     "105 x 105",       "109 x 109",       "113 x 113",       "117 x 117",
                     "121 x 121",       "125 x 125",       "131 x 131",       "135 x 135",
                     "139 x 139",       "143 x 143",       "147 x 147",       "151 x 151"});
}

void FillRmqr(TBarcode& b) {
  TBarcodeOption& level = b.Options[0];
  level.Caption = LangConst("cBarcode_ErrorCorrection");
  // Added one by one because the values are 2 and 4, the same numbers that Levels M and H have in
  // FillQr; AddNumbered would give 1 and 2.
  level.Add(QStringLiteral("~37% (Level M)"), 2);
  level.Add(QStringLiteral("~65% (Level H)"), 4);
  level.DefValue = 2;
  TBarcodeOption& size = b.Options[1];
  size.Caption = LangConst("cBarcode_Size");
  size.Add(LangConst("cBarcode_Auto"), -1);
  // Values 1 to 32 fix both height and width. Values 33 to 38 fix only the height, so "R7x
  // Automatic Width" is 33.
  AddNumbered(size, {"R7x43",
                     "R7x59",
                     "R7x77",
                     "R7x99",
                     "R7x139",
                     "R9x43",
                     "R9x59",
                     "R9x77",
                     "R9x99",
                     "R9x139",
                     "R11x27",
                     "R11x43",
                     "R11x59",
                     "R11x77",
                     "R11x99",
                     "R11x139",
                     "R13x27",
                     "R13x43",
                     "R13x59",
                     "R13x77",
                     "R13x99",
                     "R13x139",
                     "R15x43",
                     "R15x59",
                     "R15x77",
                     "R15x99",
                     "R15x139",
                     "R17x43",
                     "R17x59",
                     "R17x77",
                     "R17x99",
                     "R17x139",
                     "R7x Automatic Width",
                     "R9x Automatic Width",
                     "R11x Automatic Width",
                     "R13x Automatic Width",
                     "R15 x Automatic Width",
                     "R17 x Automatic Width"});
}

// Works on the barcode's own slots by reference, so the helpers called with b fill the same
// options. The case labels are values of BarcodeType.
void FillByType(TBarcode& b) {
  TBarcodeOption& o1 = b.Options[0];
  TBarcodeOption& o2 = b.Options[1];
  TBarcodeOption& o3 = b.Options[2];
  switch (b.BarcodeType) {
    case kBarcodeTypeAuto:
      o1.Caption = LangConst("cBarcode_IfimpossibletodetermineEANorUPC");
      // Here 0 is a real choice, the one that goes by the unit of length, and also the default.
      o1.Add(LangConst("cBarcode_EANorUPCdependsontheunitoflength"), 0);
      o1.Add(QStringLiteral("EAN"), 1);
      o1.Add(QStringLiteral("UPC"), 2);
      o1.DefValue = 0;
      break;
    case 8:
    case 9:
    case 99:
      o2.Caption = LangConst("cBarcode_CheckDigits");
      // Without a check digit the value is -1 here, but 0 in the next case; the two lists are not
      // interchangeable.
      o2.Add(LangConst("cBarcode_None"), -1);
      o2.Add(QStringLiteral("modulo-43"), 1);
      break;
    case 47:
      o2.Caption = LangConst("cBarcode_CheckDigit");
      o2.Add(LangConst("cBarcode_None"), 0);
      // Continues after the 0 of "None": Mod-10 is 1 and Mod-11 & Mod-10 is 4.
      AddNumbered(o2, {"Mod-10", "Mod-10 & Mod-10", "Mod-11", "Mod-11 & Mod-10"});
      o2.DefValue = 0;
      break;
    case 55:
    case 56:
    case 106:
      FillPdf417(b);
      break;
    case 57:
      o1.Caption = LangConst("cBarcode_EncodingMode");
      // The values are the mode numbers. Modes 2 and 3 share one entry with value 2, so 3 does not
      // occur and the list cannot be numbered by position.
      o1.Add(QStringLiteral("Structured Carrier Message (Mode 2 or 3)"), 2);
      o1.Add(QStringLiteral("Standard Symbol, SEC (Mode 4)"), 4);
      o1.Add(QStringLiteral("Full ECC Symbol (Mode 5)"), 5);
      o1.Add(QStringLiteral("Reader Program, SEC (Mode 6)"), 6);
      o1.DefValue = 4;
      break;
    case 58:
    case 104:
      FillQr(b);
      break;
    case 71:
    case 102:
      FillDataMatrix(b);
      break;
    case 74:
      o1.Caption = LangConst("cBarcode_Rows");
      o1.Add(LangConst("cBarcode_Default"), -1);
      AddNumbers(o1, 1, 25);
      o2.Caption = LangConst("cBarcode_Columns");
      o2.Add(LangConst("cBarcode_Default"), -1);
      // Column counts start at 6, so besides the default entry nothing below that can be chosen,
      // while rows start at 1.
      AddNumbers(o2, 6, 25);
      break;
    case 81:
    case 139:
      o2.Caption = LangConst("cBarcode_NumberofColumns");
      o2.Add(LangConst("cBarcode_Auto"), -1);
      AddNumbers(o2, 1, 9);
      break;
    case 84:
    case 108:
      o2.Caption = LangConst("cBarcode_NumberofDataColumns");
      o2.Add(LangConst("cBarcode_Auto"), -1);
      AddNumbers(o2, 1, 4);
      break;
    case 89:
      // Used as the border width (bearer bars), not as option_3.
      o3.Caption = LangConst("cBarcode_Borderwidth");
      // A number to be typed in rather than picked, so no entries are added and the default is the
      // width itself.
      o3.ValueType = opttInteger;
      o3.DefValue = 5;
      break;
    case 92:
    case 112:
      FillAztec(b);
      break;
    case 97:
      o1.Caption = LangConst("cBarcode_ErrorCorrection");
      o1.Add(LangConst("cBarcode_Default"), -1);
      // One level fewer than in FillQr: there is no Level H, and the values 1 to 3 mean the same
      // levels in both.
      AddNumbered(o1, {"~20% (Level L)", "~37% (Level M)", "~55% (Level Q)"});
      o2.Caption = LangConst("cBarcode_Size");
      o2.Add(LangConst("cBarcode_Auto"), -1);
      // The value is the digit after the M, so Version M3 is 3.
      AddNumbered(o2, {"11 x 11 (Version M1)", "13 x 13 (Version M2)", "15 x 15 (Version M3)",
                       "17 x 17 (Version M4)"});
      break;
    case 115:
      o2.Caption = LangConst("cBarcode_NumberofDataColumns");
      o2.Add(LangConst("cBarcode_Auto"), -1);
      AddNumbers(o2, 1, 50);
      // Set outside the options because it belongs to the barcode itself; the other cases leave
      // DotSize as it was, by default -1.
      b.DotSize = 0.8f;
      break;
    case 116:
      o1.Caption = LangConst("cBarcode_ErrorCorrection");
      o1.Add(LangConst("cBarcode_Default"), -1);
      AddNumbered(o1, {"~8% (Level L1)", "~15% (Level L2)", "~23% (Level L3)", "~30% (Level L4)"});
      o2.Caption = LangConst("cBarcode_Size");
      o2.Add(LangConst("cBarcode_Auto"), -1);
      for (int v = 1; v <= 84; ++v) {
        // The side grows by two modules per version: version 1 is 23 x 23 and version 84 is 189 x
        // 189.
        const QString n = QString::number(21 + 2 * v);
        o2.Add(n + QStringLiteral(" x ") + n + QStringLiteral(" (Version ") + QString::number(v) +
                   QStringLiteral(")"),
               v);
      }
      break;
    case 140:
      o2.Caption = LangConst("cBarcode_NumberofChannels");
      o2.Add(LangConst("cBarcode_Auto"), 0);  // Channel Code's automatic choice is 0
      // The caption is the channel count itself, so the values run from 3 to 8 and cannot collide
      // with the automatic 0.
      AddNumbers(o2, 3, 8);
      break;
    case 141:
      o2.Caption = LangConst("cBarcode_SymbolSize");
      o2.Add(LangConst("cBarcode_Auto"), -1);
      // Versions A to H become 1 to 8; S and T, which fix only the height, follow as 9 and 10.
      AddNumbered(o2, {"16 x 18 (Version A)", "22 x 22 (Version B)", "28 x 32 (Version C)",
                       "40 x 42 (Version D)", "52 x 54 (Version E)", "70 x 76 (Version F)",
                       "104 x 98 (Version G)", "148 x 134 (Version H)", "8X height (Version S)",
                       "16X height (Version T)"});
      break;
    case 142:
      o1.Caption = LangConst("cBarcode_ErrorCorrectionCapacity");
      o1.Add(LangConst("cBarcode_Default"), -1);
      // The value is the percentage divided by ten: 30% is 3.
      AddNumbered(o1, {"Approximately 10%", "Approximately 20%", "Approximately 30%",
                       "Approximately 40%", "Approximately 50%"});
      o2.Caption = LangConst("cBarcode_Size");
      o2.Add(LangConst("cBarcode_Default"), -1);
      // Thirteen sizes in steps of 12, so value v has a side of 6 + 12 * v: 1 gives 18 and 13
      // gives 162.
      AddNumbered(o2,
                  {"18 x 18", "30 x 30", "42 x 42", "54 x 54", "66 x 66", "78 x 78", "90x 90",
                   "102 x 102", "114 x 114", "126 x 126", "138 x 138", "150 x 150", "162 x 162"});
      break;
    case 145:
      FillRmqr(b);
      break;
    // Other symbologies offer no options, and their slots stay without captions.
    default:
      break;
  }
}

}  // namespace

// Expects BarcodeType to be set already, since it alone decides which options are filled.
void FillBarcodeOptions(TBarcode& barcode) {
  for (TBarcodeOption& option : barcode.Options) {
    // Captions and values are parallel lists and are emptied together, so that filling again does
    // not list the choices twice.
    option.Values.clear();
    option.ValueCaptions.clear();
  }
  FillByType(barcode);
  for (TBarcodeOption& option : barcode.Options) {
    // Runs after FillByType, which assigns captions without the colon, so refilling the same type
    // still ends in one colon. Unused slots are skipped; a colon there would make an empty caption
    // look used.
    if (!option.Caption.isEmpty()) option.Caption += u':';
  }
}

}  // namespace kp
