// Font creation with the fall-back for missing families, the default family and the font names
// offered to the user; the private icon font "FontAwesome".
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

#include <optional>

namespace kp {

// Font style bits as stored with elements (bold, italic, underline, strike-out).
enum TFontStyleBits {
  kFontStyleBold = 1,
  kFontStyleItalic = 2,
  kFontStyleUnderline = 4,
  kFontStyleStrikeout = 8,
};

// Units of a font's em size, by their stored numbers.
enum TFontUnit {
  kFontUnitWorld = 0,
  kFontUnitDisplay = 1,
  kFontUnitPixel = 2,
  kFontUnitPoint = 3,
  kFontUnitInch = 4,
  kFontUnitDocument = 5,  // 1/300 inch
  kFontUnitMillimeter = 6,
};

inline const QString kIconFontFamily = QStringLiteral("FontAwesome");

// A font of the family, style bits, unit and em size. A family that is not installed is
// replaced by its metric-compatible free twin when one is installed (Arial by Liberation Sans
// and the like), else by the default family; the family is then remembered as unresolved and
// one error line is logged. Exactly "FontAwesome" comes from the private icon font. Empty when
// no font can be made (a size of 0 or less, or a failing fall-back); never raises. Point,
// inch, document and millimetre sizes become point sizes (the painter's device resolution
// turns them into pixels); world, display and pixel sizes become whole pixel sizes.
std::optional<QFont> CreateGPFont(const QString& familyName, int style, int unit, float emSize);

// True when an installed family has that name, compared without regard to case. The private
// icon font does not count as installed.
bool IsFontInstalled(const QString& familyName);

// "Arial" when installed, else its metric twin "Liberation Sans", else "Tahoma", else
// "DejaVu Sans", else the first installed family; raises TException "System has no font
// installed." when there is none.
QString GetDefaultFontName();
// The same choice over a given list of family names.
QString ChooseDefaultFontName(const QStringList& installedFamilies);

// The family that replaces missing ones: set once by start-up; until then GetDefaultFontName.
void SetDefaultFontFamily(const QString& familyName);
QString DefaultFontFamily();

// A number that changes whenever CreateGPFont may make another font for the same request (the
// default family or the private icon font changed): fonts kept for reuse are kept with it.
unsigned FontChoiceGeneration();

// The installed families in the font database's order, then "FontAwesome" when the private
// icon font is loaded and the list does not hold it yet.
QStringList GetInstalledFontNames();

// Loads the private icon font from a font file; false when the file cannot be loaded. A
// second load replaces the first. RemovePrivateIconFont unloads it.
bool LoadPrivateIconFont(const QString& fileName);
void RemovePrivateIconFont();
bool IsPrivateIconFontLoaded();
// The family a widget's QFont takes for familyName: the loaded icon font's own family for
// "FontAwesome", else familyName.
QString WidgetFontFamily(const QString& familyName);

}  // namespace kp
