// The design surface driven by mouse and key events, checked through the label's saved JSON,
// its undo history, the system clipboard and pixels of the painted surface.
#include "designer/TemplateUndo.h"
#include "foundation/ContentType.h"
#include "foundation/Fonts.h"
#include "foundation/Geometry.h"
#include "gui/designer/surface/LabelDesigner.h"
#include "gui/designer/surface/ScreenCursors.h"
#include "gui/shell/WidgetUserInteraction.h"
#include "render/VisualLabel.h"
#include "support/PlainLabel.h"
#include "support/Screenshot.h"
#include "support/TestCoreObjects.h"
#include "template/Design.h"
#include "template/LabelElement.h"
#include "template/LabelElements.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QWheelEvent>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace kp {
namespace {

// The fixture makes this font the default and Add gives it to each element, so text is set in the
// same font throughout the tests.
const QString kFont = QStringLiteral("Liberation Sans");
// 4 screen pixels per millimetre at 96 pixels per inch.
constexpr double kPixelsPerMm = 4;
// The zoom is a ratio to the 96 pixels per inch size: with 25.4 mm to the inch, 1 mm takes about
// 3.78 pixels at zoom 1, so 4 pixels need a zoom of about 1.058.
const double kZoom = kPixelsPerMm / (96 * kInchesPerMm);
const QColor kMarker(0x17, 0x8D, 0xF7);

// Compares channel by channel and ignores alpha. The tolerance is the largest difference allowed
// in each channel, which leaves room for antialiased edges.
bool Near(const QColor& c, const QColor& expected, int tolerance) {
  return std::abs(c.red() - expected.red()) <= tolerance &&
         std::abs(c.green() - expected.green()) <= tolerance &&
         std::abs(c.blue() - expected.blue()) <= tolerance;
}

// Each test gets a fresh 100 x 50 mm label shown at 4 pixels per millimetre. Tests place elements
// with Add, act through the surface with Drag or QTest, and read the result back with Stored or
// Picture instead of looking into the surface's own state.
class LabelDesignerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDefaultFontName(kFont);
    SetDefaultFontFamily(kFont);
    objects.UserInteraction(std::make_unique<TWidgetUserInteraction>());
    label = std::make_unique<TVisualLabel>();
    // The size is set on the design before CreateVisualDesigns builds the visual side on it. At 4
    // pixels per millimetre the label takes 400 x 200 pixels and fits in the 700 x 320 surface.
    TLabelPrintSettings& settings = label->Designs().First()->ActualPrintSettings();
    settings.SetWidth(100);
    settings.SetHeight(50);
    label->CreateVisualDesigns();
    label->GetDesign()->SetZoom(kZoom);
    surface = std::make_unique<TLabelDesigner>();
    surface->resize(700, 320);
    surface->SetVisualLabel(label.get());
    surface->show();
    // Mouse positions and grabbed pixels depend on the shown widget's geometry, so the tests start
    // once the window is exposed. A failed ASSERT in SetUp keeps the test body from running.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(surface.get()));
  }

  // A filled rectangle with the design's next ID; the undo history starts after the elements.
  TVisualLabelElement* Add(float left, float top, float width, float height,
                           TElementType type = eltPolygon) {
    // An element lives in two lists: the source elements own the data, and the visual elements own
    // a wrapper that points at it. Both must be filled, and in this order, because the wrapper
    // takes the pointer that the first Add returns.
    TVisualDesign& design = *label->GetDesign();
    auto element = test::NewPlainElement(*design.Source, type, left, top, width, height, kFont);
    element->SetBrushType(ebtSolid);
    // This grey has three equal bytes, so it reads the same whether red or blue comes first. Other
    // colours given to elements do depend on the order.
    element->SetBrushColor1(0xC0C0C0);
    TLabelElement* added = design.Source->Elements().Add(std::move(element));
    return design.VisualElements->Add(std::make_unique<TVisualLabelElement>(added, &design, false));
  }
  // The surface gets the address of the fixture's history. Elements added before this call belong
  // to the starting state, so undoing does not take them away.
  void StartUndo() { surface->SetUndoHistory(&undo); }

  // A label point in millimetres on the surface.
  QPoint At(double xMm, double yMm) const {
    // The label's position is asked for on each call, but the scale is fixed, so this holds only
    // while the design is at kZoom. At(22, 15) lies 88 pixels right of and 60 below the label's
    // corner. Whole millimetres give whole pixel offsets, so differences between two such points
    // are exact.
    const QRectF r = surface->GetLabelScreenRect();
    return QPointF(r.left() + xMm * kPixelsPerMm, r.top() + yMm * kPixelsPerMm).toPoint();
  }
  // The whole way is one mouse move, so the surface sees a single jump. The modifiers go with the
  // press and the release, not with the move. Equal points make a plain click.
  void Drag(const QPoint& from, const QPoint& to, Qt::KeyboardModifiers keys = {}) {
    QTest::mousePress(surface.get(), Qt::LeftButton, keys, from);
    QTest::mouseMove(surface.get(), to);
    QTest::mouseRelease(surface.get(), Qt::LeftButton, keys, to);
  }
  // A point of the surface where the element answers with the hit code.
  QPoint FindHit(TVisualLabelElement* element, unsigned code) {
    // Markers and icons may lie outside the element's rectangle, hence the 40 pixel margin.
    // Callers select the element first, so that its markers can be hit.
    const QRect around =
        surface->GetElementScreenRect(element).toAlignedRect().adjusted(-40, -40, 40, 40);
    // Rows are scanned from the top, so the result is the first matching pixel and not the middle
    // of the marker. Drags therefore have to be given relative to this point.
    for (int y = around.top(); y <= around.bottom(); ++y)
      for (int x = around.left(); x <= around.right(); ++x) {
        unsigned hit = 0;
        if (surface->GetElementAt(x, y, &hit) == element && hit == code) return QPoint(x, y);
      }
    // ASSERT macros return without a value and cannot be used in a function that returns a point.
    // This records the failure and lets the test go on with (0, 0).
    ADD_FAILURE() << "no point with hit code " << code;
    return {};
  }

  // The element's value as the label file stores it.
  double Stored(quint32 id, const char* key) const {
    // Going through the saved JSON checks what would reach the file, not just the object in
    // memory. A key that is absent reads as 0, so a misspelt key looks like a zero value instead
    // of failing.
    const auto file = nlohmann::json::parse(label->ToJSON().toStdString());
    for (const auto& element : file.at("designs").at(0).at("elements"))
      if (element.at("id") == id) return element.value(key, 0.0);
    ADD_FAILURE() << "no element " << id;
    return -1;
  }

  // grab() renders the widget at the time of the call, so a test can look at the surface in the
  // middle of a drag without waiting for a paint event.
  QImage Picture() { return surface->grab().toImage(); }

  // Members are destroyed in reverse order: the surface goes first, while the label and the undo
  // history it was given still exist. Keep this order when adding members.
  test::TTestCoreObjects objects;
  TTemplateUndo undo;
  std::unique_ptr<TVisualLabel> label;
  std::unique_ptr<TLabelDesigner> surface;
};

