// The rules of the GUI kind table: one row per core row, keyed alike; the tool bar's commands
// with the defaults of the command table they came from; the property pages each kind showed
// and what the dialog and the surface asked of the kind before the table.
#include "gui/designer/commands/CommandIcons.h"
#include "gui/designer/kinds/ElementKindsGui.h"
#include "template/ElementKinds.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace kp {
namespace {

namespace P = PropertyPageIds;

// Ties together a kind's place in the GUI table, its place in the core table and its numeric
// value. A kind added to only one table fails on the size, and one added at different places in
// the two fails on the ids.
TEST(ElementKindsGuiTest, EveryCoreRowHasOneGuiRowWithItsId) {
  const std::vector<TElementKindGui>& rows = ElementKindsGui();
  // Has to stop the test: the loop is bounded by the GUI rows but also indexes the core table, so
  // a shorter core table would be read past its end.
  ASSERT_EQ(rows.size(), ElementKinds().size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].Id, ElementKinds()[i].Id) << i;
    // A row's position is its enum value, so the row at index 2 must hold the kind with value 2.
    // Reordering the enum or the table alone breaks this.
    EXPECT_EQ(rows[i].Id, static_cast<TElementType>(i)) << i;
    // Compares addresses, so the lookup has to return the table's own row. A copy, or the row of
    // another kind, fails even if its contents look alike.
    EXPECT_EQ(&ElementKindGuiOf(rows[i].Id), &rows[i]) << i;
    EXPECT_NE(rows[i].Picture, nullptr) << i;
    // Each command repeats the kind of the row it sits in. A command pasted into another row
    // without changing its kind is caught here.
    for (const TInsertCommand& command : rows[i].Commands)
      EXPECT_EQ(command.Kind, rows[i].Id) << command.Name;
  }
  // A value outside the table must not index it; the lookup answers with the row for the unknown
  // kind instead.
  EXPECT_EQ(ElementKindGuiOf(static_cast<TElementType>(42)).Id, eltUnknown);
}

