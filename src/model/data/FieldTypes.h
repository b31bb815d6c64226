// Enumerations of the field model, and the small value routines the field model shares
// (empty-value test, code page texts, ASCII-only name comparison).
#pragma once

#include <QString>
#include <QVariant>

#include <cstdint>
#include <initializer_list>

namespace kp {

// Declared order is the stored ordinal.
enum TFieldDataType : std::uint8_t {
  ptString,
  ptFloat,
  ptDate,
  ptInteger,
  ptBoolean,
  ptBLOB,
  ptArray,
  ptUnknown,
  ptParam,
  ptFormula,
  ptEmpty,
  ptError,
  ptJSONObject,
  ptJSONArray,
  ptFuncNamedParam,
};

enum TFieldPurposeType : std::uint8_t { fptCatalogField, fptTemplateVar, fptAuxiliary };

enum TTemplateVarType : std::uint8_t {
  tvtDateTime,
  tvtCounter,
  tvtOtherTemplateVar,
  tvtDataField,
  tvtVirtualDataField,
  tvtGlobalDataField,
  tvtElementProperty,
};

// Set of TTemplateVarType, one bit per ordinal.
class TTemplateVarTypeSet {
 public:
  constexpr TTemplateVarTypeSet() = default;
  constexpr TTemplateVarTypeSet(std::initializer_list<TTemplateVarType> types) {
    for (TTemplateVarType t : types) bits_ |= Bit(t);
  }
  constexpr bool Contains(TTemplateVarType t) const { return (bits_ & Bit(t)) != 0; }
  constexpr void Include(TTemplateVarType t) { bits_ |= Bit(t); }
  constexpr void Exclude(TTemplateVarType t) { bits_ &= ~Bit(t); }
  constexpr bool IsEmpty() const { return bits_ == 0; }
  constexpr bool operator==(const TTemplateVarTypeSet&) const = default;

 private:
  static constexpr std::uint8_t Bit(TTemplateVarType t) {
    return static_cast<std::uint8_t>(1u << static_cast<unsigned>(t));
  }
  std::uint8_t bits_ = 0;
};

enum TConvertRichTextToHTML : std::uint8_t { crtNone, crtSimple, crtFull };

enum TUpdateCatalogRule : std::uint8_t {
  ucrAddAndUpdate,
  ucrAlwaysAdd,
  ucrOnlyUpdate,
  ucrOnlyAdd,
};

enum class TFileSelectionDialogType : std::uint8_t { Files, Recent, History };

// The Null value of the field model (a Variant Null); an invalid QVariant is "unassigned".
QVariant NullVariant();
bool IsNullVariant(const QVariant& value);

// True for an unassigned value, Null, or a null pointer. An empty text or a zero is not empty.
bool IsVariantEmpty(const QVariant& value);

// The shortest text that reads back as the same double, without an exponent from 1e-6 up to
// 1e21 (1000000, not 1e+06).
QString FloatToShortestText(double value, QChar decimalSeparator = '.');

// The text form of a value: numbers with the regional decimal separator (shortest form that
// reads back the same), Booleans "true"/"false", date-times "yyyy-mm-dd hh:nn:ss[.zzz]"; empty
// for an empty value. False in hasText for values that have no text form (lists, maps).
QString VariantToText(const QVariant& value, bool* hasText = nullptr);

// 65001 "utf-8", 1200 "utf-16", other code pages their number; lower- or upper-cased as asked.
// 0 or less: the number of the ANSI code page.
QString EncodingToStr(int codePage, bool lowerCase);
// The reverse, trimmed and ignoring case; a text that is no integer gives the ANSI code page.
int StrToEncoding(const QString& text);

// Names of fields and template variables: equal when they differ only in the case of ASCII
// letters A-Z; every other character must match exactly (no locale rules).
bool SameNameAscii(const QString& a, const QString& b);

}  // namespace kp
