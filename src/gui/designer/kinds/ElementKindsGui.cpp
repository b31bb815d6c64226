/*
 * Builds one constant table with a row for each element kind (insert commands, list picture,
 * property pages, completion step) and answers lookups from it. MakeRows runs on the first call of
 * ElementKindsGui; afterwards the rows never change, so the command pointers handed out stay
 * valid. A row's position must equal the ordinal of its kind, because ElementKindGuiOf uses the
 * type as an index. Property pages have a second fixed table that maps page ids to factories, and
 * a factory registered at run time takes precedence over its entry there.
 */
#include "gui/designer/kinds/ElementKindsGui.h"

#include "barcode/AllBarcodes.h"
#include "barcode/BarcodeTypes.h"
#include "foundation/ContentType.h"
#include "foundation/Fonts.h"
#include "gui/designer/commands/CommandIcons.h"
#include "gui/designer/propertydialog/DataSourcePage.h"
#include "gui/designer/propertydialog/DetailsPage.h"
#include "gui/designer/propertydialog/SizeAndPositionPage.h"
#include "gui/designer/propertydialog/VisibilityPage.h"
#include "gui/designer/propertypages/BackgroundPage.h"
#include "gui/designer/propertypages/BarcodePage.h"
#include "gui/designer/propertypages/BorderPage.h"
#include "gui/designer/propertypages/CounterSettingsPage.h"
#include "gui/designer/propertypages/ElementRecordDetailsPage.h"
#include "gui/designer/propertypages/FormControlPage.h"
#include "gui/designer/propertypages/ImagePage.h"
#include "gui/designer/propertypages/ShapePage.h"
#include "gui/designer/propertypages/TextFormattingPage.h"
#include "gui/designer/propertypages/TextStylePage.h"
#include "template/LabelElement.h"
#include "template/LabelImage.h"

#include <QHash>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kp {

