// The formula-language highlighter's scanner and styles.
#include "gui/formula/SynQXSyn.h"

#include <QColor>
#include <QFont>
#include <QStringList>
#include <QTextDocument>

#include <cstdint>

namespace kp {

namespace {

// Colours formula text by cutting each text block into tokens and giving each token kind a style.
// The constructor loads this word list into hash buckets, and ScanLine looks up every word it
// meets there, in lower case on both sides. A range state goes into ScanLine and comes out
// updated; highlightBlock stores it as the block's state, which is how a comment left open
// continues in the next block. Square brackets belong to the words, so a field name is matched
// together with them.
const char* const kKeyWords =
    "[Barcode],[BarcodeType],[Brand],[BrandAddress],[BrandPhones],[BundleItemsIDs],[BundleOrder],"
    "[CategoryName],[CompanyAddress],[CompanyCode],[CompanyName],[CompanyPhones],[CountryISO],"
    "[CountryName],[CurrentDate],[DocDate],[DocName],[DocNo],[DocNote],[ExtDataConnData],"
    "[ExtDataName],[Group],[IsFavorite],[ItemID],[LabelCount],[LabelCounter],[LabelCounterDesc],"
    "[LastChangeDateTime],[ManufacturerAddress],[ManufacturerCode],[ManufacturerName],"
    "[ManufacturerPhones],[PartnerAddress],[PartnerBankAccount],[PartnerBankCode],"
    "[PartnerBankCorrespondentAccount],[PartnerBankName],[PartnerCode],[PartnerName],"
    "[PartnerPhones],[ProductCharacteristic],[ProductCode],[ProductColor],[ProductComposition],"
    "[ProductCounter],[ProductCounterDesc],[ProductDescription],[ProductDiscount],"
    "[ProductExpirationDate],[ProductHeight],[ProductImage],[ProductISBN],[ProductLabelCount],"
    "[ProductLabelCounter],[ProductLabelCounterDesc],[ProductLength],[ProductMPN],[ProductName],"
    "[ProductParam1],[ProductParam2],[ProductParam3],[ProductParam4],[ProductParam5],"
    "[ProductParam6],[ProductParam7],[ProductParam8],[ProductParam9],[ProductPLU],[ProductPrice],"
    "[ProductPrice2],[ProductPrice3],[ProductPrice4],[ProductPrice5],[ProductPrice6],"
    "[ProductPrice7],[ProductPrice8],[ProductPrice9],[ProductPriceOld],[ProductQuantity],"
    "[ProductSize],[ProductSKU],[ProductStock],[ProductTax],[ProductWeight],[ProductWidth],"
    "[StoreAddress],[StoreCode],[StoreName],[StorePhones],[SupplierAddress],[SupplierCode],"
    "[SupplierName],[SupplierPhones],[TemplateCaption],[TemplateCreateDateTime],"
    "[TemplateFileName],[TemplateName],[UniqueCode],[UnitName],[UseAsBundleItemOnly],[UserName],"
    "AddPercent,AddPeriod,AllParams,And,Barcode,BeginsWith,CalcDiscount,Contains,ConvertCase,"
    "Copy,Date,DoesNotBeginWith,DoesNotEndWith,Empty,EndsWith,Format,GetGS1ParsedData,If,"
    "IsBundleProductExists,IsEditorMode,Left,Length,NotContain,NotEmpty,Number,NumberToX,Or,"
    "Random,Replace,Right,Round,SetBarcodeType,SetError,SetWordWrappingCharacters,Split,String,"
    "SynEdit,Trim,UseBundleProduct";

TQXAttribute MakeAttribute(const char* storage, const char* display, bool italic, bool bold,
                           bool underline, QColor foreground, QColor background = {}) {
  // Only requested properties are set. An invalid colour leaves the property out, so the editor's
  // own text or background colour shows through.
  TQXAttribute attribute{QString::fromLatin1(storage), QString::fromLatin1(display), {}};
  if (italic) attribute.Format.setFontItalic(true);
  if (bold) attribute.Format.setFontWeight(QFont::Bold);
  if (underline) attribute.Format.setFontUnderline(true);
  if (foreground.isValid()) attribute.Format.setForeground(foreground);
  if (background.isValid()) attribute.Format.setBackground(background);
  return attribute;
}

bool IsLineEnd(const QString& line, int pos) {
  // The end of the text counts as a line end, and it is tested first so that the character access
  // stays in range.
  return pos >= line.size() || line[pos] == u'\n' || line[pos] == u'\r';
}

}  // namespace

TSynQXSyn::TSynQXSyn(QTextDocument* document)
    : QSyntaxHighlighter(document), buckets_(kBucketCount) {
  // TokenAttribute picks styles by position, from 0 for Comment to 7 for Test, so adding or moving
  // an entry means changing its indices too.
  attributes_ = {
      MakeAttribute("Comment", "Comment", true, false, false, QColor(0x80, 0x80, 0x80)),
      MakeAttribute("Date", "Date", false, false, false, QColor(0x00, 0x00, 0xFF)),
      MakeAttribute("Formula", "Formula", true, false, false, QColor(0x00, 0x00, 0x80)),
      MakeAttribute("Identifier", "Identifier", false, false, false, {}),
      MakeAttribute("ReservedWord", "Reserved Word", false, true, false, {}),
      MakeAttribute("Space", "Space", false, false, false, {}),
      MakeAttribute("String", "String", false, false, false, QColor(0x00, 0x00, 0xFF)),
      MakeAttribute("Test", "Test", true, false, true, QColor(0x00, 0x00, 0xFF),
                    QColor(0xC0, 0xC0, 0xC0)),
  };
  // The list is split at commas without trimming. A space after a comma would become part of the
  // word, which could then never equal a scanned token.
  for (const QString& word : GetKeyWords().split(u',')) {
    const QString lower = word.toLower();
    int length = 0;
    const unsigned bucket = KeywordHash(lower, 0, length) % kBucketCount;
    buckets_[bucket].emplace_back(lower, lower == QLatin1String("synedit") ? tkTest : tkKey);
  }
}

QString TSynQXSyn::GetKeyWords() { return QString::fromLatin1(kKeyWords); }

QString TSynQXSyn::SampleSource() {
  return QStringLiteral(
      "\r\n<Formula>\"1234jj\" + [ProductName]</Formula>\r\n\r\n"
      "/* This style of comments is also highlighted */");
}

bool TSynQXSyn::IsIdentChar(QChar c) {
  // Only ASCII letters, digits, underscore and square brackets count. Digits are accepted here,
  // but ScanLine doesn't let a word start with one.
  const char16_t u = c.unicode();
  return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || u == u'[' || u == u']' ||
         u == u'_' || (u >= u'a' && u <= u'z');
}

// Hashes the run of identifier characters from start and reports its length. For "if" the value is
// 105 * 56 = 5880, then 5880 * 365 + 102 * 56 = 2151912, with length 2. Unsigned arithmetic lets
// long words wrap around harmlessly. The constructor and KeywordKind must both use this function,
// or words would be sought in the wrong bucket.
unsigned TSynQXSyn::KeywordHash(const QString& lower, int start, int& length) {
  std::uint32_t hash = 0;
  int pos = start;
  while (pos < lower.size() && IsIdentChar(lower[pos])) {
    hash = hash * 365u + static_cast<std::uint32_t>(lower[pos].unicode()) * 56u;
    ++pos;
  }
  length = pos - start;
  return hash;
}

TtkTokenKind TSynQXSyn::KeywordKind(const QString& lower, int start, int length) const {
  int hashed = 0;
  const unsigned bucket = KeywordHash(lower, start, hashed) % kBucketCount;
  const QStringView token = QStringView(lower).mid(start, length);
  // Different words can share a bucket, so the text itself decides; a word not found there is a
  // plain identifier.
  for (const auto& [word, kind] : buckets_[bucket])
    if (token == word) return kind;
  return tkIdentifier;
}

// Tokens follow each other without gaps, and the list ends with a tkNull token. Each other branch
// moves pos forward by at least one character, which is what ends the loop.
std::vector<TQXToken> TSynQXSyn::ScanLine(const QString& line, TRangeState& range) const {
  const QString lower = line.toLower();
  std::vector<TQXToken> tokens;
  int pos = 0;
  const int size = lower.size();
  // A token delimited by the closing character; unclosed it ends at the line's end, its range
  // left set.
  const auto delimited = [&](QChar closing) {
    // Steps over the opening character first, so that a quote isn't taken as its own closing one.
    // For "ab" in double quotes the token covers 4 characters, both quotes included.
    ++pos;
    for (;;) {
      if (pos < size && lower[pos] == closing) {
        ++pos;
        range = rsUnKnown;
        return;
      }
      if (!IsLineEnd(lower, pos)) ++pos;
      if (IsLineEnd(lower, pos)) return;
    }
  };
  for (;;) {
    const int start = pos;
    TtkTokenKind kind = tkUnknown;
    const char16_t c = pos < size ? lower[pos].unicode() : 0;
    // Only an open comment changes how the following text is read; a string, date or formula left
    // unclosed doesn't continue on the next line. Line ends are excluded here so that they get
    // their own tokens even inside a comment.
    if (range == rsCStyleComment && c != 0 && c != 10 && c != 13) {
      kind = tkComment;
      for (;;) {
        if (pos + 1 < size && lower[pos] == u'*' && lower[pos + 1] == u'/') {
          pos += 2;
          range = rsUnKnown;
          break;
        }
        if (!IsLineEnd(lower, pos)) ++pos;
        if (IsLineEnd(lower, pos)) break;
      }
    } else if (c == 0) {
      // The end of the text gives length 0. A null character inside the text also stops the scan,
      // with length 1.
      tokens.push_back({start, pos < size ? 1 : 0, tkNull});
      return tokens;
    } else if (c == 10) {
      kind = tkSpace;
      ++pos;
    } else if (c == 13) {
      kind = tkSpace;
      // A carriage return and line feed together form one token of length 2.
      pos += pos + 1 < size && lower[pos + 1] == u'\n' ? 2 : 1;
    } else if (c <= 32) {
      // Blanks, tabs and other control characters are joined into one token, which stops before a
      // line end.
      kind = tkSpace;
      ++pos;
      while (pos < size && lower[pos].unicode() <= 32 && !IsLineEnd(lower, pos)) ++pos;
    } else if (c == u'"') {
      range = rsString;
      kind = tkString;
      delimited(u'"');
    } else if (c == u'\'') {
      range = rsDate;
      kind = tkDate;
      delimited(u'\'');
    } else if (c == u'<') {
      range = rsFormula;
      kind = tkFormula;
      delimited(u'>');
    } else if (c == u'/') {
      if (pos + 1 < size && lower[pos + 1] == u'*') {
        pos += 2;
        range = rsCStyleComment;
        kind = tkComment;
      } else {
        ++pos;
        kind = tkIdentifier;
      }
    } else if (IsIdentChar(lower[pos]) && !(c >= u'0' && c <= u'9')) {
      int length = 0;
      // Called only for the length; KeywordKind computes the hash again for the lookup.
      KeywordHash(lower, pos, length);
      kind = KeywordKind(lower, pos, length);
      pos += length;
    } else {
      // Digits, operators and characters outside ASCII each become a one-character tkUnknown
      // token, so "12ab" gives "1", "2" and the word "ab".
      ++pos;
    }
    tokens.push_back({start, pos - start, kind});
  }
}

const TQXAttribute* TSynQXSyn::TokenAttribute(TtkTokenKind kind) const {
  switch (kind) {
    case tkComment:
      return &attributes_[0];
    case tkDate:
      return &attributes_[1];
    case tkFormula:
      return &attributes_[2];
    case tkIdentifier:
    case tkUnknown:
      return &attributes_[3];
    case tkKey:
      return &attributes_[4];
    case tkSpace:
      return &attributes_[5];
    case tkString:
      return &attributes_[6];
    case tkTest:
      return &attributes_[7];
    case tkNull:
      break;
  }
  // Only tkNull normally ends here; null tells the caller to apply no format.
  return nullptr;
}

void TSynQXSyn::SetEnabled(bool enabled) {
  enabled_ = enabled;
  // Qt clears a block's earlier formats before calling highlightBlock, so running it again while
  // disabled removes the colours.
  rehighlight();
}

void TSynQXSyn::highlightBlock(const QString& text) {
  if (!enabled_) return;
  const int previous = previousBlockState();
  // Qt reports -1 for the first block and for a block whose predecessor has no state yet; both
  // start outside any range.
  TRangeState range = previous < 0 ? rsUnKnown : static_cast<TRangeState>(previous);
  for (const TQXToken& token : ScanLine(text, range))
    if (const TQXAttribute* attribute = TokenAttribute(token.Kind); attribute && token.Length > 0)
      setFormat(token.Start, token.Length, attribute->Format);
  // Qt goes on to the next block when this state changes, so opening or closing a comment
  // recolours the text below it.
  setCurrentBlockState(range);
}

}  // namespace kp
