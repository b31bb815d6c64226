// The rules of the core kind table: one row per stored kind at its ordinal, and each trait true
// for the kinds the scattered tests of the kind picked before the table.
#include "template/ElementKinds.h"

#include <gtest/gtest.h>

#include <functional>

namespace kp {
namespace {

// The loop runs over the enum's ordinals from eltPolygon to eltUnknown, so a kind added between
// them without a row fails the size check, and a row in the wrong place fails the Id check.
TEST(ElementKindsTest, EveryStoredKindHasOneRowAtItsOrdinal) {
  const std::vector<TElementKind>& kinds = ElementKinds();
  // An assertion that ends the test, because the loop below indexes the table by ordinal and would
  // read past the end of a shorter one.
  ASSERT_EQ(kinds.size(), static_cast<std::size_t>(eltUnknown) + 1);
  for (int ordinal = eltPolygon; ordinal <= eltUnknown; ++ordinal) {
    const TElementType type = static_cast<TElementType>(ordinal);
    EXPECT_EQ(kinds[static_cast<std::size_t>(ordinal)].Id, type) << ordinal;
    // Addresses are compared: the lookup has to hand out the table's own row, not an equal copy.
    EXPECT_EQ(&ElementKindOf(type), &kinds[static_cast<std::size_t>(ordinal)]) << ordinal;
    // Every row reads and writes its sub-kind: the file has "subType" for every kind.
    EXPECT_NE(kinds[static_cast<std::size_t>(ordinal)].ReadKindProps, nullptr) << ordinal;
    EXPECT_NE(kinds[static_cast<std::size_t>(ordinal)].WriteKindProps, nullptr) << ordinal;
  }
  // 42 lies past the last ordinal; the lookup must answer with the eltUnknown row instead of
  // indexing with it.
  EXPECT_EQ(ElementKindOf(static_cast<TElementType>(42)).Id, eltUnknown);
}

// Each case pairs a trait read from the row with a condition on the kind alone, and the loop
// compares the two for each row. For eltBarcode the HasBorder condition is false, so its row must
// hold false as well.
TEST(ElementKindsTest, TraitsHoldForTheKindsTheOldTestsPicked) {
  using TTrait = std::function<bool(const TElementKind&)>;
  using TOldTest = std::function<bool(TElementType)>;
  struct Case {
    const char* trait;
    TTrait row;
    TOldTest before;
  };
  // The hooks NameFromSubKind, FinishRead and InitPointsAndSides are only compared with null, so a
  // case tells which kinds have one, not which function it is. IsShape leans on the enum's order:
  // the shapes must stay declared up to eltArc.
  const Case cases[] = {
      {"HasBorder", [](const TElementKind& k) { return k.HasBorder; },
       [](TElementType t) { return t != eltBarcode && t != eltFormControl; }},
      {"WrapsText", [](const TElementKind& k) { return k.WrapsText; },
       [](TElementType t) { return t != eltBarcode && t != eltFormControl; }},
      {"IsShape", [](const TElementKind& k) { return k.IsShape; },
       [](TElementType t) { return t <= eltArc; }},
      {"HasSides", [](const TElementKind& k) { return k.HasSides; },
       [](TElementType t) { return t == eltPolygon || t == eltArc; }},
      {"FixedZeroAngle", [](const TElementKind& k) { return k.FixedZeroAngle; },
       [](TElementType t) { return t == eltFormControl; }},
      {"HeightIsBorderWidth", [](const TElementKind& k) { return k.HeightIsBorderWidth; },
       [](TElementType t) { return t == eltLine; }},
      {"DrawnAsControl", [](const TElementKind& k) { return k.DrawnAsControl; },
       [](TElementType t) { return t == eltFormControl; }},
      {"IsCounter", [](const TElementKind& k) { return k.IsCounter; },
       [](TElementType t) { return t == eltCounter; }},
      {"ColorsDrawItsSymbol", [](const TElementKind& k) { return k.ColorsDrawItsSymbol; },
       [](TElementType t) { return t == eltBarcode; }},
      {"NeedsTrueSize", [](const TElementKind& k) { return k.NeedsTrueSize; },
       [](TElementType t) { return t == eltBarcode; }},
      {"SubKindIsFormControl", [](const TElementKind& k) { return k.SubKindIsFormControl; },
       [](TElementType t) { return t == eltFormControl; }},
      {"NameFromSubKind", [](const TElementKind& k) { return k.NameFromSubKind != nullptr; },
       [](TElementType t) { return t == eltFormControl; }},
      {"FinishRead", [](const TElementKind& k) { return k.FinishRead != nullptr; },
       [](TElementType t) { return t == eltCounter; }},
      {"InitPointsAndSides", [](const TElementKind& k) { return k.InitPointsAndSides != nullptr; },
       [](TElementType t) {
         // Arc is in this set although it ends up with no points, since its single side has to be
         // built too.
         return t == eltPolygon || t == eltLine || t == eltArc || t == eltBarcode;
       }},
  };
  // A trait without a case above goes unchecked here.
  for (const Case& c : cases)
    for (const TElementKind& kind : ElementKinds())
      EXPECT_EQ(c.row(kind), c.before(kind.Id)) << c.trait << " of " << kind.Name;
}

}  // namespace
}  // namespace kp