namespace {

namespace P = PropertyPageIds;

QKeySequence Ctrl(int key) { return QKeySequence(Qt::CTRL | key); }

// Pictures of the commands.

void PaintText(QPainter& p) { IconText(p, QStringLiteral("T"), 32); }
// The pictures are laid out around (20, 20): this rectangle runs from 5 to 35 across and from 9 to
// 31 down. A function that sets no pen or brush draws with the ones the painter arrives with.
void PaintRectangle(QPainter& p) { p.drawRect(QRectF(5, 9, 30, 22)); }
void PaintLine(QPainter& p) { p.drawLine(QPointF(6, 32), QPointF(34, 8)); }
void PaintRoundRectangle(QPainter& p) { p.drawRoundedRect(QRectF(5, 9, 30, 22), 7, 7); }
void PaintEllipse(QPainter& p) { p.drawEllipse(QRectF(5, 8, 30, 24)); }
void PaintTriangle(QPainter& p) { p.drawPolygon(RegularIconPolygon(3, 17, -90)); }
void PaintRhombus(QPainter& p) { p.drawPolygon(RegularIconPolygon(4, 16, -90)); }
void PaintPentagon(QPainter& p) { p.drawPolygon(RegularIconPolygon(5, 16, -90)); }
void PaintHexagon(QPainter& p) { p.drawPolygon(RegularIconPolygon(6, 16, 0)); }

void PaintArc(QPainter& p) {
  p.setBrush(Qt::NoBrush);
  // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock, so this
  // is the upper half of the circle and fills only y 8 to 22.
  p.drawArc(QRectF(6, 8, 28, 28), 0, 180 * 16);
}

// Starts at twelve o'clock and sweeps 270 degrees counter-clockwise, which leaves the upper right
// quarter open.
void PaintPie(QPainter& p) { p.drawPie(QRectF(6, 6, 28, 28), 90 * 16, 270 * 16); }

void PaintStar(QPainter& p) {
  QPolygonF polygon;
  // Ten points, 36 degrees apart, alternate between the outer radius 16 and the inner radius 7.
  // With y pointing down, -90 degrees is the top: point 0 is (20, 5) and point 1 about (24.1,
  // 15.3).
  for (int i = 0; i < 10; ++i) {
    const double radius = i % 2 ? 7 : 16;
    const double angle = (-90 + 36.0 * i) * M_PI / 180.0;
    polygon << QPointF(20 + radius * std::cos(angle), 21 + radius * std::sin(angle));
  }
  p.drawPolygon(polygon);
}

void PaintLinearBarcode(QPainter& p) {
  p.setPen(Qt::NoPen);
  p.setBrush(kCommandIconInk);
  const int widths[] = {2, 1, 3, 1, 2, 3, 1, 2, 1, 3, 2};
  double x = 6;
  // Even entries are bars and odd ones gaps, and each step adds 0.6 more. The first bar is 2.6
  // wide at x 6, the gap starts at 9.2 and the second bar at 11.1; the last step ends at 39.3. The
  // loop count has to follow the length of the array.
  for (int i = 0; i < 11; ++i) {
    if (i % 2 == 0) p.drawRect(QRectF(x, 8, widths[i] * 1.3, 24));
    x += widths[i] * 1.3 + 0.6;
  }
}

void PaintTwoDBarcode(QPainter& p) {
  p.setBrush(Qt::NoBrush);
  // Three corner squares of 10 with a solid block of 4 inside; the offset of 3 centres it, as (10
  // - 4) / 2. The fourth corner gets loose blocks instead.
  for (const QPointF& at : {QPointF(6, 6), QPointF(24, 6), QPointF(6, 24)}) {
    p.drawRect(QRectF(at, QSizeF(10, 10)));
    p.fillRect(QRectF(at + QPointF(3, 3), QSizeF(4, 4)), kCommandIconInk);
  }
  p.fillRect(QRectF(24, 24, 4, 4), kCommandIconInk);
  p.fillRect(QRectF(30, 30, 4, 4), kCommandIconInk);
  p.fillRect(QRectF(30, 24, 4, 2), kCommandIconInk);
}

void PaintPicture(QPainter& p) {
  // The white frame is drawn first because the hill and the sun are painted over it.
  p.setBrush(Qt::white);
  p.drawRect(QRectF(5, 8, 30, 24));
  p.setBrush(kCommandIconInk);
  p.drawPolygon(QPolygonF({{8, 29}, {17, 17}, {23, 24}, {27, 20}, {32, 29}}));
  p.drawEllipse(QRectF(25, 11, 5, 5));
}

void PaintIcon(QPainter& p) {
  p.setBrush(kCommandIconInk);
  p.drawEllipse(QRectF(6, 6, 28, 28));
  // The white pen is set only after the disc is drawn. The arc runs from 200 to 340 degrees,
  // through the bottom, and so forms a smiling mouth.
  p.setPen(QPen(Qt::white, 3));
  p.drawArc(QRectF(12, 12, 16, 14), 200 * 16, 140 * 16);
}

void PaintCurrencySymbol(QPainter& p) { IconText(p, QStringLiteral("$"), 30); }
void PaintCounter(QPainter& p) { IconText(p, QStringLiteral("123"), 17); }

void PaintInputField(QPainter& p) {
  p.setBrush(Qt::white);
  p.drawRect(QRectF(4, 12, 32, 16));
  p.drawLine(QPointF(9, 16), QPointF(9, 24));
}

void PaintDropdown(QPainter& p) {
  p.setBrush(Qt::white);
  p.drawRect(QRectF(4, 12, 32, 16));
  p.setBrush(kCommandIconInk);
  p.drawPolygon(QPolygonF({{24, 17}, {32, 17}, {28, 23}}));
}

void PaintCheckbox(QPainter& p) {
  p.setBrush(Qt::white);
  p.drawRect(QRectF(8, 8, 24, 24));
  p.drawPolyline(QPolygonF({{12, 20}, {18, 26}, {28, 13}}));
}

void PaintList(QPainter& p) {
  p.setBrush(Qt::white);
  p.drawRect(QRectF(6, 5, 28, 30));
  for (int y : {12, 20, 28}) p.drawLine(QPointF(10, y), QPointF(30, y));
}

void PaintButton(QPainter& p) {
  p.setBrush(kCommandIconFill);
  p.drawRoundedRect(QRectF(4, 11, 32, 18), 4, 4);
  IconText(p, QStringLiteral("OK"), 11);
}

TInsertCommand Command(const char* name, const char* caption, int place, void (*paint)(QPainter&),
                       const char* listMark) {
  // Kind is not set here; MakeRows stamps it on the commands at the end. Fields not named here
  // keep the defaults of TInsertCommand unless one of the helpers below changes them.
  TInsertCommand command;
  command.Name = name;
  command.Caption = caption;
  command.Place = place;
  command.Paint = paint;
  command.ListMark = listMark;
  return command;
}

TInsertCommand Shape(const char* name, const char* caption, int place, void (*paint)(QPainter&),
                     const char* listMark, QKeySequence shortcut = {},
                     TPolygonType polygon = posRect) {
  // A shape without a polygon type of its own, such as the line or the ellipse, carries posRect.
  // TInsertCommand::Matches compares that value too, so insert parameters for these kinds must
  // hold it.
  TInsertCommand command = Command(name, caption, place, paint, listMark);
  command.Shortcut = shortcut;
  command.Polygon = polygon;
  command.Menu = cmnShapes;
  return command;
}

// A command that asks before the element is made, with its sub style and height.
TInsertCommand Asking(TInsertCommand command, TElementSubStyle style, float yFactor,
                      QKeySequence shortcut = {}) {
  // The command comes in by value, so the copy is completed and returned. The sub style is what
  // tells commands of one kind apart, such as the barcode and the 2D barcode.
  command.Style = style;
  command.YFactor = yFactor;
  command.AsksFirst = true;
  command.Shortcut = shortcut;
  return command;
}

TInsertCommand FormControl(const char* name, const char* caption, int place,
                           void (*paint)(QPainter&), const char* listMark, TFormControlType control,
                           float yFactor) {
  // These commands share one element kind and differ for Matches in the control type.
  TInsertCommand command = Command(name, caption, place, paint, listMark);
  command.Control = control;
  command.YFactor = yFactor;
  command.Menu = cmnFormControls;
  return command;
}

// The pictures of the element list.

// A picture, an icon-font text or a text shows before the shape.
QString ContentPicture(const TLabelElement& e) {
  if (e.BackgroundImage_StaticBinary().HasImage() || !e.BackgroundImage_StaticSVG().isEmpty() ||
      e.BackgroundImage_LoadDynamicImage())
    return QStringLiteral("ObjectsPicture");
  // The marker is stripped first, so a text that consists of a marker alone does not count as
  // content. An empty result tells the callers to show the shape.
  if (!StripContentTypeMarker(e.Text()).isEmpty())
    return e.FontName().compare(QStringLiteral("FontAwesome"), Qt::CaseInsensitive) == 0
               ? QStringLiteral("ObjectsIcon")
               : QStringLiteral("ObjectsText");
  return {};
}

QString PolygonPicture(const TLabelElement& e) {
  // Content wins over the outline: a hexagon that holds text is pictured as ObjectsText, and only
  // an empty one as ObjectsHexagon.
  const QString content = ContentPicture(e);
  if (!content.isEmpty()) return content;
  switch (e.PolygonType()) {
    case posTri:
      return QStringLiteral("ObjectsTriangle");
    case posRhomb:
      return QStringLiteral("ObjectsRhomboid");
    case posPent:
      return QStringLiteral("ObjectsPentagon");
    case posHex:
      return QStringLiteral("ObjectsHexagon");
    case posStar:
      return QStringLiteral("ObjectsStar");
    default:
      return QStringLiteral("ObjectsRectangle");
  }
}

template <const char* name>
QString ShapePicture(const TLabelElement& e) {
  // The name is a template argument because a row stores its picture as a plain function pointer,
  // which cannot carry a captured value.
  const QString content = ContentPicture(e);
  return content.isEmpty() ? QString::fromLatin1(name) : content;
}

// Named arrays, since a string literal cannot be a template argument. MakeRows uses the same
// arrays as command names, which keeps a kind's command and its list picture under one name.
constexpr char kRoundRectangle[] = "ObjectsRoundRect";
constexpr char kEllipse[] = "ObjectsEllipse";
constexpr char kLine[] = "ObjectsLine";
constexpr char kPie[] = "ObjectsPie";
constexpr char kArc[] = "ObjectsArc";

QString BarcodePicture(const TLabelElement& e) {
  return IsLinearBarcodeType(e.BarcodeType()) ? QStringLiteral("Objects1D")
                                              : QStringLiteral("ObjectsQR");
}

QString CounterPicture(const TLabelElement&) { return QStringLiteral("ObjectsCounter"); }

QString FormControlPicture(const TLabelElement& e) {
  switch (e.FormControlType()) {
    case fctInputField:
      return QStringLiteral("FormControlsInputField");
    case fctDropdown:
      return QStringLiteral("FormControlsDropdown");
    case fctCheckbox:
      return QStringLiteral("FormControlsCheckbox");
    case fctList:
      return QStringLiteral("FormControlsList");
    case fctButton:
      return QStringLiteral("FormControlsButton");
    default:
      // This general name belongs to no insert command; the row lists it under OtherPictures so
      // that ListPictureLook still finds it.
      return QStringLiteral("FormControls");
  }
}

// The barcode the window's handler chose (Param2_Str: a symbology number, or nothing when it
// chose none), with the catalogue's options, a white background and no border; a linear code
// shows its text under the bars.
bool CompleteBarcode(TLabelElement& element, const TInsertElementParams& params) {
  bool number = false;
  const int type = params.Param2_Str.trimmed().toInt(&number);
  // An empty or non-numeric parameter leaves number false and gives type -1, so the function
  // returns false on the next line before it touches anything else. "13" gives type 13.
  element.SetBarcodeType(number ? type : -1);
  if (element.BarcodeType() < 0) return false;
  const TAllBarcodes* catalogue = AllBarcodes();
  if (const TBarcode* known =
          catalogue ? catalogue->GetBarcodeByBarcodeType(element.BarcodeType()) : nullptr) {
    // A negative value means not set, so only such values take the catalogue's default and choices
    // made earlier survive. Without a catalogue, or for a type it does not know, they stay
    // negative.
    if (element.BarcodeOption1() < 0) element.SetBarcodeOption1(known->Options[0].DefValue);
    if (element.BarcodeOption2() < 0) element.SetBarcodeOption2(known->Options[1].DefValue);
    if (element.BarcodeOption3() < 0) element.SetBarcodeOption3(known->Options[2].DefValue);
    if (element.BarcodeDotSize() < 0) element.SetBarcodeDotSize(known->DotSize);
  }
  element.SetBrushType(ebtSolid);
  element.SetBrushColor1(0xFFFFFF);
  element.SetBorderType(ebtClear);
  element.SetBarcodeChecksum(false);
  if (IsLinearBarcodeType(element.BarcodeType())) {
    element.SetBarcodeShowText(true);
    element.SetTextAlignment(taCenter);
    element.SetTextVerticalAlignment(taAlignBottom);
    // The margins are read, changed and written back as a whole, so the other three sides keep
    // their values.
    TRectF margins = element.TextMargins();
    margins.Top = 10;
    element.SetTextMargins(margins);
    element.SetFontSize(8);
    const QString font = ProgramFontFamily();
    // ProgramFontFamily gives an empty name when it fails; the element then keeps the font it has.
    if (!font.isEmpty()) element.SetFontName(font);
    element.SetFontAutoSize(false);
  } else {
    element.SetBarcodeShowText(false);
  }
  return true;
}

// Filled during static initialisation, while the rows copy it on the first call of
// ElementKindsGui. That call must therefore not come from another static initialiser, or the rows
// could be built before these pages exist.
const std::vector<const char*> kCommonPages = {P::TextFormatting,  P::TextStyle, P::Border,
                                               P::Background,      P::Image,     P::Shape,
                                               P::SizeAndPosition, P::Visibility};

std::vector<const char*> Pages(std::vector<const char*> first, std::vector<const char*> last) {
  // Puts the common pages between the two lists. For a polygon that makes the data source, eight
  // common pages, the record details and the details, 11 in all.
  std::vector<const char*> pages = std::move(first);
  pages.insert(pages.end(), kCommonPages.begin(), kCommonPages.end());
  pages.insert(pages.end(), last.begin(), last.end());
  return pages;
}

// A row whose pages are the data source, the common pages, the record details and the details.
TElementKindGui KindRow(TElementType id, QString (*picture)(const TLabelElement&)) {
  // Whatever is not set here keeps the default of TElementKindGui, so MakeRows states only where a
  // kind departs from it.
  TElementKindGui row;
  row.Id = id;
  row.Picture = picture;
  row.Pages = Pages({P::Data}, {P::RecordDetails, P::Info});
  return row;
}

std::vector<TElementKindGui> MakeRows() {
  // The order of the push_back calls below is the index order used by ElementKindGuiOf. A new kind
  // must go in at its ordinal, not simply at the end.
  std::vector<TElementKindGui> rows;

  TElementKindGui polygon = KindRow(eltPolygon, PolygonPicture);
  // The third argument is a place in one sequence across all rows, from 1 to 23 with each number
  // used once. Rectangle is 2 here and Line is 3 in its own row, so a new command in the middle
  // means renumbering the later ones.
  polygon.Commands = {
      Asking(Command("ObjectsText", "Text", 1, PaintText, "T"), essText, 0.2F),
      Shape("ObjectsRectangle", "Rectangle", 2, PaintRectangle, "\u25A1", Ctrl(Qt::Key_1)),
      Shape("ObjectsTriangle", "Triangle", 6, PaintTriangle, "\u25B3", Ctrl(Qt::Key_4), posTri),
      Shape("ObjectsRhomboid", "Rhombus", 7, PaintRhombus, "\u25C7", Ctrl(Qt::Key_5), posRhomb),
      Shape("ObjectsPentagon", "Pentagon", 8, PaintPentagon, "\u2B20", Ctrl(Qt::Key_6), posPent),
      Shape("ObjectsHexagon", "Hexagon", 9, PaintHexagon, "\u2B21", Ctrl(Qt::Key_7), posHex),
      Shape("ObjectsStar", "Star", 12, PaintStar, "\u2606", Ctrl(Qt::Key_8), posStar),
      Asking(Command("ObjectsPicture", "Image", 15, PaintPicture, "P"), essImage, 0.5F),
      Asking(Command("ObjectsIcon", "Icon", 16, PaintIcon, "\u263A"), essIcon, 0.5F),
      Asking(Command("ObjectsCurrencySymbol", "Currency symbol", 17, PaintCurrencySymbol, "?"),
             essCurrencySymbol, 0.2F),
  };
  rows.push_back(polygon);

  TElementKindGui roundRectangle = KindRow(eltRoundRectangle, ShapePicture<kRoundRectangle>);
  roundRectangle.Commands = {Shape(kRoundRectangle, "Rounded rectangle", 4, PaintRoundRectangle,
                                   "\u25A2", Ctrl(Qt::Key_2))};
  rows.push_back(roundRectangle);

  TElementKindGui ellipse = KindRow(eltEllipse, ShapePicture<kEllipse>);
  ellipse.Commands = {
      Shape(kEllipse, "Ellipse/circle", 5, PaintEllipse, "\u25CB", Ctrl(Qt::Key_3))};
  rows.push_back(ellipse);

  TElementKindGui line = KindRow(eltLine, ShapePicture<kLine>);
  line.Commands = {Shape(kLine, "Line", 3, PaintLine, "/")};
  line.KeepsInsertProportion = false;
  rows.push_back(line);

  TElementKindGui pie = KindRow(eltPie, ShapePicture<kPie>);
  pie.Commands = {Shape(kPie, "Pie", 11, PaintPie, "\u25D4")};
  rows.push_back(pie);

  TElementKindGui arc = KindRow(eltArc, ShapePicture<kArc>);
  arc.Commands = {Shape(kArc, "Arc", 10, PaintArc, "\u25E0")};
  rows.push_back(arc);

  TElementKindGui barcode = KindRow(eltBarcode, BarcodePicture);
  barcode.Commands = {
      Asking(Command("Objects1D", "Barcode", 13, PaintLinearBarcode, "|||"), essBarcode1D, 0.265F,
             Ctrl(Qt::Key_9)),
      Asking(Command("ObjectsQR", "2D barcode", 14, PaintTwoDBarcode, "QR"), essBarcode2D, 0.5F),
  };
  // Replaces the list from KindRow so that the barcode page comes before the data source; DataPage
  // then names that first page.
  barcode.Pages = Pages({P::Barcode, P::Data}, {P::RecordDetails, P::Info});
  barcode.DataPage = P::Barcode;
  barcode.MissingTextQuestion = "cMsg696";
  barcode.KeepsInsertProportion = false;
  barcode.HollowWhenClear = false;
  // The only row with a completion step: the symbology arrives as text in the insert parameters
  // and has to be turned into element settings.
  barcode.CompleteInsertion = CompleteBarcode;
  rows.push_back(barcode);

  TElementKindGui control = KindRow(eltFormControl, FormControlPicture);
  control.Commands = {
      FormControl("FormControlsInputField", "Input field", 19, PaintInputField, "ab", fctInputField,
                  0.05F),
      FormControl("FormControlsDropdown", "Dropdown", 20, PaintDropdown, "\u25BE", fctDropdown,
                  0.05F),
      FormControl("FormControlsCheckbox", "Checkbox", 21, PaintCheckbox, "\u2611", fctCheckbox,
                  0.05F),
      FormControl("FormControlsList", "List", 22, PaintList, "\u2261", fctList, 0.5F),
      FormControl("FormControlsButton", "Button", 23, PaintButton, "OK", fctButton, 0.1F),
  };
  // The fallback name of FormControlPicture. Without this entry, ListPictureLook would give it the
  // question mark of an unknown name.
  control.OtherPictures = {{"FormControls", "F"}};
  control.ListTint = QColor(0xFF, 0xE8, 0xB0);
  control.Pages = Pages({P::Data}, {P::FormControl, P::RecordDetails, P::Info});
  control.AsksForMissingText = false;
  control.HollowWhenClear = false;
  rows.push_back(control);

  TElementKindGui counter = KindRow(eltCounter, CounterPicture);
  counter.Commands = {
      Asking(Command("ObjectsCounter", "Serial number (counter)", 18, PaintCounter, "#"),
             essCounter, 0.2F)};
  // A counter has no data source page; its settings page stands in that position and is also its
  // DataPage.
  counter.Pages = Pages({P::CounterSettings}, {P::RecordDetails, P::Info});
  counter.DataPage = P::CounterSettings;
  counter.AsksForMissingText = false;
  counter.HollowWhenClear = false;
  rows.push_back(counter);

  // An ordinal outside the stored kinds: no command, pictured and shown as a polygon.
  rows.push_back(KindRow(eltUnknown, PolygonPicture));

  // Runs after all rows are in place and by reference, so the stored commands themselves get their
  // kind. Without it, Matches would compare against the default kind.
  for (TElementKindGui& row : rows)
    for (TInsertCommand& command : row.Commands) command.Kind = row.Id;
  return rows;
}

template <class TPage>
TElementPropertyPageFactory PageOf() {
  // Nothing is built until the factory is called. The lambda gives the different page classes one
  // common signature, so a single table can hold them.
  return [](TElementProperties* dialog) { return new TPage(dialog); };
}

// Filled at program start and by tests, before any dialog opens; read on the GUI thread only.
QHash<QString, TElementPropertyPageFactory>& RegisteredPages() {
  // Being local to the function, the hash is created on first use, so a registration made while
  // the program starts up cannot come before it.
  static QHash<QString, TElementPropertyPageFactory> pages;
  return pages;
}

}  // namespace

