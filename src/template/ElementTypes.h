// Enumerations and small value types of label elements: kinds, anchors, fills, text layout,
// font styles and the GDI+ dash and hatch styles, each by its stored ordinal.
#pragma once

#include "foundation/Alignment.h"

#include <QFlags>

#include <cstdint>

namespace kp {

// Declared order is the stored ordinal in every enumeration below.
enum TElementType : std::uint8_t {
  eltPolygon,
  eltRoundRectangle,
  eltEllipse,
  eltLine,
  eltPie,
  eltArc,
  eltBarcode,
  eltFormControl,
  eltCounter,
  eltUnknown,
};

enum TPolygonType : std::uint8_t { posRect, posTri, posRhomb, posPent, posHex, posStar, posUser };

enum TFormControlType : std::uint8_t {
  fctInputField,
  fctDropdown,
  fctCheckbox,
  fctList,
  fctButton,
  fctUnknown,
};

enum TObjectAnchorType : std::uint8_t {
  oatNone,
  oatFixed,
  oatObjectLeft,
  oatObjectTop,
  oatObjectRight,
  oatObjectBottom,
};

enum TElementBrushType : std::uint8_t {
  ebtClear,
  ebtSolid,
  ebtHatch,
  ebtGradientLinear,
  ebtGradientRadial,
};

enum TBackgroundFillType : std::uint8_t { bftFit, bgftFitProportional, bftRealSize, bgftTexture };

// etfPlainWithTags: plain text with the inline markup of element texts.
enum TElementTextFormat : std::uint8_t { etfPlain, etfRTF, etfHTML, etfPlainWithTags };

// One bit per member in declared order, as a stored font style set.
enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
Q_DECLARE_FLAGS(TFontStyles, TFontStyle)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFontStyles)

enum TIGPDashStyle : std::uint8_t {
  DashStyleSolid,
  DashStyleDash,
  DashStyleDot,
  DashStyleDashDot,
  DashStyleDashDotDot,
  DashStyleCustom,
};

enum TIGPHatchStyle : std::uint8_t {
  HatchStyleHorizontal,
  HatchStyleVertical,
  HatchStyleForwardDiagonal,
  HatchStyleBackwardDiagonal,
  HatchStyleCross,
  HatchStyleDiagonalCross,
  HatchStyle05Percent,
  HatchStyle10Percent,
  HatchStyle20Percent,
  HatchStyle25Percent,
  HatchStyle30Percent,
  HatchStyle40Percent,
  HatchStyle50Percent,
  HatchStyle60Percent,
  HatchStyle70Percent,
  HatchStyle75Percent,
  HatchStyle80Percent,
  HatchStyle90Percent,
  HatchStyleLightDownwardDiagonal,
  HatchStyleLightUpwardDiagonal,
  HatchStyleDarkDownwardDiagonal,
  HatchStyleDarkUpwardDiagonal,
  HatchStyleWideDownwardDiagonal,
  HatchStyleWideUpwardDiagonal,
  HatchStyleLightVertical,
  HatchStyleLightHorizontal,
  HatchStyleNarrowVertical,
  HatchStyleNarrowHorizontal,
  HatchStyleDarkVertical,
  HatchStyleDarkHorizontal,
  HatchStyleDashedDownwardDiagonal,
  HatchStyleDashedUpwardDiagonal,
  HatchStyleDashedHorizontal,
  HatchStyleDashedVertical,
  HatchStyleSmallConfetti,
  HatchStyleLargeConfetti,
  HatchStyleZigZag,
  HatchStyleWave,
  HatchStyleDiagonalBrick,
  HatchStyleHorizontalBrick,
  HatchStyleWeave,
  HatchStylePlaid,
  HatchStyleDivot,
  HatchStyleDottedGrid,
  HatchStyleDottedDiamond,
  HatchStyleShingle,
  HatchStyleTrellis,
  HatchStyleSphere,
  HatchStyleSmallGrid,
  HatchStyleSmallCheckerBoard,
  HatchStyleLargeCheckerBoard,
  HatchStyleOutlinedDiamond,
  HatchStyleSolidDiamond,
};

enum TFormControlInitValueSource : std::uint8_t { ivsElement, ivsPrinterList };

enum TFormButtonOnClickAction : std::uint8_t { bcaNone, bcaPrint, bcaPreview };

enum TFormInputFieldType : std::uint8_t { iftText, iftNumber, iftDate };

enum TLabelElementRepeatDirection : std::uint8_t { lerdDown, lerdRight, lerdUp, lerdLeft };

// Margins on the four sides of a box, in millimetres.
struct TRectF {
  float Left = 0;
  float Top = 0;
  float Right = 0;
  float Bottom = 0;
  bool operator==(const TRectF&) const = default;
};

}  // namespace kp
