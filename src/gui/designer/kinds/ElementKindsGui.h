// The element kinds in the designer: one row per stored kind, keyed by its core row's id, with
// its insert commands, pictures and property pages, and what the dialog and the surface ask.
#pragma once

#include "gui/designer/propertydialog/ElementPropertyPage.h"
#include "gui/designer/surface/InsertElementParams.h"
#include "template/ElementTypes.h"

#include <QColor>
#include <QKeySequence>
#include <QString>

#include <vector>

class QPainter;

namespace kp {

class TLabelElement;

// The menu of the tool bar a command sits in, behind a button that repeats the one used last.
enum TCommandMenu { cmnNone, cmnShapes, cmnFormControls };

// One insert command of the tool bar: what the next click on the surface makes.
struct TInsertCommand {
  const char* Name = "";  // the action's name, also its picture's
  const char* Caption = "";
  QKeySequence Shortcut;
  // The command's position on the tool bar (the Select command comes first).
  int Place = 0;
  TElementType Kind = eltUnknown;  // set by the table from the command's row
  TPolygonType Polygon = posRect;
  TFormControlType Control = fctInputField;
  TElementSubStyle Style = essNormal;
  // The new element's height as a share of the label's width on screen (its width is half it).
  float YFactor = 0.5F;
  // The window's handler runs before the element is made (a picture, an icon, a symbology).
  bool AsksFirst = false;
  TCommandMenu Menu = cmnNone;
  // Its picture on a kCommandIconSide square, and its short mark in the element list.
  void (*Paint)(QPainter& painter) = nullptr;
  const char* ListMark = "?";

  // The surface's insertion parameters are this command's.
  bool Matches(const TInsertElementParams& params) const;
};

// A picture of the element list that no command has.
struct TListPicture {
  const char* Name;
  const char* ListMark;
};

// One page of the element property dialog, in the dialog's order.
struct TPropertyPageDef {
  const char* Id;
  const char* Caption;
  // None: an empty page with the caption (a page not built yet).
  TElementPropertyPageFactory Factory;
};

struct TElementKindGui {
  TElementType Id = eltUnknown;
  std::vector<TInsertCommand> Commands;
  std::vector<TListPicture> OtherPictures;
  // The tint under its pictures in the element list.
  QColor ListTint = QColor(0xD3, 0xE9, 0xFE);
  // The name of an element's picture in the element list.
  QString (*Picture)(const TLabelElement& element) = nullptr;

  // The ids of the pages the property dialog shows, in order.
  std::vector<const char*> Pages;
  // The page the dialog opens on when it opens for the element's data.
  const char* DataPage = PropertyPageIds::Data;
  // Closing the dialog on an element without a text may ask whether to give it one: with this
  // question's key, or by the rules every kind shares when none is given.
  bool AsksForMissingText = true;
  const char* MissingTextQuestion = nullptr;

  // A new element keeps its command's proportion within the box drawn for it.
  bool KeepsInsertProportion = true;
  // Without fill, text or picture only a band along its outline takes clicks.
  bool HollowWhenClear = true;
  // Completes a new element after the tool bar's format; false ends the completion there.
  bool (*CompleteInsertion)(TLabelElement& element, const TInsertElementParams& params) = nullptr;
};

// Every stored kind and eltUnknown, by ordinal.
const std::vector<TElementKindGui>& ElementKindsGui();
// The row of the kind; an ordinal past the table gives eltUnknown's row.
const TElementKindGui& ElementKindGuiOf(TElementType type);

// Every insert command of every row, in tool bar order.
std::vector<const TInsertCommand*> InsertCommands();
// The command of that name; none for another name.
const TInsertCommand* InsertCommandByName(const QString& name);
// The tint and mark of a picture of the element list; "?" on the plain tint for a name that is
// no row's.
struct TListPictureLook {
  QColor Tint;
  QString Mark;
};
TListPictureLook ListPictureLook(const QString& name);

// The dialog's pages, in the order shown; a kind shows those its row names.
const std::vector<TPropertyPageDef>& PropertyPages();
// The page definition of the id; none for an id of no page.
const TPropertyPageDef* PropertyPageDef(const QString& pageId);
// Makes the page with the id for every dialog opened later, in place of the table's factory
// (an empty factory restores the table's).
void RegisterElementPropertyPage(const QString& pageId, TElementPropertyPageFactory factory);
// The registered factory of the page, else the table's; none for a page not built yet.
TElementPropertyPageFactory ElementPropertyPageFactory(const QString& pageId);

// The program's default font family for new elements; empty when none can be named yet.
QString ProgramFontFamily();

}  // namespace kp