// The left edge goes from 12 to 16 with the 4 mm drag and snaps to 20, the nearest multiple of 10.
// The top is on the grid already and stays at 10.
TEST_F(LabelDesignerTest, DragMovesWithGridSnapInOneUndoStep) {
  TVisualLabelElement* element = Add(12, 10, 20, 10);
  StartUndo();
  surface->SetSnapToGrid(true);
  surface->SetGridSize(10);
  // The history may already hold its starting state, so the test compares with the count taken
  // before the drag, not with a fixed number.
  const int before = undo.Count();
  Drag(At(22, 15), At(26, 15));
  EXPECT_EQ(Stored(element->Source()->ID(), "left"), 20);
  EXPECT_EQ(Stored(element->Source()->ID(), "top"), 10);
  EXPECT_EQ(undo.Count(), before + 1) << "one step for the whole drag";

  ASSERT_TRUE(surface->Undo());
  EXPECT_EQ(Stored(label->GetDesign()->VisualElements->First()->Source()->ID(), "left"), 12);

  // Without snapping the element follows the mouse; a click without moving makes no step.
  surface->SetSnapToGrid(false);
  // The element is fetched from the design again, so that the checks after the undo do not rely on
  // the pointer taken before it.
  TVisualLabelElement* again = label->GetDesign()->VisualElements->First();
  const int steps = undo.Count();
  Drag(At(22, 15), At(22, 15));
  EXPECT_EQ(undo.Count(), steps);
  // The undo put the left edge back to 12, so a drag by (8, 2) ends at (20, 12) with nothing
  // rounded to the grid.
  Drag(At(22, 15), At(30, 17));
  EXPECT_NEAR(Stored(again->Source()->ID(), "left"), 20, 0.05);
  EXPECT_NEAR(Stored(again->Source()->ID(), "top"), 12, 0.05);
}

// The right edge starts at 12 + 20 = 32, is dragged 5 mm to 37 and snaps to 40, which makes the
// width 40 - 12 = 28. The left edge stays at 12 although that is off the grid: snapping applies to
// the edge being dragged.
TEST_F(LabelDesignerTest, ResizeByTheRightMarkerSnapsTheRightEdge) {
  TVisualLabelElement* element = Add(12, 10, 20, 10);
  element->SetSelected(true);
  surface->SetSnapToGrid(true);
  surface->SetGridSize(10);
  const QPoint marker = FindHit(element, htRight);
  Drag(marker, marker + QPoint(qRound(5 * kPixelsPerMm), 0));
  EXPECT_EQ(Stored(element->Source()->ID(), "left"), 12);
  EXPECT_EQ(Stored(element->Source()->ID(), "width"), 28) << "right edge at 40";
}

// The side opposite the marker must stay put. Dragging the left top marker by (-3, -2) gives left
// 9 and width 23, so the right edge is still at 32, and top 8 and height 12, so the bottom is
// still at 20. Side markers drop the other direction: the bottom marker ignores its 5 mm sideways.
TEST_F(LabelDesignerTest, CornerMarkersResizeBothWaysAndSideMarkersOne) {
  // The element is 20 x 10 mm at (12, 10); each drag moves the marker by (dx, dy) millimetres.
  struct Case {
    unsigned code;
    int dx, dy;
    double left, top, width, height;
  };
  const Case cases[] = {
      {htRightBottom, 5, 4, 12, 10, 25, 14}, {htRightBottom, 0, 4, 12, 10, 20, 14},
      {htLeftTop, -3, -2, 9, 8, 23, 12},     {htRightTop, 2, -3, 12, 7, 22, 13},
      {htLeftBottom, 0, 6, 12, 10, 20, 16},  {htBottom, 5, 4, 12, 10, 20, 14},
      {htRight, 5, 4, 12, 10, 25, 10},
  };
  TVisualLabelElement* element = Add(12, 10, 20, 10);
  element->SetSelected(true);
  for (const Case& c : cases) {
    TLabelElement* source = element->Source();
    // The geometry is put back before each case, so the expected values do not build on the drag
    // before.
    source->SetLeft(12);
    source->SetTop(10);
    source->SetWidth(20);
    source->SetHeight(10);
    const QPoint marker = FindHit(element, c.code);
    Drag(marker, marker + QPoint(qRound(c.dx * kPixelsPerMm), qRound(c.dy * kPixelsPerMm)));
    const quint32 id = element->Source()->ID();
    SCOPED_TRACE(c.code);
    // A pixel is 0.25 mm here, so a tolerance of 0.3 mm allows an error of about one pixel.
    EXPECT_NEAR(Stored(id, "left"), c.left, 0.3);
    EXPECT_NEAR(Stored(id, "top"), c.top, 0.3);
    EXPECT_NEAR(Stored(id, "width"), c.width, 0.3);
    EXPECT_NEAR(Stored(id, "height"), c.height, 0.3);
  }
}

