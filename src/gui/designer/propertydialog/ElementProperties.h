// The modal dialog in which the user edits the properties of one element of the design open in
// the designer window: the pages its kind's GUI row names, Apply, OK and Close, and the
// routines every page shares.
#pragma once

#include "foundation/ContentType.h"
#include "gui/designer/DesignerContext.h"
#include "gui/designer/surface/InsertElementParams.h"
#include "template/ElementTypes.h"
#include "template/LabelElementPropertyList.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QPushButton;
class QTabWidget;

namespace kp {

class TDataRec;
class TElementPropertyPage;
class TUnitOfLengthClass;
class TVisualLabelElement;

class TElementProperties : public QDialog {
 public:
  // Runs the formula editor for the selected element; true with a changed text.
  bool EditFormula(QString& text, TContentType type);

  // Edits selectedElement, which must be one of a design; labelElements are the elements the
  // user had selected (not changed, not owned). dynamicData may be none.
  TElementProperties(std::vector<TVisualLabelElement*> labelElements,
                     TVisualLabelElement* selectedElement,
                     TElementSubStyle justCreatedElementSubStyle, const TDataRec* dynamicData,
                     bool showDataTab, QWidget* parent = nullptr);
  ~TElementProperties() override;

  // Shows the dialog modally; true when it closed with OK. What was applied stays applied.
  static bool Execute(const std::vector<TVisualLabelElement*>& labelElements,
                      TVisualLabelElement* selectedElement,
                      TElementSubStyle justCreatedElementSubStyle = essNormal,
                      const TDataRec* dynamicData = nullptr, bool showDataTab = false,
                      QWidget* parent = nullptr);

  // Writes every page into the selected element in one change report of the element and one
  // label update, then loads the pages again from it; false when a page reported an error.
  bool Apply();
  // Fills every page from the selected element; with the flag the working copies of its points
  // and sides are taken from it first, without it the pages show the copies as they stand.
  void LoadFromElement(bool withPointsAndSides = true);
  // Every page's UpdateControls and the pages shown for the element and its text format.
  void UpdateControls();
  // The close check: with OK applies first; then may ask whether the empty element's data
  // source is to be configured. False keeps the dialog open.
  bool CanClose(int result);

  const std::vector<TVisualLabelElement*>& LabelElements() const { return labelElements_; }
  TVisualLabelElement* SelectedElement() const { return selectedElement_; }
  // The detached working copy of the selected element, refreshed by every apply.
  TVisualLabelElement* TmpSelectedElement() const { return tmpSelectedElement_.get(); }
  TDataRec* DynamicData() const { return dynamicData_.get(); }
  TElementSubStyle JustCreatedElementSubStyle() const { return justCreatedElementSubStyle_; }
  // The user's unit of length; lengths show as millimetres times its Factor.
  const TUnitOfLengthClass& UnitOfLength() const;
  // Working copies of the element's points and sides: the side edits of the border page go
  // there and reach the element on the next apply.
  TLabelElementPoints& APoints() { return *aPoints_; }
  TLabelElementSides& ASides() { return *aSides_; }
  // The shape page's star changed within this apply: the element keeps the points and sides
  // its setters rebuilt instead of the working copies.
  void SetStarChanged() { starChanged_ = true; }
  // The text format chosen on the data source page; rich text hides "Text properties".
  TElementTextFormat TextFormat() const { return textFormat_; }
  void SetTextFormat(TElementTextFormat value);
  // The custom colours of the colour dialog: "ColorA=0000FF00" ... from the design's elements.
  QStringList CustomColors() const;

  // Called by a page on every change of a control: enables Apply.
  void PageChanged();

  // Pages by id (PropertyPageIds); none when the element's kind does not show it.
  TElementPropertyPage* Page(const QString& pageId) const;
  QStringList PageIds() const;
  // Captions of the pages shown, in order.
  QStringList ShownPageCaptions() const;
  bool ShowPage(const QString& pageId);
  QString CurrentPageId() const;
  QTabWidget* Pages() const { return pages_; }
  QPushButton* ApplyButton() const { return apply_; }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CloseButton() const { return close_; }

  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct TPageEntry {
    QString Id;
    TElementPropertyPage* Page = nullptr;  // owned by the tab widget
  };

  void CreatePages();
  void FirstActivation();
  // Tells the elements this one is anchored to that they lay out again.
  void NotifyAnchorTargets();
  TVisualLabelElement* CreateWorkingCopy() const;

  std::vector<TVisualLabelElement*> labelElements_;
  TVisualLabelElement* selectedElement_ = nullptr;  // not owned
  std::unique_ptr<TVisualLabelElement> tmpSelectedElement_;
  std::unique_ptr<TDataRec> dynamicData_;
  std::unique_ptr<TLabelElementPoints> aPoints_ = std::make_unique<TLabelElementPoints>(nullptr);
  std::unique_ptr<TLabelElementSides> aSides_ = std::make_unique<TLabelElementSides>(nullptr);
  bool starChanged_ = false;
  TElementSubStyle justCreatedElementSubStyle_ = essNormal;
  TElementTextFormat textFormat_ = etfPlain;
  bool showDataTab_ = false;
  bool activated_ = false;
  bool loading_ = false;
  std::vector<TPageEntry> pageEntries_;
  QTabWidget* pages_ = nullptr;
  QPushButton* apply_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* close_ = nullptr;
};

}  // namespace kp
