/*
 * Builds the two popup menus of the design surface from lists of action names and answers the
 * surface's events. The constructor resolves the names to the window's actions and installs
 * callbacks on the element list and the surface. A popup request then picks a menu by whether an
 * element was hit, and a click on a warning icon turns the element's error or warning into a
 * message or opens the drag-fields example. The menus hold the window's own actions, so handlers
 * and enabled states stay with the window.
 */
#include "gui/designer/window/SurfaceMenus.h"

#include "foundation/LangConst.h"
#include "foundation/UserInteraction.h"
#include "gui/designer/panels/ElementList.h"
#include "gui/designer/surface/LabelDesigner.h"
#include "gui/designer/tools/DragFieldsExample.h"
#include "gui/designer/window/DesignerPanels.h"
#include "gui/designer/window/frmLabelDesigner.h"
#include "model/settings/AppSettings.h"
#include "printdata/ImportContext.h"
#include "printdata/ImportSettings.h"
#include "render/VisualLabelElement.h"

#include <QAction>
#include <QCursor>
#include <QMenu>

#include <iterator>

namespace kp {

namespace {

// Null entries are separators.
const char* const kElementMenu[] = {
    "EditProperties",
    nullptr,
    "EditCut",
    "EditCopy",
    "EditPaste",
    "actRepeatElementMultipleTimes",
    "EditDelete",
    nullptr,
    "EditInvertSelection",
    nullptr,
    "EditBringToFront",
    "EditSendToBack",
    "EditMoveUp",
    "EditMoveDown",
    "EditAlign",
    "EditSize",
    "actAlignToLabel",
    nullptr,
    "actBindElements",
    "actUnbindElements",
    nullptr,
    "actCopyText",
    nullptr,
    "actLabelProperties",
    nullptr,
    "actConfig",
    "actShowDynamicData",
    "actShowHiddenElements",
};

// Shown when the click hit no element, so it leaves out the commands that work on one, such as
// cut, align and bind.
const char* const kDesignerMenu[] = {
    "EditPaste",
    nullptr,
    "EditSelectAll",
    "EditInvertSelection",
    nullptr,
    "ViewGrid",
    nullptr,
    "actLabelProperties",
    nullptr,
    "actConfig",
    "actShowDynamicData",
    "actShowHiddenElements",
};

}  // namespace

// The actions, panels and surface must already exist: whatever is missing now is skipped and not
// looked for again. The callbacks capture this object, and the menus are children of the window.
TSurfaceMenus::TSurfaceMenus(TfrmLabelDesigner& window) : QObject(&window), fWindow(window) {
  setObjectName(QStringLiteral("SurfaceMenus"));
  pmenuElement = new QMenu(&window);
  pmenuElement->setObjectName(QStringLiteral("pmenuElement"));
  // The count is passed along because the array decays to a pointer, and a null entry cannot mark
  // the end since it means a separator.
  AddActions(pmenuElement, kElementMenu, static_cast<int>(std::size(kElementMenu)));
  pmenuDesigner = new QMenu(&window);
  pmenuDesigner->setObjectName(QStringLiteral("pmenuDesigner"));
  AddActions(pmenuDesigner, kDesignerMenu, static_cast<int>(std::size(kDesignerMenu)));
  // The element list shows the element menu as well.
  if (TDesignerPanels* panels = window.Panels(); panels && panels->ElementList())
    panels->ElementList()->OnPopupMenu = [this](const QPoint& at) { pmenuElement->popup(at); };
  if (TLabelDesigner* surface = window.Surface()) {
    surface->OnPopupMenu = [this](QWidget*, TVisualLabelElement* element) { PopupMenu(element); };
    surface->OnWarningIconClick = [this](QWidget*, TVisualLabelElement* element) {
      WarningIconClick(element);
    };
  }
}

void TSurfaceMenus::AddActions(QMenu* menu, const char* const* names, int count) {
  for (int i = 0; i < count; ++i) {
    if (!names[i]) {
      menu->addSeparator();
      continue;
    }
    // A name without an action is left out of the menu. QMenu does not take ownership of an added
    // action, so both menus can share one.
    if (QAction* action = fWindow.Action(QString::fromLatin1(names[i]))) menu->addAction(action);
  }
}

void TSurfaceMenus::PopupMenu(TVisualLabelElement* element) {
  // popup() returns at once; the chosen action runs later through its own handler.
  QMenu* menu = element ? pmenuElement : pmenuDesigner;
  menu->popup(QCursor::pos());
}

void TSurfaceMenus::WarningIconClick(TVisualLabelElement* element) {
  if (!element) return;
  QString text;
  // An error hides any warning. Warnings in angle brackets are markers to be translated; other
  // text is shown as it stands.
  if (!element->ErrorsInfo.isEmpty()) {
    text = element->ErrorsInfo;
  } else if (element->WarningsInfo == QLatin1String("<TemplateVarDoesNotMatchAnyDataField>")) {
    const TAppSettings* settings = AppSettings();
    const bool perLabel = settings && settings->UserSettings.UseDifferentPrintDataForEachTemplate;
    const TImportContext* context = fWindow.CurrentImportContext();
    const bool hasSource =
        context && context->ImportSettings && context->ImportSettings->HasImportSources(false);
    // The example opens only when the label has an import source and print data is kept per label;
    // if either is missing, a message explains the warning instead.
    if (hasSource && perLabel) {
      TfrmDragFieldsExample::Execute(&fWindow);
      return;
    }
    text = LangConst("cMsg591");
  } else if (element->WarningsInfo == QLatin1String("<NoDataToDisplayInElement>")) {
    text = LangConst("cMsg625") + QStringLiteral("\r\n\r\n") + LangConst("cMsg550");
  } else {
    text = element->WarningsInfo;
  }
  // An element with neither an error nor a warning leaves the text empty, and no box appears.
  if (!text.isEmpty()) ShowQuestion(QString(), text, {}, dbYes, 0, 0, dtWarn);
}

}  // namespace kp