// The command table of the tool bar before the kinds had rows, Select aside.
TEST(ElementKindsGuiTest, ToolBarCommandsKeepTheirOrderAndDefaults) {
  // One expected command, compared field by field below. Fields that mean nothing for a kind still
  // have a fixed value: posRect for kinds other than polygons, fctInputField for those other than
  // form controls.
  struct Case {
    const char* name;
    const char* caption;
    // An empty initialiser gives an empty key sequence, which stands for a command without a
    // shortcut.
    QKeySequence shortcut;
    TElementType type;
    TPolygonType polygon;
    TFormControlType control;
    TElementSubStyle style;
    float yFactor;
    bool asksFirst;
    TCommandMenu menu;
  };
  const auto ctrl = [](int key) { return QKeySequence(Qt::CTRL | key); };
  // The order is part of the expectation, since entry i is compared with command i; a new command
  // needs its entry at the same position. Ctrl+1 to Ctrl+9 run in order from the rectangle to the
  // barcode, with the line, arc and pie in between having no shortcut.
  const Case cases[] = {
      {"ObjectsText", "Text", {}, eltPolygon, posRect, fctInputField, essText, 0.2F, true, cmnNone},
      {"ObjectsRectangle", "Rectangle", ctrl(Qt::Key_1), eltPolygon, posRect, fctInputField,
       essNormal, 0.5F, false, cmnShapes},
      {"ObjectsLine",
       "Line",
       {},
       eltLine,
       posRect,
       fctInputField,
       essNormal,
       0.5F,
       false,
       cmnShapes},
      {"ObjectsRoundRect", "Rounded rectangle", ctrl(Qt::Key_2), eltRoundRectangle, posRect,
       fctInputField, essNormal, 0.5F, false, cmnShapes},
      {"ObjectsEllipse", "Ellipse/circle", ctrl(Qt::Key_3), eltEllipse, posRect, fctInputField,
       essNormal, 0.5F, false, cmnShapes},
      {"ObjectsTriangle", "Triangle", ctrl(Qt::Key_4), eltPolygon, posTri, fctInputField, essNormal,
       0.5F, false, cmnShapes},
      {"ObjectsRhomboid", "Rhombus", ctrl(Qt::Key_5), eltPolygon, posRhomb, fctInputField,
       essNormal, 0.5F, false, cmnShapes},
      {"ObjectsPentagon", "Pentagon", ctrl(Qt::Key_6), eltPolygon, posPent, fctInputField,
       essNormal, 0.5F, false, cmnShapes},
      {"ObjectsHexagon", "Hexagon", ctrl(Qt::Key_7), eltPolygon, posHex, fctInputField, essNormal,
       0.5F, false, cmnShapes},
      {"ObjectsArc", "Arc", {}, eltArc, posRect, fctInputField, essNormal, 0.5F, false, cmnShapes},
      {"ObjectsPie", "Pie", {}, eltPie, posRect, fctInputField, essNormal, 0.5F, false, cmnShapes},
      {"ObjectsStar", "Star", ctrl(Qt::Key_8), eltPolygon, posStar, fctInputField, essNormal, 0.5F,
       false, cmnShapes},
      {"Objects1D", "Barcode", ctrl(Qt::Key_9), eltBarcode, posRect, fctInputField, essBarcode1D,
       0.265F, true, cmnNone},
      {"ObjectsQR",
       "2D barcode",
       {},
       eltBarcode,
       posRect,
       fctInputField,
       essBarcode2D,
       0.5F,
       true,
       cmnNone},
      {"ObjectsPicture",
       "Image",
       {},
       eltPolygon,
       posRect,
       fctInputField,
       essImage,
       0.5F,
       true,
       cmnNone},
      {"ObjectsIcon", "Icon", {}, eltPolygon, posRect, fctInputField, essIcon, 0.5F, true, cmnNone},
      {"ObjectsCurrencySymbol",
       "Currency symbol",
       {},
       eltPolygon,
       posRect,
       fctInputField,
       essCurrencySymbol,
       0.2F,
       true,
       cmnNone},
      {"ObjectsCounter",
       "Serial number (counter)",
       {},
       eltCounter,
       posRect,
       fctInputField,
       essCounter,
       0.2F,
       true,
       cmnNone},
      {"FormControlsInputField",
       "Input field",
       {},
       eltFormControl,
       posRect,
       fctInputField,
       essNormal,
       0.05F,
       false,
       cmnFormControls},
      {"FormControlsDropdown",
       "Dropdown",
       {},
       eltFormControl,
       posRect,
       fctDropdown,
       essNormal,
       0.05F,
       false,
       cmnFormControls},
      {"FormControlsCheckbox",
       "Checkbox",
       {},
       eltFormControl,
       posRect,
       fctCheckbox,
       essNormal,
       0.05F,
       false,
       cmnFormControls},
      {"FormControlsList",
       "List",
       {},
       eltFormControl,
       posRect,
       fctList,
       essNormal,
       0.5F,
       false,
       cmnFormControls},
      {"FormControlsButton",
       "Button",
       {},
       eltFormControl,
       posRect,
       fctButton,
       essNormal,
       0.1F,
       false,
       cmnFormControls},
  };
  const std::vector<const TInsertCommand*> commands = InsertCommands();
  // A different count ends the test here, before the loop could read past the end of the expected
  // entries.
  ASSERT_EQ(commands.size(), std::size(cases));
  for (std::size_t i = 0; i < commands.size(); ++i) {
    const Case& c = cases[i];
    const TInsertCommand& command = *commands[i];
    // Adds the command's name to each failure below, which would otherwise show only the two
    // differing values.
    SCOPED_TRACE(c.name);
    // Names and captions are C strings, so their characters are compared; EXPECT_EQ would compare
    // the pointers.
    EXPECT_STREQ(command.Name, c.name);
    EXPECT_STREQ(command.Caption, c.caption);
    EXPECT_EQ(command.Shortcut, c.shortcut);
    EXPECT_EQ(command.Kind, c.type);
    EXPECT_EQ(command.Polygon, c.polygon);
    EXPECT_EQ(command.Control, c.control);
    EXPECT_EQ(command.Style, c.style);
    EXPECT_FLOAT_EQ(command.YFactor, c.yFactor);
    EXPECT_EQ(command.AsksFirst, c.asksFirst);
    EXPECT_EQ(command.Menu, c.menu);
    // The lookup by name must lead to the same object as the list. This also catches a name used
    // twice, as the lookup can return only one of the two commands.
    EXPECT_EQ(InsertCommandByName(QString::fromLatin1(c.name)), &command);
    EXPECT_FALSE(CommandIcon(QString::fromLatin1(c.name)).isNull());
  }
}

