// Facts about symbologies by their number: captions, capabilities, sample data, the choice of
// a symbology from data and the split of composite data.
#pragma once

#include "barcode/ImageStretchType.h"

#include <QString>

namespace kp {

// The product's web address, used in sample data.
inline const QString kProductWebAddress = QStringLiteral("https://www.kestrelpad.com");

// The fixed English caption and its GS1 suffix; empty for a number that is not offered.
QString GetBarcodeCaption(int barcodeType);

bool IsNaturalGS1BarcodeType(int barcodeType);
bool IsGS1CapableBarcodeType(int barcodeType);
bool IsBarcodeTypeWithECI(int barcodeType);
bool IsCompositeBarcodeType(int barcodeType);
// Composites whose linear component is GS1 data as well (converted like the 2D component).
bool IsCompositeWithGS1LinearPart(int barcodeType);
bool IsBarcodeTypeWithDotSize(int barcodeType);
bool IsMatrixBarcodeType(int barcodeType);
bool BarcodeTypeCanShowHumanReadableText(int barcodeType);
bool IsLinearBarcodeType(int barcodeType);
// Where the element's option to use the group separator instead of FNC1 applies.
bool IsBarcodeTypeWithGSSeparator(int barcodeType);
// Where the element's fast-encoding option applies.
bool IsBarcodeTypeWithFastEncoding(int barcodeType);
// Data without AI (EAN-14, NVE-18): no AI notation and no GS1 conversion before encoding.
bool IsBarcodeTypeWithImpliedAI(int barcodeType);

TImageStretchType GetBarcodeStretchableType(int barcodeType);

// The GS1 sample: kind 0 round brackets, 1 square brackets, 2 as-is.
QString GetBarcodeGS1SampleData(int barcodeType, int kind);

// The sample shown in the element editor and drawn in place of missing data. gs1Mode: a
// natural GS1 type, or a GS1-capable one with the element's GS1 mode on; aiNotation: the
// element's AI notation.
QString GetBarcodeSampleData(int barcodeType, bool gs1Mode, int aiNotation);

// A raw element string (no brackets, group separators) rewritten in the AI notation; unchanged
// when it cannot be parsed or the notation is as-is.
QString ConvertGS1SampleToNotation(const QString& text, int aiNotation);

// The symbology for an "Auto" element: eanUpcChoice is the element's option 1 (0 by unit of
// length, 1 EAN, 2 UPC), preferUPC whether the user measures in inches.
int DetectBarcodeTypeByData(const QString& data, int eanUpcChoice, bool preferUPC);

// Composite data is "2D component|linear component": the first or the second part.
QString SplitCompositeData(const QString& data, bool secondPart);

// The check digit ('0' to '9') that the symbology's encoder appends to these digits: GS1
// modulo 10 (EAN, UPC-A, ISBN, EAN-14, ITF-14), for UPC-E (37, 38, 136) that of the UPC-A
// number it stands for. Null when a character is not a digit or UPC-E digits are not 7.
QChar ComputeCheckDigit(int barcodeType, QStringView digits);

}  // namespace kp
