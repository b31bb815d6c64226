// The elements of the current design as a list with a search box and a layer filter, kept in
// step with the design surface's selection, and the list's element commands (rename, order,
// lock).
#pragma once

#include "template/TemplateTypes.h"

#include <QString>
#include <QWidget>

#include <functional>

class QComboBox;
class QLineEdit;
class QMimeData;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace kp {

class IDesignerPanelHost;
class TLayerBox;
class TVisualDesign;
class TVisualLabel;
class TVisualLabelElement;

// The picture name of the command that inserts that kind of element ("ObjectsText", ...).
QString ElementPictureName(const TVisualLabelElement& element);

enum TElementOrderMove { eomBringToFront, eomSendToBack, eomBringForward, eomSendBackward };

// The list is filled 200 ms after the last request and the surface's selection shown 200 ms
// after the last selection request, so that bursts of changes do the work once. Items refer to
// their elements by ID.
class TElementList : public QWidget {
 public:
  // List columns.
  enum { colType, colID, colName, colContent, colFields };
  static constexpr int kFillDelayMs = 200;
  static constexpr int kDisplayTextLength = 200;

  explicit TElementList(IDesignerPanelHost* host, QWidget* parent = nullptr);

  // What the window's label change handler passes on: element changes refill the list, other
  // changes refill the layer boxes keeping their choice, selection-only changes reselect.
  void LabelChanged(TLabelChangeTypes changes);
  // After the current label was switched or replaced: the layer filter back to all layers.
  void LabelReplaced();

  void RequestElementListFill();
  void RequestElementListSelection();
  // The timers' work, run at once.
  void FillLabelElementList();
  void SelectListItemsOfSelectedElements();
  // The layer filter (and the attached layer box) from the current design's layers.
  void FillLayerBoxes(bool keepSelection);
  void SetLayerBox(TLayerBox* box) { fLayerBox = box; }

  QString LabelElementListFilter() const { return fFilter; }
  void SetLabelElementListFilter(const QString& filter);

  // The element commands on the selected elements, each one label update.
  void RenameSelectedElement();
  void SetSelectedLocked(bool locked);
  void MoveSelected(TElementOrderMove move);

  TVisualLabelElement* ElementOfItem(const QTreeWidgetItem* item) const;
  QTreeWidget* List() const { return fList; }
  QLineEdit* SearchBox() const { return fSearch; }
  QComboBox* LayerFilter() const { return fLayerFilter; }
  // Running while a fill is due.
  QTimer* FillTimer() const { return fFillTimer; }

  // The window's commands: element properties (double click, Enter), deleting (Delete key),
  // the list's popup menu (replaces the built-in one), and data fields dragged from the field
  // tree: whether the drag is accepted and what dropping it on an element does.
  std::function<void()> OnEditProperties;
  std::function<void()> OnDeleteSelected;
  std::function<void(const QPoint& globalPos)> OnPopupMenu;
  std::function<bool(const QMimeData*)> OnCanDropDataField;
  std::function<void(const QMimeData*, TVisualLabelElement*)> OnDropDataField;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TVisualLabel* Label() const;
  TVisualDesign* Design() const;
  bool CanChange() const;
  void ListSelectionChanged();
  void LayerFilterChanged();
  void ShowBuiltInMenu(const QPoint& globalPos);
  // Runs the change on the selected elements inside one label update.
  void ChangeSelected(const std::function<void(TVisualLabelElement*)>& change,
                      bool reverseOrder = false, bool rebuildElements = false);

  IDesignerPanelHost* fHost = nullptr;  // not owned
  TLayerBox* fLayerBox = nullptr;       // not owned
  QLineEdit* fSearch = nullptr;
  QComboBox* fLayerFilter = nullptr;
  QTreeWidget* fList = nullptr;
  QTimer* fFillTimer = nullptr;
  QTimer* fSelectTimer = nullptr;
  QString fFilter;
  bool fSelectingItems = false;
  bool fFillingLayers = false;
};

}  // namespace kp
