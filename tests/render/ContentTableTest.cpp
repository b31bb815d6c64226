// The rules of the content table: one content per stored kind at its ordinal, each answering
// for its kind what the drawing code tested the kind for before the table.
#include "render/ContentTable.h"
#include "render/ElementContent.h"
#include "template/LabelElement.h"
#include "template/LabelElementProperties.h"

#include <gtest/gtest.h>

#include <functional>

namespace kp {
namespace {

TEST(ContentTableTest, EveryStoredKindHasOneContentAtItsOrdinal) {
  const std::vector<TElementContentRow>& rows = ElementContentRows();
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(eltUnknown) + 1);
  for (int ordinal = eltPolygon; ordinal <= eltUnknown; ++ordinal) {
    const TElementContentRow& row = rows[static_cast<std::size_t>(ordinal)];
    EXPECT_EQ(row.Id, static_cast<TElementType>(ordinal)) << ordinal;
    ASSERT_NE(row.Content, nullptr) << ordinal;
    EXPECT_EQ(&ElementContentOf(row.Id), row.Content.get()) << ordinal;
  }
  EXPECT_EQ(&ElementContentOf(static_cast<TElementType>(42)), rows.back().Content.get());
}

TEST(ContentTableTest, ContentsAnswerAsTheOldTestsOfTheKind) {
  using TAnswer = std::function<bool(const TElementContent&)>;
  using TOldTest = std::function<bool(TElementType)>;
  struct Case {
    const char* question;
    TAnswer content;
    TOldTest before;
  };
  const Case cases[] = {
      {"OutlineFromPoints", [](const TElementContent& c) { return c.OutlineFromPoints(); },
       [](TElementType t) {
         return t == eltPolygon || t == eltBarcode || t == eltFormControl || t == eltCounter;
       }},
      {"EnclosesArea", [](const TElementContent& c) { return c.EnclosesArea(); },
       [](TElementType t) { return t != eltLine; }},
      {"WarnsOfUnboundFields", [](const TElementContent& c) { return c.WarnsOfUnboundFields(); },
       [](TElementType t) { return t != eltCounter; }},
      {"DescribesText", [](const TElementContent& c) { return c.DescribesText(); },
       [](TElementType t) { return t != eltCounter; }},
  };
  for (const Case& c : cases)
    for (const TElementContentRow& row : ElementContentRows())
      EXPECT_EQ(c.content(*row.Content), c.before(row.Id)) << c.question << " of " << row.Id;
}

// The border of a polygon or counter, and of an arc without its closing side, is drawn at
// twice its width; barcodes and form controls draw no border at all.
TEST(ContentTableTest, BorderPenIsDoubledWhereTheOldDrawingDoubledIt) {
  TLabelElement open(nullptr);
  TLabelElement closed(nullptr);
  closed.Sides().AddNew();
  for (const TElementContentRow& row : ElementContentRows()) {
    if (row.Id == eltBarcode || row.Id == eltFormControl) continue;
    const bool doubled = row.Id == eltPolygon || row.Id == eltCounter;
    EXPECT_EQ(row.Content->BorderPenFactor(open), doubled || row.Id == eltArc ? 2 : 1) << row.Id;
    EXPECT_EQ(row.Content->BorderPenFactor(closed), doubled ? 2 : 1) << row.Id;
  }
}

}  // namespace
}  // namespace kp