bool TInsertCommand::Matches(const TInsertElementParams& params) const {
  // All four values are needed: the two barcode commands differ only in Style, triangle and star
  // only in Polygon, and the form controls only in Control.
  return params.ElementType == Kind && params.PolygonType == Polygon &&
         params.FormControlType == Control && params.ElementSubStyle == Style;
}

const std::vector<TElementKindGui>& ElementKindsGui() {
  // Built once, on the first call. The pointers and references given out by the lookups below
  // point into this vector.
  static const std::vector<TElementKindGui> rows = MakeRows();
  return rows;
}

const TElementKindGui& ElementKindGuiOf(TElementType type) {
  const std::vector<TElementKindGui>& rows = ElementKindsGui();
  // There are ten rows, so an ordinal of 10 or more falls back to the row of eltUnknown. That
  // constant must itself stay below the number of rows.
  return rows[type < rows.size() ? type : eltUnknown];
}

std::vector<const TInsertCommand*> InsertCommands() {
  std::vector<const TInsertCommand*> commands;
  for (const TElementKindGui& row : ElementKindsGui())
    for (const TInsertCommand& command : row.Commands) commands.push_back(&command);
  // The rows are grouped by kind, so the commands have to be sorted by place: Line (3), from the
  // fourth row, lands between Rectangle (2) and Rounded rectangle (4). Equal places would keep the
  // order of the rows.
  std::stable_sort(
      commands.begin(), commands.end(),
      [](const TInsertCommand* a, const TInsertCommand* b) { return a->Place < b->Place; });
  return commands;
}