// The expected values bracket the snapping range: 88 and 357 degrees are 2 and 3 degrees from a
// right angle and snap exactly, while 355 is 5 degrees away and is kept. Angles that do not snap
// get a tolerance, because the mouse target is rounded to whole pixels.
TEST_F(LabelDesignerTest, RotateDragSnapsNearTheRightAngles) {
  struct Case {
    double turn, stored, tolerance;
  };
  const Case cases[] = {{88, 90, 0}, {357, 0, 0}, {355, 355, 0.8}, {45, 45, 0.8}};
  TVisualLabelElement* element = Add(30, 20, 40, 20);
  for (const Case& c : cases) {
    // Each case turns from an upright element, so the angle dragged through is also the angle
    // expected. The handle and the centre are looked up after this reset.
    element->Source()->SetAngle(0);
    label->GetDesign()->ClearSelection();
    element->SetSelected(true);
    const QPoint start = FindHit(element, htRotate);
    const QPointF centre = surface->GetElementScreenRect(element).center();
    // Clockwise on the screen (y grows downward).
    const double a = c.turn * M_PI / 180;
    // The handle's offset from the centre is turned by the angle and added back. An offset of (0,
    // -60), straight up, turned by 90 degrees becomes (60, 0), to the right, which is clockwise on
    // the screen.
    const QPointF v = QPointF(start) - centre;
    const QPointF target(centre.x() + v.x() * std::cos(a) - v.y() * std::sin(a),
                         centre.y() + v.x() * std::sin(a) + v.y() * std::cos(a));
    Drag(start, target.toPoint());
    EXPECT_NEAR(Stored(element->Source()->ID(), "angle"), c.stored, c.tolerance) << c.turn;
  }
}

// Without Ctrl an arrow moves the element, with Ctrl it changes the size. The step is 0.1 mm, or 1
// mm with Shift. Ctrl+Up on a height of 1 mm would give 0.9, and the height stays at 1.
TEST_F(LabelDesignerTest, ArrowKeysMoveAndResizeBySteps) {
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers keys;
    float left, width, height;
  };
  const Case cases[] = {
      {Qt::Key_Right, Qt::ShiftModifier, 11, 20, 1},
      {Qt::Key_Left, Qt::NoModifier, 9.9f, 20, 1},
      {Qt::Key_Right, Qt::ControlModifier, 10, 20.1f, 1},
      {Qt::Key_Up, Qt::ControlModifier, 10, 20, 1},  // never below 1 mm
      {Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier, 10, 20, 2},
  };
  for (const Case& c : cases) {
    // Elements from earlier cases stay in the design, so the selection is cleared first: the key
    // then acts on the new element alone, and its ID picks its values from the file.
    label->GetDesign()->ClearSelection();
    TVisualLabelElement* element = Add(10, 10, 20, 1);
    element->SetSelected(true);
    QTest::keyClick(surface.get(), c.key, c.keys);
    const quint32 id = element->Source()->ID();
    EXPECT_NEAR(Stored(id, "left"), c.left, 1e-4) << c.key << " " << c.keys;
    EXPECT_NEAR(Stored(id, "width"), c.width, 1e-4) << c.key << " " << c.keys;
    EXPECT_NEAR(Stored(id, "height"), c.height, 1e-4) << c.key << " " << c.keys;
  }
}

// With snapping on, a key step is the grid size times the zoom: 10 to 20 at zoom 1, then 20 to 40
// at zoom 2. Two undos lead back through 20 to 10 and a third finds nothing, so changing the zoom
// has added no step. The test uses keys alone, because At() does not hold at these zooms.
TEST_F(LabelDesignerTest, KeysSnapToTheGridAtTheZoomAndUndoOneStepEach) {
  TVisualLabelElement* element = Add(10, 10, 20, 10);
  element->SetSelected(true);
  StartUndo();
  surface->SetSnapToGrid(true);
  surface->SetGridSize(10);
  label->GetDesign()->SetZoom(1);
  QTest::keyClick(surface.get(), Qt::Key_Right);
  EXPECT_EQ(Stored(element->Source()->ID(), "left"), 20);
  label->GetDesign()->SetZoom(2);
  QTest::keyClick(surface.get(), Qt::Key_Right);
  EXPECT_EQ(Stored(element->Source()->ID(), "left"), 40);
  ASSERT_TRUE(surface->Undo());
  EXPECT_EQ(Stored(element->Source()->ID(), "left"), 20);
  ASSERT_TRUE(surface->Undo());
  EXPECT_EQ(Stored(element->Source()->ID(), "left"), 10);
  EXPECT_FALSE(surface->Undo());
}