// The page table of the dialog before the kinds had rows: a page shown only for some kinds, or
// for every kind but some.
TEST(ElementKindsGuiTest, EachKindShowsThePagesTheDialogShowedBefore) {
  // A filled "only" list decides alone and "except" is then not looked at. With both lists empty
  // the page belongs to all kinds.
  struct TOldPage {
    const char* id;
    std::vector<TElementType> only;
    std::vector<TElementType> except;
  };
  // The order counts as well: the pages expected for a kind are collected from top to bottom and
  // compared with the row's pages as a sequence.
  const TOldPage oldPages[] = {
      {P::Barcode, {eltBarcode}, {}},
      {P::Data, {}, {eltCounter}},
      {P::CounterSettings, {eltCounter}, {}},
      {P::TextFormatting, {}, {}},
      {P::TextStyle, {}, {}},
      {P::Border, {}, {}},
      {P::Background, {}, {}},
      {P::Image, {}, {}},
      {P::Shape, {}, {}},
      {P::SizeAndPosition, {}, {}},
      {P::Visibility, {}, {}},
      {P::FormControl, {eltFormControl}, {}},
      {P::RecordDetails, {}, {}},
      {P::Info, {}, {}},
  };
  const auto has = [](const std::vector<TElementType>& list, TElementType type) {
    return std::find(list.begin(), list.end(), type) != list.end();
  };
  for (const TElementKindGui& row : ElementKindsGui()) {
    // For a counter, Barcode, Data and FormControl drop out, which leaves CounterSettings followed
    // by the ten common pages, 11 in all. A barcode gets both Barcode and Data and so has 12.
    std::vector<std::string> expected;
    for (const TOldPage& page : oldPages)
      if (page.only.empty() ? !has(page.except, row.Id) : has(page.only, row.Id))
        expected.emplace_back(page.id);
    // Copied into strings so that the comparison is by text; the row holds C strings, whose
    // addresses could differ for equal ids.
    std::vector<std::string> shown(row.Pages.begin(), row.Pages.end());
    EXPECT_EQ(shown, expected) << row.Id;
    for (const char* id : row.Pages)
      EXPECT_NE(PropertyPageDef(QString::fromLatin1(id)), nullptr) << id;
  }
  // Every page has its routine: none is an empty page any more.
  for (const TPropertyPageDef& page : PropertyPages())
    EXPECT_TRUE(static_cast<bool>(page.Factory)) << page.Id;
}

// Puts each question twice, once to the table row and once to a condition on the kind written out
// here, and expects the same answer. A row changed on purpose therefore needs its condition
// changed too.
TEST(ElementKindsGuiTest, RowsAnswerAsTheOldTestsOfTheKind) {
  using TAnswer = std::function<std::string(const TElementKindGui&)>;
  using TOldTest = std::function<std::string(TElementType)>;
  // Turns a null pointer into the word "none", because building a std::string from null is
  // undefined. Texts and flags thus share one return type and fit in one table of cases.
  const auto text = [](const char* value) { return std::string(value ? value : "none"); };
  const auto flag = [](bool value) { return std::string(value ? "yes" : "no"); };
  struct Case {
    const char* question;
    TAnswer row;
    TOldTest before;
  };
  // The lambdas capture the two helpers above by reference, which holds because the cases are used
  // only within this test.
  const Case cases[] = {
      {"DataPage", [&](const TElementKindGui& r) { return text(r.DataPage); },
       [&](TElementType t) {
         // Barcodes and counters have a data page of their own; the remaining kinds use the
         // general Data page.
         return text(t == eltBarcode ? P::Barcode : t == eltCounter ? P::CounterSettings : P::Data);
       }},
      {"AsksForMissingText", [&](const TElementKindGui& r) { return flag(r.AsksForMissingText); },
       [&](TElementType t) { return flag(t != eltFormControl && t != eltCounter); }},
      {"MissingTextQuestion", [&](const TElementKindGui& r) { return text(r.MissingTextQuestion); },
       [&](TElementType t) { return text(t == eltBarcode ? "cMsg696" : nullptr); }},
      {"KeepsInsertProportion",
       [&](const TElementKindGui& r) { return flag(r.KeepsInsertProportion); },
       [&](TElementType t) { return flag(t != eltLine && t != eltBarcode); }},
      {"HollowWhenClear", [&](const TElementKindGui& r) { return flag(r.HollowWhenClear); },
       [&](TElementType t) {
         // Only these three kinds answer no; a kind added later is expected to answer yes unless
         // it is listed here.
         return flag(t != eltBarcode && t != eltFormControl && t != eltCounter);
       }},
      {"CompleteInsertion",
       [&](const TElementKindGui& r) { return flag(r.CompleteInsertion != nullptr); },
       [&](TElementType t) { return flag(t == eltBarcode); }},
  };
  for (const Case& c : cases)
    for (const TElementKindGui& row : ElementKindsGui())
      EXPECT_EQ(c.row(row), c.before(row.Id)) << c.question << " of " << row.Id;
}

}  // namespace
}  // namespace kp