const TInsertCommand* InsertCommandByName(const QString& name) {
  for (const TElementKindGui& row : ElementKindsGui())
    for (const TInsertCommand& command : row.Commands)
      if (name == QLatin1String(command.Name)) return &command;
  return nullptr;
}

TListPictureLook ListPictureLook(const QString& name) {
  for (const TElementKindGui& row : ElementKindsGui()) {
    for (const TInsertCommand& command : row.Commands)
      if (name == QLatin1String(command.Name))
        return {row.ListTint, QString::fromUtf8(command.ListMark)};
    for (const TListPicture& picture : row.OtherPictures)
      if (name == QLatin1String(picture.Name))
        return {row.ListTint, QString::fromUtf8(picture.ListMark)};
  }
  // An unknown name still gets a usable look: the tint of a default row and a question mark.
  return {TElementKindGui().ListTint, QStringLiteral("?")};
}

const std::vector<TPropertyPageDef>& PropertyPages() {
  // A page id used in a row needs an entry here or a registered factory; otherwise
  // ElementPropertyPageFactory returns an empty one for it.
  static const std::vector<TPropertyPageDef> pages = {
      {P::Barcode, "Barcode", PageOf<TBarcodePage>()},
      {P::Data, "Data source", PageOf<TDataSourcePage>()},
      {P::CounterSettings, "Serial number settings", PageOf<TCounterSettingsPage>()},
      {P::TextFormatting, "Text formatting", PageOf<TTextFormattingPage>()},
      {P::TextStyle, "Text properties", PageOf<TTextStylePage>()},
      {P::Border, "Border", PageOf<TBorderPage>()},
      {P::Background, "Background", PageOf<TBackgroundPage>()},
      {P::Image, "Image", PageOf<TImagePage>()},
      {P::Shape, "Shape", PageOf<TShapePage>()},
      {P::SizeAndPosition, "Size and position", PageOf<TSizeAndPositionPage>()},
      {P::Visibility, "Visibility", PageOf<TVisibilityPage>()},
      {P::FormControl, "Form control", PageOf<TFormControlPage>()},
      {P::RecordDetails, "Record details", PageOf<TElementRecordDetailsPage>()},
      {P::Info, "Details", PageOf<TDetailsPage>()},
  };
  return pages;
}

