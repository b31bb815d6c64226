// The design surface's events that the designer window answers: the popup menus of an element
// and of the empty area, and the element's warning icon, which explains its error or warning.
#pragma once

#include <QObject>

class QMenu;

namespace kp {

class TVisualLabelElement;
class TfrmLabelDesigner;

// One per designer window, its child; made after the window's commands. Main thread only.
class TSurfaceMenus : public QObject {
 public:
  explicit TSurfaceMenus(TfrmLabelDesigner& window);

  QMenu* ElementMenu() const { return pmenuElement; }
  QMenu* DesignerMenu() const { return pmenuDesigner; }
  // The element menu when the click hit an element, else the surface menu, at the cursor.
  void PopupMenu(TVisualLabelElement* element);
  // The element's error, else the explanation of its warning, in one warning box.
  void WarningIconClick(TVisualLabelElement* element);

 private:
  void AddActions(QMenu* menu, const char* const* names, int count);

  TfrmLabelDesigner& fWindow;
  QMenu* pmenuElement = nullptr;
  QMenu* pmenuDesigner = nullptr;
};

}  // namespace kp