TEST_F(LabelDesignerTest, CopyAndPasteThroughTheSystemClipboard) {
  TVisualLabelElement* first = Add(5, 5, 10, 10);
  first->Source()->SetText(QStringLiteral("first"));
  Add(40, 20, 15, 8);
  QTest::keyClick(surface.get(), Qt::Key_A, Qt::ControlModifier);
  ASSERT_EQ(label->GetDesign()->SelectedElements().size(), 2u);
  QTest::keyClick(surface.get(), Qt::Key_C, Qt::ControlModifier);

  // With the last argument false the parser reports bad text as a discarded value instead of
  // throwing, so the next check can fail with a message.
  const auto copied =
      nlohmann::json::parse(QGuiApplication::clipboard()->text().toStdString(), nullptr, false);
  ASSERT_FALSE(copied.is_discarded()) << "label JSON on the clipboard";
  EXPECT_EQ(copied.at("designs").at(0).at("elements").size(), 2u);

  QTest::keyClick(surface.get(), Qt::Key_V, Qt::ControlModifier);
  TVisualDesign& design = *label->GetDesign();
  ASSERT_EQ(design.VisualElements->Count(), 4);
  // After pasting, the copies are the selection. The cut further down relies on this.
  ASSERT_EQ(design.SelectedElements().size(), 2u);
  for (int i = 0; i < 2; ++i) {
    // Pasted elements are appended, so items 0 and 1 are still the originals, and the selection
    // lists the copies in the same order. The copies get new IDs but lie exactly on their
    // originals, without an offset.
    const TLabelElement* original = design.VisualElements->Items(i)->Source();
    const TLabelElement* copy = design.SelectedElements()[static_cast<std::size_t>(i)]->Source();
    EXPECT_NE(copy->ID(), original->ID());
    EXPECT_EQ(Stored(copy->ID(), "left"), original->Left());
    EXPECT_EQ(Stored(copy->ID(), "top"), original->Top());
  }

  // Cut takes the copies away and leaves them on the clipboard.
  QTest::keyClick(surface.get(), Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(design.VisualElements->Count(), 2);
  // Text that is not a label must leave the design as it is: the paste adds nothing and raises no
  // error.
  QGuiApplication::clipboard()->setText(QStringLiteral("not a label"));
  QTest::keyClick(surface.get(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(design.VisualElements->Count(), 2);
}

TEST_F(LabelDesignerTest, TabWalksTheElementsAndDeleteAsksWhenConfirming) {
  TVisualLabelElement* a = Add(5, 5, 10, 10);
  Add(20, 5, 10, 10);
  TVisualLabelElement* c = Add(35, 5, 10, 10);
  QTest::keyClick(surface.get(), Qt::Key_Tab);
  EXPECT_TRUE(a->Selected()) << "nothing selected: the first";
  // The walk wraps round: stepping back from the first of three elements reaches the third, and
  // the selection moves instead of growing.
  QTest::keyClick(surface.get(), Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_TRUE(c->Selected()) << "backwards from the first: the last";
  EXPECT_FALSE(a->Selected());

  surface->SetConfirmDeletion(true);
  QString asked;
  bool answer = false;
  // The handler captures the answer by reference, so changing the variable later changes what the
  // next Delete is told. Answering no leaves the three elements in place.
  surface->OnConfirmDeletion = [&](const QString& question) {
    asked = question;
    return answer;
  };
  QTest::keyClick(surface.get(), Qt::Key_Delete);
  EXPECT_EQ(asked, QStringLiteral("Are you sure you want to delete selected elements?"));
  EXPECT_EQ(label->GetDesign()->VisualElements->Count(), 3);
  answer = true;
  QTest::keyClick(surface.get(), Qt::Key_Delete);
  EXPECT_EQ(label->GetDesign()->VisualElements->Count(), 2);
  // The wrapper and its data are in separate lists, so a deletion has to shorten both.
  EXPECT_EQ(label->GetDesign()->Source->Elements().Count(), 2);
}

// One notch of the wheel is 120 units. It takes the zoom from 1 to 1.2 and a notch back returns it
// to 1; at 100, the upper end, turning further changes nothing.
TEST_F(LabelDesignerTest, CtrlWheelZoomsWithinItsRange) {
  struct Case {
    double zoom;
    int delta;
    double expected;
  };
  const Case cases[] = {{1, 120, 1.2}, {1.2, -120, 1}, {100, 120, 100}};
  for (const Case& c : cases) {
    label->GetDesign()->SetZoom(c.zoom);
    // The notch goes in as the angle delta, with an empty pixel delta. sendEvent handles the event
    // before it returns, so it can live on the stack.
    QWheelEvent wheel(QPointF(50, 50), surface->mapToGlobal(QPointF(50, 50)), QPoint(),
                      QPoint(0, c.delta), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(surface.get(), &wheel);
    EXPECT_NEAR(label->GetDesign()->Zoom(), c.expected, 1e-9) << c.zoom << " " << c.delta;
  }
}

// A plain click selects, Shift adds to the selection and Ctrl takes a selected element out of it
// again.
TEST_F(LabelDesignerTest, ClicksSelectAndTheRubberBandSelectsWhatItTouches) {
  TVisualLabelElement* a = Add(5, 5, 10, 10);
  TVisualLabelElement* b = Add(40, 5, 10, 10);
  QTest::mouseClick(surface.get(), Qt::LeftButton, {}, At(10, 10));
  EXPECT_TRUE(a->Selected());
  QTest::mouseClick(surface.get(), Qt::LeftButton, Qt::ShiftModifier, At(45, 10));
  EXPECT_TRUE(a->Selected() && b->Selected());
  QTest::mouseClick(surface.get(), Qt::LeftButton, Qt::ControlModifier, At(45, 10));
  EXPECT_FALSE(b->Selected());
  // A band over empty space clears; a band touching b selects it.
  Drag(At(60, 30), At(61, 31));
  EXPECT_TRUE(label->GetDesign()->SelectedElements().empty());
  // The band is drawn up and to the left, so its end lies before its start in both directions. It
  // overlaps b just in the corner from (48, 12) to (50, 15), which shows that touching is enough
  // and enclosing is not needed.
  Drag(At(60, 30), At(48, 12));
  EXPECT_FALSE(a->Selected());
  EXPECT_TRUE(b->Selected());
}

// A lock stops moving but not selecting. The drag leaves the element selected, so the arrow key
// does reach it and is refused because of the lock.
TEST_F(LabelDesignerTest, LockedElementsDoNotMove) {
  TVisualLabelElement* element = Add(12, 10, 20, 10);
  element->Source()->SetLocked(true);
  Drag(At(22, 15), At(30, 15));
  EXPECT_TRUE(element->Selected());
  EXPECT_EQ(Stored(element->Source()->ID(), "left"), 12);
  QTest::keyClick(surface.get(), Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(Stored(element->Source()->ID(), "left"), 12);
}

// The click at 20 mm leaves 30 of the label's 50 mm below it. The new element's 50 x 50 is cut to
// 50 x 30 and then made square again by the smaller side, giving 30 x 30.
TEST_F(LabelDesignerTest, InsertModePlacesTheNewElementInsideTheLabel) {
  surface->SetCommandMode(cmInsert);
  QTest::mouseClick(surface.get(), Qt::LeftButton, {}, At(0, 20));
  ASSERT_EQ(label->GetDesign()->VisualElements->Count(), 1);
  const TLabelElement* square = label->GetDesign()->VisualElements->First()->Source();
  EXPECT_NEAR(square->Top(), 20, 0.05);
  EXPECT_NEAR(square->Width(), 30, 0.05) << "50 × 50 cut to 50 × 30, refitted to 1:1";
  EXPECT_NEAR(square->Height(), 30, 0.05);
  EXPECT_EQ(surface->CommandMode(), cmEdit);

  // Placing an element puts the surface back into edit mode, so insert mode has to be set again
  // for the second one.
  surface->SetCommandMode(cmInsert);
  surface->InsertElementParams->ElementType = eltLine;
  // The click is 30 mm beyond the right edge. The start is pulled back to 95, and from there just
  // 5 mm remain up to the edge at 100.
  QTest::mouseClick(surface.get(), Qt::LeftButton, {}, At(130, 10));
  const TLabelElement* line = label->GetDesign()->VisualElements->Last()->Source();
  EXPECT_NEAR(line->Left(), 95, 0.05) << "5 mm inside the right edge";
  EXPECT_NEAR(line->Width(), 5, 0.05) << "cut at the right edge";
}

TEST_F(LabelDesignerTest, QuickEditorAppliesOnCtrlEnterAndEscapeKeepsTheText) {
  TVisualLabelElement* element = Add(10, 10, 40, 10);
  element->Source()->SetText(QStringLiteral("old"));
  element->SetSelected(true);
  QTest::keyClick(surface.get(), Qt::Key_Return);
  ASSERT_TRUE(surface->QuickTextEditMemo()->isVisible());
  // Keys go to the memo, not to the surface. Escape must close it and drop what was typed.
  QTest::keyClicks(surface->QuickTextEditMemo(), QStringLiteral("new"));
  QTest::keyClick(surface->QuickTextEditMemo(), Qt::Key_Escape);
  EXPECT_FALSE(surface->QuickTextEditMemo()->isVisible());
  EXPECT_EQ(element->Source()->Text(), QStringLiteral("old"));

  QTest::keyClick(surface.get(), Qt::Key_Return);
  QTest::keyClicks(surface->QuickTextEditMemo(), QStringLiteral("new"));
  QTest::keyClick(surface->QuickTextEditMemo(), Qt::Key_Return, Qt::ControlModifier);
  // The text is exactly the typed word, so typing replaces the old text instead of being added to
  // it.
  EXPECT_EQ(element->Source()->Text(), QStringLiteral("new"));

  // A formula is not edited in place.
  element->Source()->SetText(SetContentTypeMarker(QStringLiteral("1+1"), ctFormula, false));
  TVisualLabelElement* opened = nullptr;
  // For a formula EditElement hands the element to this handler and leaves the memo closed.
  surface->OnEditIconClick = [&](QWidget*, TVisualLabelElement* e) { opened = e; };
  surface->EditElement(element);
  EXPECT_EQ(opened, element);
  EXPECT_FALSE(surface->QuickTextEditMemo()->isVisible());
}

TEST_F(LabelDesignerTest, FitZoomCentresTheLabelWithItsMargin) {
  // A negative zoom means fit to the view. In a view 320 pixels high the label would be 290 high
  // and, being twice as wide, 580 wide, which still fits in 700.
  label->GetDesign()->SetZoom(-1);
  const QRectF view = surface->GetViewRect();
  const QRectF r = surface->GetLabelScreenRect();
  // 100 × 50 mm in a wide view: the height fills it less 15 pixels on each side.
  EXPECT_NEAR(r.height(), view.height() - 30, 0.01);
  EXPECT_NEAR(r.width(), 2 * r.height(), 0.01);
  EXPECT_NEAR(r.center().x(), view.center().x(), 0.01);
  EXPECT_NEAR(r.center().y(), view.center().y(), 0.01);
}

TEST_F(LabelDesignerTest, SelectionMarkersInTheMarkerColour) {
  TVisualLabelElement* element = Add(20, 15, 30, 20);
  element->SetSelected(true);
  const QImage picture = Picture();
  const QRectF rect = surface->GetElementScreenRect(element);
  const double s = surface->MarkerSize();
  // The left edge's marker: a disc centred a quarter marker below-right of its point.
  const QPointF point(rect.left() - 0.4 * s, (rect.top() - 0.4 * s + rect.bottom()) / 2);
  const QPointF centre = point + QPointF(s / 4, s / 4);
  // A little over half a marker from the centre the sample falls on the disc's rim, while the
  // centre shows its lighter filling. The wide tolerance allows for antialiasing.
  EXPECT_TRUE(Near(picture.pixelColor((centre - QPointF(0.53 * s, 0)).toPoint()), kMarker, 40));
  EXPECT_TRUE(Near(picture.pixelColor(centre.toPoint()), QColor(0x87, 0xCE, 0xFA), 40));
  // The edit icon's disc above the element.
  unsigned hit = 0;
  const QPoint edit = FindHit(element, htEdit);
  // The comma makes the call run first and fill in the hit code, which is then compared. The inner
  // brackets keep the comma from splitting the macro's arguments.
  EXPECT_EQ((surface->GetElementAt(edit.x(), edit.y(), &hit), hit), htEdit);
}

// A 10 mm grid on 100 x 50 mm gives 10 and 5 lines. A 1 mm grid would need 100 and 50, so both
// directions stop at 30. Size 0 draws no lines even with the grid shown.
TEST_F(LabelDesignerTest, GridDrawsAtMostThirtyLinesEachWay) {
  struct Case {
    float gridMm;
    int vertical, horizontal;
  };
  const Case cases[] = {{10, 10, 5}, {1, 30, 30}, {0, 0, 0}};
  surface->SetShowGrid(true);
  surface->SetGridColor(0x808080);
  const QRect r = surface->GetLabelScreenRect().toRect();
  // Walks along one row or column and counts the entries into grey, so a line two pixels wide
  // still counts once.
  const auto runs = [](const QImage& image, QPoint from, QPoint step, int count) {
    int found = 0;
    bool inside = false;
    for (int i = 0; i < count; ++i, from += step) {
      const bool grey = Near(image.pixelColor(from), QColor(0x80, 0x80, 0x80), 12);
      if (grey && !inside) ++found;
      inside = grey;
    }
    return found;
  };
  for (const Case& c : cases) {
    surface->SetGridSize(c.gridMm);
    const QImage picture = Picture();
    // The walk runs 2 pixels inside the label's edge. On a row covered by a horizontal line
    // everything would be grey and count as a single run.
    EXPECT_EQ(runs(picture, QPoint(r.left(), r.top() + 2), QPoint(1, 0), r.width()), c.vertical)
        << c.gridMm;
    EXPECT_EQ(runs(picture, QPoint(r.left() + 2, r.top()), QPoint(0, 1), r.height()), c.horizontal)
        << c.gridMm;
  }
}

TEST_F(LabelDesignerTest, ElementsOffTheLabelGetAPurpleDashedFrameAndTheirName) {
  // From -30 with a width of 25 the element ends at -5, wholly left of the label.
  TVisualLabelElement* outside = Add(-30, 10, 25, 12);
  outside->Source()->SetName(QStringLiteral("Outside"));
  TVisualLabelElement* inside = Add(10, 10, 25, 12);
  const QImage picture = Picture();
  // The limits are loose on purpose: much red and blue with little green also catches antialiased
  // dashes and letters.
  const auto purple = [&](int x, int y) {
    const QColor c = picture.pixelColor(x, y);
    return c.red() > 90 && c.blue() > 90 && c.green() < 90;
  };
  // Counts separate purple stretches along the top edge. Three rows are searched because rounding
  // may put the line a pixel higher or lower, and the corners are left out so that the side lines
  // do not count. An unbroken line would give 1, so 4 or more means dashes.
  const auto edgeRuns = [&](const QRect& rect) {
    int found = 0;
    bool inRun = false;
    for (int x = rect.left() + 2; x < rect.right() - 2; ++x) {
      bool hit = false;
      for (int y = rect.top() - 1; y <= rect.top() + 1; ++y) hit = hit || purple(x, y);
      if (hit && !inRun) ++found;
      inRun = hit;
    }
    return found;
  };
  const QRect out = surface->GetElementScreenRect(outside).toRect();
  EXPECT_GE(edgeRuns(out), 4) << "dashed: several purple runs along the top edge";
  EXPECT_EQ(edgeRuns(surface->GetElementScreenRect(inside).toRect()), 0);
  int textPixels = 0;
  // The band starts 4 pixels inside the frame, so the purple counted here comes from the name and
  // not from the dashes.
  for (int y = out.top() + 4; y < out.top() + 20; ++y)
    for (int x = out.left() + 4; x < out.right() - 4; ++x) textPixels += purple(x, y) ? 1 : 0;
  EXPECT_GT(textPixels, 10) << "@name written inside";
}

// The dragged element is second of three, so the picture during the drag must keep it above the
// first and below the third. Press, move and release are sent separately to look at the surface
// while the button is still down.
TEST_F(LabelDesignerTest, DragRedrawsTheMovedElementBetweenTheOthers) {
  const QColor grey(0xC0, 0xC0, 0xC0), red(0xFF, 0, 0), blue(0, 0, 0xFF);
  Add(10, 10, 20, 10);
  TVisualLabelElement* dragged = Add(40, 10, 10, 10);
  // Element colours hold red in the lowest byte: 0x0000FF is red and 0xFF0000, used for the next
  // element, is blue.
  dragged->Source()->SetBrushColor1(0x0000FF);
  Add(66, 5, 20, 20)->Source()->SetBrushColor1(0xFF0000);
  const auto colourAt = [this](const QImage& picture, double xMm, double yMm) {
    return picture.pixelColor(At(xMm, yMm));
  };
  QTest::mousePress(surface.get(), Qt::LeftButton, {}, At(45, 15));
  // The 20 mm move puts the red element from 60 to 70 mm, while the blue one starts at 66. So 62
  // shows red alone and 68 lies in the overlap, where blue has to win.
  QTest::mouseMove(surface.get(), At(65, 15));
  QImage picture = Picture();
  EXPECT_TRUE(Near(colourAt(picture, 45, 12), Qt::white, 8)) << "left its old place";
  EXPECT_TRUE(Near(colourAt(picture, 62, 12), red, 8)) << "drawn at the mouse";
  EXPECT_TRUE(Near(colourAt(picture, 68, 12), blue, 8)) << "the later element stays on top";
  EXPECT_TRUE(Near(colourAt(picture, 20, 12), grey, 8)) << "the earlier element stays";

  QTest::mouseMove(surface.get(), At(45, 35));
  picture = Picture();
  EXPECT_TRUE(Near(colourAt(picture, 43, 33), red, 8));
  // The first stop of the drag must be wiped when the element moves on; otherwise a red trace
  // would stay here.
  EXPECT_TRUE(Near(colourAt(picture, 62, 12), Qt::white, 8));
  QTest::mouseRelease(surface.get(), Qt::LeftButton, {}, At(45, 35));
  EXPECT_NEAR(Stored(dragged->Source()->ID(), "left"), 40, 0.01);
  EXPECT_NEAR(Stored(dragged->Source()->ID(), "top"), 30, 0.01);
  EXPECT_TRUE(Near(colourAt(Picture(), 43, 33), red, 8)) << "drawn by the label after the drag";
}

// When the window's handler accepts, its drop handler is called once and the design keeps one
// element. When it declines, or there is no handler, the designer takes the drop itself and adds
// an element, which makes two.
TEST_F(LabelDesignerTest, DragAndDropGoesToTheWindowWhenItAccepts) {
  struct Case {
    bool handlerSet;
    bool accepts;
    int windowDrops;
    int elementsAfter;
  };
  const Case cases[] = {{true, true, 1, 1}, {true, false, 0, 2}, {false, false, 0, 2}};
  for (const Case& c : cases) {
    // The design is emptied before each round, so the expected counts start from the one target
    // element.
    surface->SelectAll();
    label->GetDesign()->DeleteSelection();
    TVisualLabelElement* target = Add(20, 10, 20, 10);
    int drops = 0;
    QPointF overMm, dropMm;
    TVisualLabelElement* overElement = nullptr;
    TVisualLabelElement* dropElement = nullptr;
    // The handlers capture variables of a single round by reference, so those of the round before
    // are removed before new ones are set.
    surface->OnDragOver = nullptr;
    surface->OnDragDrop = nullptr;
    if (c.handlerSet) {
      surface->OnDragOver = [&](QDragMoveEvent*, const QPointF& mm, TVisualLabelElement* e) {
        overMm = mm;
        overElement = e;
        return c.accepts;
      };
      surface->OnDragDrop = [&](QDropEvent*, const QPointF& mm, TVisualLabelElement* e) {
        ++drops;
        dropMm = mm;
        dropElement = e;
      };
    }
    // The drag events keep only a pointer to this data, so it must outlive both of them.
    QMimeData mime;
    mime.setText(QStringLiteral("[Field]"));
    const QPoint at = At(25, 12);
    QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    EXPECT_FALSE(surface->IsInactive());
    // Straight to the widget: the application routes drag events only during a real drag.
    static_cast<QObject*>(surface.get())->event(&move);
    // The move is accepted in every case, also when the window declines, because the designer can
    // then take the drop.
    EXPECT_TRUE(move.isAccepted()) << c.handlerSet << c.accepts;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // event() is protected in QWidget but public in QObject. Calling through the base class is
    // allowed and still reaches the widget's own override.
    static_cast<QObject*>(surface.get())->event(&drop);
    EXPECT_EQ(drops, c.windowDrops) << c.handlerSet << c.accepts;
    EXPECT_EQ(label->GetDesign()->VisualElements->Count(), c.elementsAfter);
    if (c.handlerSet) {
      EXPECT_EQ(overElement, target);
      EXPECT_NEAR(overMm.x(), 25, 0.3);
      EXPECT_NEAR(overMm.y(), 12, 0.3);
    }
    if (c.windowDrops > 0) {
      EXPECT_EQ(dropElement, target);
      EXPECT_NEAR(dropMm.x(), 25, 0.3);
    }
  }
}

TEST_F(LabelDesignerTest, FormControlsAreDrawnOverTheLabel) {
  Add(0, 0, 100, 50);  // grey ground, so that the controls' own white shows
  struct Control {
    TFormControlType type;
    QRectF mm;
    const char* text;
  };
  const Control controls[] = {{fctInputField, {5, 5, 40, 8}, "Input"},
                              {fctDropdown, {5, 17, 40, 8}, "Choice"},
                              {fctButton, {5, 30, 30, 10}, "OK"},
                              {fctCheckbox, {55, 5, 35, 7}, "Tick"},
                              {fctList, {55, 17, 35, 25}, "one\ntwo\nthree"}};
  std::vector<TVisualLabelElement*> elements;
  for (const Control& c : controls) {
    TVisualLabelElement* e =
        Add(static_cast<float>(c.mm.left()), static_cast<float>(c.mm.top()),
            static_cast<float>(c.mm.width()), static_cast<float>(c.mm.height()), eltFormControl);
    e->Source()->SetFormControlType(c.type);
    e->Source()->SetText(QString::fromUtf8(c.text));
    e->Source()->SetFontColor1(0x0000FF);
    elements.push_back(e);
  }
  const QImage picture = Picture();
  // Counts reddish pixels instead of pure red ones, since the edges of antialiased letters are
  // mixed with the ground.
  const auto redPixels = [&](const QRect& r) {
    int count = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) {
        const QColor c = picture.pixelColor(x, y);
        count += c.red() > 150 && c.green() < 110 && c.blue() < 110 ? 1 : 0;
      }
    return count;
  };
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const QRect r = surface->GetElementScreenRect(elements[i]).toRect();
    EXPECT_GT(redPixels(r), 10) << "text in the font colour, control " << i;
    // The sample lies a third of the width right of the middle, past the short texts, and must no
    // longer show the grey beneath. The check box is left out of this check.
    if (controls[i].type != fctCheckbox) {
      EXPECT_FALSE(Near(picture.pixelColor(r.center() + QPoint(r.width() / 3, 0)),
                        QColor(0xC0, 0xC0, 0xC0), 4))
          << "the control covers the ground, control " << i;
    }
  }
  // The edit's and the list's field and the button's face.
  EXPECT_TRUE(Near(picture.pixelColor(At(42, 9)), Qt::white, 30));
  EXPECT_TRUE(Near(picture.pixelColor(At(88, 40)), Qt::white, 30));
  EXPECT_TRUE(
      Near(picture.pixelColor(At(7, 32)), QApplication::palette().color(QPalette::Light), 8));
  // The list shows each line: red in the band of its second row too.
  const QRect list = surface->GetElementScreenRect(elements[4]).toRect();
  const int rowHeight = QFontMetrics(QApplication::font()).height();
  // The band starts one row height plus 2 pixels below the list's top, so red here comes from the
  // second line and shows that the text was split at its line breaks.
  EXPECT_GT(redPixels(QRect(list.left(), list.top() + rowHeight + 2, list.width(), rowHeight)), 5);
  test::SaveScreenshot(*surface, QStringLiteral("editors-form-controls"));
}

TEST_F(LabelDesignerTest, InsertModeAndTheRotateIconUseOurCursors) {
  TVisualLabelElement* element = Add(30, 15, 30, 20);
  element->SetSelected(true);
  const QPoint rotate = FindHit(element, htRotate);
  // Asking for the element at a point also sets the surface's cursor for what was hit there. The
  // check of the cursor's shape depends on this call.
  surface->GetElementAt(rotate.x(), rotate.y());
  EXPECT_EQ(surface->GetCursorForHitCode(htRotate, element), crRotate);
  EXPECT_EQ(surface->cursor().shape(), Qt::BitmapCursor);
  surface->SetCommandMode(cmInsert);
  EXPECT_EQ(surface->GetCursorForHitCode(htBody, element), crCrossHair1);
  EXPECT_EQ(surface->cursor().shape(), Qt::BitmapCursor);
  surface->SetCommandMode(cmEdit);
  EXPECT_EQ(surface->cursor().shape(), Qt::ArrowCursor);

  std::vector<QImage> pictures;
  // The cursor numbers from crHandGrab to crRotate are consecutive, and each must have a picture
  // of its own. Every picture is compared with those before it, so each pair is covered.
  for (int number = crHandGrab; number <= crRotate; ++number) {
    QPoint spot;
    const QImage picture = ScreenCursorPicture(number, &spot).toImage();
    ASSERT_EQ(picture.size(), QSize(32, 32)) << number;
    EXPECT_TRUE(QRect(0, 0, 32, 32).contains(spot)) << number;
    // The hot spot may fall beside a thin stroke, so its lower right neighbour counts as well.
    EXPECT_GT(picture.pixelColor(spot).alpha() + picture.pixelColor(spot + QPoint(1, 1)).alpha(), 0)
        << "something drawn at the hot spot " << number;
    for (const QImage& other : pictures) EXPECT_NE(picture, other) << number;
    pictures.push_back(picture);
  }
  // A number without a picture gives a null pixmap, and the standard Qt shapes pass through
  // unchanged.
  EXPECT_TRUE(ScreenCursorPicture(60).isNull());
  EXPECT_EQ(ScreenCursor(Qt::SizeAllCursor).shape(), Qt::SizeAllCursor);
}

TEST_F(LabelDesignerTest, RemoteSessionsPaintThroughTheBufferAlike) {
  Add(20, 15, 30, 20)->SetSelected(true);
  const QImage direct = Picture();
  // The variable belongs to the whole process, so its value is kept and put back for the tests
  // that follow.
  const QByteArray saved = qgetenv("XRDP_SESSION");
  qputenv("XRDP_SESSION", "1");
  EXPECT_TRUE(IsRemoteDisplay());
  // A designer picks its paint mode when it is constructed, so each check builds a new one after
  // the environment has changed.
  EXPECT_EQ(TLabelDesigner().PaintMode(), pmBuffer);
  qunsetenv("XRDP_SESSION");
  EXPECT_FALSE(IsRemoteDisplay()) << "offscreen is no remote display";
  EXPECT_EQ(TLabelDesigner().PaintMode(), pmNormal);
  if (!saved.isEmpty()) qputenv("XRDP_SESSION", saved);
  surface->SetPaintMode(pmBuffer);
  // The image is converted to the same format first, because images in different formats can
  // compare as unequal even when they look alike.
  EXPECT_EQ(Picture().convertToFormat(direct.format()), direct);
}

TEST_F(LabelDesignerTest, PastedPictureBecomesAnImageElementInOneUndoStep) {
  Add(5, 5, 10, 10);
  StartUndo();
  QImage image(40, 20, QImage::Format_RGB32);
  image.fill(QColor(0, 0xA0, 0));
  QGuiApplication::clipboard()->setImage(image);
  surface->PasteFromClipboard();
  TVisualDesign& design = *label->GetDesign();
  ASSERT_EQ(design.VisualElements->Count(), 2);
  TVisualLabelElement* pasted = design.VisualElements->Items(1);
  EXPECT_TRUE(pasted->Selected());
  const auto file = nlohmann::json::parse(label->ToJSON().toStdString());
  // The pasted element is second in the file, after the one added by hand, and its picture is
  // stored inside the label as base64 text and not as a path.
  const auto& stored = file.at("designs").at(0).at("elements").at(1);
  ASSERT_TRUE(stored.contains("backgroundImage"));
  EXPECT_FALSE(stored.at("backgroundImage").value("staticBinaryBase64", "").empty());
  const QRectF rect = surface->GetElementScreenRect(pasted);
  EXPECT_TRUE(Near(Picture().pixelColor(rect.center().toPoint()), QColor(0, 0xA0, 0), 12))
      << "the picture drawn in the element";
  // The count is read after the picture was painted, so a step added by drawing would show. The
  // two entries are the starting state and the paste, and one undo leaves the first element alone.
  EXPECT_EQ(undo.Count(), 2) << "drawing the new element adds no step";
  EXPECT_TRUE(surface->Undo());
  EXPECT_EQ(nlohmann::json::parse(label->ToJSON().toStdString())
                .at("designs")
                .at(0)
                .at("elements")
                .size(),
            1u);
}

// Nothing is compared here. The test puts an element off the label, text without a filling, a
// selected ellipse and the grid into one picture and saves it for looking at.
TEST_F(LabelDesignerTest, Screenshot) {
  Add(-30, 10, 25, 12)->Source()->SetName(QStringLiteral("Outside"));
  TVisualLabelElement* text = Add(10, 8, 40, 12);
  text->Source()->SetText(QStringLiteral("Kestrelpad"));
  text->Source()->SetBrushType(ebtClear);
  Add(60, 20, 25, 15, eltEllipse)->SetSelected(true);
  surface->SetShowGrid(true);
  surface->SetGridSize(10);
  surface->repaint();
  test::SaveScreenshot(*surface, QStringLiteral("editors-design-surface"));
}

}  // namespace
}  // namespace kp
