/*
 * Brings a data field onto the label as a formula. The mime functions pack and unpack the field's
 * index and name, and an event filter on the design surface reads them from a drag and passes them
 * to a callback with the element under the mouse and the position. DropDataField either rewrites
 * the text of a target element or, without a target, asks for an element kind and inserts a new
 * element. InsertDataFieldIntoSelection takes the same path without a drag, with the selected
 * element as target.
 */
#include "gui/designer/fieldtree/DropDataField.h"

#include "gui/designer/surface/LabelDesigner.h"
#include "gui/designer/fieldtree/FormulaInsertion.h"
#include "foundation/ContentType.h"
#include "foundation/Exceptions.h"
#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "foundation/Result.h"
#include "foundation/UserInteraction.h"
#include "model/data/FieldProps.h"
#include "model/settings/UserSettings.h"
#include "render/VisualDesign.h"
#include "render/VisualLabel.h"
#include "render/VisualLabelElement.h"
#include "template/LabelElement.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

namespace kp {

namespace {

constexpr int kBarcodeTypeForMm = 13;
constexpr int kBarcodeTypeForInch = 34;

enum TDroppedElementKind { dekText = 0, dekBarcode = 1, dekImage = 2 };

// Plain text up to and including its first colon and the blanks right after it; empty when
// there is no colon.
QString ColonPrefix(const QString& text) {
  const int colon = text.indexOf(u':');
  if (colon < 0) return QString();
  int end = colon + 1;
  while (end < text.size() && text[end] == u' ') ++end;
  // For "Price:  12" the colon is at 5, end moves from 6 to 8, and the result is "Price:  " with
  // both blanks.
  return text.left(end);
}

// The content type decides what survives of the old text. Plain text keeps its part up to the
// colon as a prefix of the new formula, formulas and mixed text go through the replacing
// functions, and any other content is replaced as a whole.
void DropOnElement(TVisualDesign* design, TVisualLabelElement& target, const TFieldProps& field) {
  if (design) design->ClearSelection();
  target.SetSelected(true);
  TLabelElement& element = *target.Source();
  const QString name = field.TemplateVarName();
  const QString text = element.Text();
  switch (element.ContentType()) {
    case ctText: {
      const QString prefix = ColonPrefix(text);
      element.SetText(SetContentTypeMarker(DataFieldFormulaText(name, prefix), ctFormula, true));
      break;
    }
    case ctFormula: {
      const QString replaced = ReplaceDataFieldInFormula(text, &field, design);
      // The cancel marker is an ordinary string, so it must be compared before SetText or it would
      // become the element's text. After a cancel the element stays selected with its old text.
      if (replaced != kOperationCanceledByUser) element.SetText(replaced);
      break;
    }
    case ctTextWithFormulas: {
      const QString replaced = ReplaceDataFieldInMixedText(text, &field, design);
      if (replaced != kOperationCanceledByUser) element.SetText(replaced);
      break;
    }
    default:
      element.SetText(SetContentTypeMarker(DataFieldFormulaText(name), ctFormula, true));
      break;
  }
}

void DropOnEmptyPlace(TLabelDesigner& surface, TVisualDesign* design, const TFieldProps& field,
                      const QPoint& at, const TDropDataFieldOptions& options) {
  int kind = 0;
  // The order must match TDroppedElementKind, because the index of the chosen entry is used as its
  // value.
  const QStringList kinds{LangConst("cMsg131"), LangConst("cMsg156"), LangConst("cMsg176")};
  if (ShowSelectQuestion(QString(), LangConst("cMsg520"), kinds, kind) != mrOk || kind < dekText ||
      kind > dekImage)
    return;
  // The selection and the insertion parameters are touched only after the question has been
  // answered, so cancelling it changes neither.
  if (design) design->ClearSelection();
  // The parameters belong to the surface and outlive this call, hence Init before they are filled
  // and again after InsertElement.
  TInsertElementParams& params = *surface.InsertElementParams;
  params.Init();
  switch (kind) {
    case dekText:
      params.ElementType = eltPolygon;
      params.ElementSubStyle = essText;
      break;
    case dekBarcode:
      params.ElementType = eltBarcode;
      params.ElementSubStyle = essBarcode1D;
      params.OpenElementPropertiesWindow = true;
      break;
    default:
      params.ElementType = eltPolygon;
      params.ElementSubStyle = essImage;
      break;
  }
  // A unit given in the options wins over IsUnitOfLengthInch; it only affects which barcode type
  // is set below.
  const bool inch = options.UnitIsInch.value_or(IsUnitOfLengthInch());
  const QString formula =
      SetContentTypeMarker(DataFieldFormulaText(field.TemplateVarName()), ctFormula, true);
  const bool recordDetails = field.IsRecordDetails;
  const TAfterCreateElementEvent windowCompletion = options.AfterCreateElementEvent;
  // The captures are copies, so the callback does not depend on the field or the options still
  // existing when it runs.
  params.AfterCreateElementEvent = [=](TVisualLabelElement* created, TInsertElementParams& p,
                                       QString& err) {
    TLabelElement& element = *created->Source();
    if (kind == dekBarcode) {
      element.SetBarcodeType(inch ? kBarcodeTypeForInch : kBarcodeTypeForMm);
    } else {
      // Text and image are both inserted as polygons, so brush and border are set to clear for
      // them.
      element.SetBrushType(ebtClear);
      element.SetBorderType(ebtClear);
      if (kind == dekImage) element.SetBackgroundImage_LoadDynamicImage(true);
    }
    element.SetText(formula);
    if (windowCompletion) windowCompletion(created, p, err);
    // Set after the window's completion callback, so the field's own flag wins over whatever that
    // callback did to this setting.
    element.RecordDetailsSettings().SetEnabled(recordDetails);
  };
  surface.InsertElement(at.x(), at.y());
  params.Init();
}

}  // namespace

// The payload is index, tab and name in UTF-8: index 7 and name Price give 7, a tab and Price. The
// caller owns the returned object until it hands it on, as startDrag does to QDrag.
QMimeData* CreateDataFieldMimeData(int fieldIndex, const QString& templateVarName) {
  auto* data = new QMimeData;
  data->setData(QString::fromLatin1(kDataFieldMimeType),
                (QString::number(fieldIndex) + u'\t' + templateVarName).toUtf8());
  return data;
}

bool ReadDataFieldMimeData(const QMimeData* data, int& fieldIndex, QString& templateVarName) {
  const QString type = QString::fromLatin1(kDataFieldMimeType);
  if (!data || !data->hasFormat(type)) return false;
  const QString payload = QString::fromUtf8(data->data(type));
  const int tab = payload.indexOf(u'\t');
  // A tab at position 0 means there is no index. Only the first tab separates, so a name may
  // itself contain tabs.
  if (tab <= 0) return false;
  bool ok = false;
  // A failed conversion still writes 0 here and the name below, so callers may use both outputs
  // only when the result is true.
  fieldIndex = payload.left(tab).toInt(&ok);
  templateVarName = payload.mid(tab + 1);
  return ok;
}

void DropDataField(TLabelDesigner& surface, TVisualLabel* label, const TFieldProps& field,
                   TVisualLabelElement* target, const TDropDataFieldOptions& options) {
  if (!label) return;
  surface.LockDesigner();
  label->BeginUpdate();
  // A negative coordinate in either direction means that no point was given: (-1, 5) falls back to
  // the last mouse position, while (0, 0) is used as it is.
  const QPoint at = options.InsertionPoint.x() >= 0 && options.InsertionPoint.y() >= 0
                        ? options.InsertionPoint
                        : surface.LastMousePos();
  try {
    TVisualDesign* design = label->GetDesign();
    if (target)
      DropOnElement(design, *target, field);
    else
      DropOnEmptyPlace(surface, design, field, at, options);
  } catch (...) {
    // The exception is logged and not passed on, so that EndUpdate and UnlockDesigner below still
    // balance the calls made above.
    AddToLog(QStringLiteral("DropDataField error. ") + CurrentExceptionMessage(), lmtError);
  }
  label->EndUpdate();
  surface.UnlockDesigner();
  surface.update();
}

void InsertDataFieldIntoSelection(TLabelDesigner& surface, TVisualLabel* label,
                                  const TFieldProps& field) {
  TVisualDesign* design = label ? label->GetDesign() : nullptr;
  // Exactly one element must be selected; with none or several there is no clear target and
  // nothing happens.
  if (!design || design->SelectedElements().size() != 1) return;
  DropDataField(surface, label, field, design->SelectedElements().front());
}

namespace {

// The filter is a child of the surface, so Qt deletes it together with the surface it refers to.
class TDataFieldDropFilter : public QObject {
 public:
  TDataFieldDropFilter(
      TLabelDesigner& surface,
      std::function<void(int, const QString&, TVisualLabelElement*, const QPoint&)> onDrop)
      : QObject(&surface), fSurface(surface), fOnDrop(std::move(onDrop)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != &fSurface) return false;
    int index = -1;
    QString name;
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both event types.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        // Returning false leaves drags of other content to the surface's own handlers.
        if (!ReadDataFieldMimeData(drag->mimeData(), index, name)) return false;
        // Accepts the same range as field node keys, 0 to 999, so groups and the custom entry are
        // refused, as is an inactive surface.
        if (index >= 0 && index < 1000 && !fSurface.IsInactive())
          drag->acceptProposedAction();
        else
          drag->ignore();
        return true;
      }
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!ReadDataFieldMimeData(drop->mimeData(), index, name)) return false;
        const QPoint at = drop->position().toPoint();
        TVisualLabelElement* target = fSurface.GetElementAt(at.x(), at.y());
        drop->acceptProposedAction();
        // Index and name are passed on as read, so the callback has to match them against its
        // field list. The target is whatever GetElementAt returned.
        if (fOnDrop) fOnDrop(index, name, target, at);
        return true;
      }
      default:
        return false;
    }
  }

 private:
  TLabelDesigner& fSurface;
  std::function<void(int, const QString&, TVisualLabelElement*, const QPoint&)> fOnDrop;
};

}  // namespace

void InstallDataFieldDropTarget(TLabelDesigner& surface,
                                std::function<void(int fieldIndex, const QString& templateVarName,
                                                   TVisualLabelElement* target, const QPoint& at)>
                                    onDrop) {
  // Qt sends drag events only to widgets that accept drops, so the filter would see none without
  // this.
  surface.setAcceptDrops(true);
  surface.installEventFilter(new TDataFieldDropFilter(surface, std::move(onDrop)));
}

}  // namespace kp