const TPropertyPageDef* PropertyPageDef(const QString& pageId) {
  for (const TPropertyPageDef& page : PropertyPages())
    if (pageId == QLatin1String(page.Id)) return &page;
  // Also the answer for an id that exists only as a registration, since the registered pages are
  // not searched here.
  return nullptr;
}

void RegisterElementPropertyPage(const QString& pageId, TElementPropertyPageFactory factory) {
  // A second registration under the same id replaces the first. An empty factory removes it, and
  // the id goes back to its built-in page, if it has one.
  if (factory)
    RegisteredPages().insert(pageId, std::move(factory));
  else
    RegisteredPages().remove(pageId);
}

TElementPropertyPageFactory ElementPropertyPageFactory(const QString& pageId) {
  // A missing id yields a default-constructed factory, which tests false and leads on to the
  // built-in table.
  if (const TElementPropertyPageFactory registered = RegisteredPages().value(pageId))
    return registered;
  const TPropertyPageDef* page = PropertyPageDef(pageId);
  // For an id known to neither place the result is empty, so it has to be tested before it is
  // called.
  return page ? page->Factory : TElementPropertyPageFactory();
}

QString ProgramFontFamily() {
  // Any exception from the font lookup ends here and becomes an empty name, so a missing font does
  // not stop a barcode from being inserted.
  try {
    return DefaultFontFamily();
  } catch (...) {
    return {};
  }
}

}  // namespace kp
