// The element property dialog's frame: the pages of the element's kind row, apply cycle and
// close check.
#include "gui/designer/propertydialog/ElementProperties.h"

#include "foundation/ContentType.h"
#include "foundation/Exceptions.h"
#include "foundation/LangConst.h"
#include "foundation/UserInteraction.h"
#include "gui/designer/kinds/ElementKindsGui.h"
#include "gui/designer/propertydialog/ElementPropertyPage.h"
#include "gui/shell/DialogParent.h"
#include "gui/shell/FormPlacement.h"
#include "model/ModelContext.h"
#include "model/data/DataRec.h"
#include "model/settings/UnitOfLength.h"
#include "model/settings/UsageInfo.h"
#include "model/settings/UserSettings.h"
#include "render/VisualDesign.h"
#include "render/VisualLabel.h"
#include "render/VisualLabelElement.h"
#include "render/VisualLabelElements.h"
#include "template/LabelElement.h"
#include "template/LabelImage.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>

#include <exception>

namespace kp {

namespace {

// Serves both as the dialog's object name and as the key under which its placement is saved and
// restored.
const QString kFormName = QStringLiteral("TElementProperties");

// The page last chosen by the user, for the whole program run.
QString& LastPageId() {
  // Empty until the user first changes the page; FirstActivation then leaves the first tab in
  // front.
  static QString id;
  return id;
}

// A page not built yet: its caption and nothing to edit.
class TNamedEmptyPage : public TElementPropertyPage {
 public:
  // Stands in wherever no factory yields a page, so that the kind's tab still appears. Its ApplyTo
  // reports no error and therefore never blocks an apply.
  TNamedEmptyPage(TElementProperties* dialog, const QString& caption)
      : TElementPropertyPage(dialog), caption_(caption) {
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
  }
  QString Caption() const override { return caption_; }
  void LoadFrom(const TVisualLabelElement&) override {}
  QString ApplyTo(TVisualLabelElement&) override { return {}; }

 private:
  QString caption_;
};

// The cast to unsigned keeps a colour with its top bit set from printing as a negative number. The
// result has eight upper-case digits with leading zeros: 0xFF00 gives "0000FF00".
QString ColorHex(TColor color) {
  return QStringLiteral("%1").arg(static_cast<quint32>(color), 8, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

// Uses the editor registered in the designer context, or a plain multi-line input box when there
// is none. In the box, Cancel leaves the text untouched, while OK returns true even if nothing was
// altered, so callers have to compare for themselves.
bool TElementProperties::EditFormula(QString& text, TContentType type) {
  if (const auto& edit = DesignerContext().Editors.EditFormula)
    return edit(text, type, *selectedElement_, dynamicData_.get());
  bool ok = false;
  const QString result =
      QInputDialog::getMultiLineText(this, QStringLiteral("Formula"), QString(), text, &ok);
  if (!ok) return false;
  text = result;
  return true;
}

// The selected element and its source must not be null: CreatePages and FirstActivation read them
// without a check. Execute makes that check before it builds the dialog.
TElementProperties::TElementProperties(std::vector<TVisualLabelElement*> labelElements,
                                       TVisualLabelElement* selectedElement,
                                       TElementSubStyle justCreatedElementSubStyle,
                                       const TDataRec* dynamicData, bool showDataTab,
                                       QWidget* parent)
    : QDialog(parent),
      labelElements_(std::move(labelElements)),
      selectedElement_(selectedElement),
      dynamicData_(std::make_unique<TDataRec>()),
      justCreatedElementSubStyle_(justCreatedElementSubStyle),
      showDataTab_(showDataTab) {
  setObjectName(kFormName);
  setWindowTitle(QStringLiteral("Element properties"));
  setMinimumSize(1100, 700);
  // The record is copied, so the pages work on the dialog's own data; without a record the copy
  // stays as constructed.
  if (dynamicData) dynamicData_->Assign(dynamicData);
  tmpSelectedElement_.reset(CreateWorkingCopy());

  pages_ = new QTabWidget(this);
  pages_->setObjectName(QStringLiteral("pctrlMain"));
  auto* bottom = new QHBoxLayout;
  apply_ = new QPushButton(QStringLiteral("Apply"), this);
  apply_->setObjectName(QStringLiteral("btnApply"));
  apply_->setToolTip(QStringLiteral("Apply (Ctrl+Enter)"));
  close_ = new QPushButton(QStringLiteral("Close"), this);
  close_->setObjectName(QStringLiteral("btnCancel"));
  close_->setToolTip(QStringLiteral("Close (Esc)"));
  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setObjectName(QStringLiteral("btnOK"));
  ok_->setToolTip(QStringLiteral("OK (Shift+Enter)"));
  // Without this a focused button would take a plain Enter as a click and could close the dialog
  // by accident.
  for (QPushButton* button : {apply_, close_, ok_}) button->setAutoDefault(false);
  // Stays off until a page reports a change through PageChanged.
  apply_->setEnabled(false);
  bottom->addWidget(apply_);
  bottom->addStretch();
  bottom->addWidget(close_);
  bottom->addWidget(ok_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages_, 1);
  layout->addLayout(bottom);
  connect(apply_, &QPushButton::clicked, this, [this] { Apply(); });
  connect(close_, &QPushButton::clicked, this, &QDialog::reject);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  // Shift+Enter is taken before the focused control sees it (a text editor would type it).
  qApp->installEventFilter(this);
  // Return and the keypad's Enter are different keys to Qt, so each needs its own shortcut.
  for (const QKeySequence& keys :
       {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)})
    connect(new QShortcut(keys, this), &QShortcut::activated, this, [this] { Apply(); });

  // The order is fixed: the pages are handed this dialog and are added to pages_, and
  // FirstActivation then selects among them and loads them.
  CreatePages();
  FirstActivation();
}

// Removed first, before the members go, so that no event passes through the filter of a
// half-destroyed dialog.
TElementProperties::~TElementProperties() { qApp->removeEventFilter(this); }

// As an application-wide filter this sees the events of all windows, so it acts only on key
// presses for widgets whose window is this dialog. Shift must be the sole modifier, which is why
// the keypad's Enter, carrying the keypad modifier as well, goes on to normal handling.
bool TElementProperties::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window() == this) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        key->modifiers() == Qt::ShiftModifier) {
      accept();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

bool TElementProperties::Execute(const std::vector<TVisualLabelElement*>& labelElements,
                                 TVisualLabelElement* selectedElement,
                                 TElementSubStyle justCreatedElementSubStyle,
                                 const TDataRec* dynamicData, bool showDataTab, QWidget* parent) {
  if (selectedElement == nullptr || selectedElement->Source() == nullptr) return false;
  // Building the pages may take a while. The override cursor is a stack, so it has to be popped
  // once on either path, and before exec, or the whole modal session would show the wait cursor.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  std::unique_ptr<TElementProperties> dialog;
  try {
    if (parent == nullptr) parent = WindowFromHandle(GetDialogParentHandle());
    dialog = std::make_unique<TElementProperties>(labelElements, selectedElement,
                                                  justCreatedElementSubStyle, dynamicData,
                                                  showDataTab, parent);
  } catch (...) {
    QApplication::restoreOverrideCursor();
    throw;
  }
  QApplication::restoreOverrideCursor();
  RestoreFormPlacement(*dialog, kFormName);
  RegisterUsage(QStringLiteral("templateObjectPropertiesForm::show"));
  const int result = dialog->exec();
  RegisterUsage(QStringLiteral("templateObjectPropertiesForm::close"));
  // Placement is saved however the dialog ended, with OK or with Close.
  SaveFormPlacement(*dialog, kFormName);
  return result == QDialog::Accepted;
}

TVisualLabelElement* TElementProperties::CreateWorkingCopy() const {
  if (selectedElement_ == nullptr || selectedElement_->Source() == nullptr) return nullptr;
  return new TVisualLabelElement(selectedElement_->Source(), nullptr, true);
}

// Builds the tabs in the order of the kind's row. An id without a factory, or whose factory
// returns null, gets an empty page captioned from its definition, or with the bare id if it has
// none.
void TElementProperties::CreatePages() {
  const TElementKindGui& kind = ElementKindGuiOf(selectedElement_->Source()->ElementType());
  for (const char* pageId : kind.Pages) {
    const QString id = QString::fromLatin1(pageId);
    TElementPropertyPage* page = nullptr;
    if (const TElementPropertyPageFactory factory = ElementPropertyPageFactory(id))
      page = factory(this);
    if (page == nullptr) {
      const TPropertyPageDef* def = PropertyPageDef(id);
      page = new TNamedEmptyPage(this, def ? QString::fromLatin1(def->Caption) : id);
    }
    page->setObjectName(id);
    pages_->addTab(page, page->Caption());
    // Entries are added in step with the tabs, so an index into pageEntries_ is also the tab
    // index. ShowPage, CurrentPageId and UpdateControls rely on this.
    pageEntries_.push_back({id, page});
  }
  // Connected only after the tabs exist, because adding the first tab already emits currentChanged
  // and would overwrite the remembered page. The loading_ check likewise keeps out switches the
  // dialog makes itself while loading.
  connect(pages_, &QTabWidget::currentChanged, this, [this](int index) {
    if (!loading_ && index >= 0 && index < static_cast<int>(pageEntries_.size()))
      LastPageId() = pageEntries_[static_cast<std::size_t>(index)].Id;
  });
}

// Chooses the starting page: the kind's data page if the caller asked for it, else the one last
// used. If this kind lacks that page, ShowPage changes nothing and the first tab stays. With
// loading_ set, the choice is not remembered as the user's.
void TElementProperties::FirstActivation() {
  loading_ = true;
  if (showDataTab_) {
    ShowPage(
        QString::fromLatin1(ElementKindGuiOf(selectedElement_->Source()->ElementType()).DataPage));
  } else if (!LastPageId().isEmpty()) {
    ShowPage(LastPageId());
  }
  loading_ = false;
  LoadFromElement();
  setWindowTitle(windowTitle() + QStringLiteral(" #") +
                 QString::number(selectedElement_->Source()->ID()));
}

// Focus is set on the first show only, so hiding and showing the dialog again does not move it.
void TElementProperties::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (activated_) return;
  activated_ = true;
  if (QWidget* page = pages_->currentWidget()) page->setFocus();
}

void TElementProperties::LoadFromElement(bool withPointsAndSides) {
  // The previous value is put back rather than false, so a load or update nested in another one
  // does not end the outer one's loading state too early.
  const bool wasLoading = loading_;
  loading_ = true;
  const TVisualLabelElement& element = *selectedElement_;
  // Copied before the pages load, since they show these copies. Passing false keeps side edits
  // that have not been applied yet.
  if (withPointsAndSides) {
    aPoints_->Assign(element.Source()->Points());
    aSides_->Assign(element.Source()->Sides());
  }
  // Controls filled here may signal changes; with loading_ set, PageChanged ignores them and Apply
  // stays as it was.
  for (const TPageEntry& entry : pageEntries_) entry.Page->LoadFrom(element);
  loading_ = wasLoading;
  UpdateControls();
}

void TElementProperties::UpdateControls() {
  const bool wasLoading = loading_;
  loading_ = true;
  for (const TPageEntry& entry : pageEntries_) entry.Page->UpdateControls();
  // The tab is hidden, not removed, so indexes still match pageEntries_ and the page still takes
  // part in Apply.
  for (std::size_t i = 0; i < pageEntries_.size(); ++i)
    if (pageEntries_[i].Id == QLatin1String(PropertyPageIds::TextStyle))
      pages_->setTabVisible(static_cast<int>(i), textFormat_ != etfRTF);
  loading_ = wasLoading;
}

// The early return spares all pages a refresh when the format is unchanged, and ends the round if
// a page sets the same format again during UpdateControls.
void TElementProperties::SetTextFormat(TElementTextFormat value) {
  if (textFormat_ == value) return;
  textFormat_ = value;
  UpdateControls();
}

const TUnitOfLengthClass& TElementProperties::UnitOfLength() const {
  // Static because a reference is returned; it is the fallback when there are no user settings.
  static const TUnitOfLengthClass millimetres;
  const TUserSettings* settings = CurrentUserSettings();
  return settings ? settings->UnitOfLengthClass : millimetres;
}

// Collects distinct colours in element order, and within an element brush 1, brush 2, border,
// font. If the first element has 0000FF00 for both brushes and 00000000 for border and font, the
// list starts "ColorA=0000FF00", "ColorB=00000000". It stops at 16 entries, so the letters run
// from A to P at most.
QStringList TElementProperties::CustomColors() const {
  QStringList colors;
  QStringList values;
  if (selectedElement_->Owner == nullptr) return colors;
  for (TVisualLabelElement* element : *selectedElement_->Owner->VisualElements) {
    const TLabelElement* source = element->Source();
    for (TColor color : {source->BrushColor1(), source->BrushColor2(), source->BorderColor1(),
                         source->FontColor1()}) {
      const QString hex = ColorHex(color);
      if (values.contains(hex)) continue;
      values.append(hex);
      colors.append(QStringLiteral("Color") + QChar(static_cast<char16_t>(u'A' + colors.size())) +
                    u'=' + hex);
      if (colors.size() == 16) return colors;
    }
  }
  return colors;
}

void TElementProperties::PageChanged() {
  if (!loading_) apply_->setEnabled(true);
}

bool TElementProperties::Apply() {
  TLabelElement& source = *selectedElement_->Source();
  TVisualLabel* label = selectedElement_->VisualLabel();
  // Errors are gathered instead of stopping at the first, so the user sees all refusals in one
  // message. Pages that accepted their values have already written them by then.
  QStringList errors;
  // One label update: the designer records the whole apply as one undo step.
  if (label) label->BeginUpdate();
  source.BeginUpdate();
  // Cleared for each apply; a page may set it again through SetStarChanged while the loop below
  // runs.
  starChanged_ = false;
  try {
    // The name first and the text late, as the pages depend on each other's values.
    static const char* const order[] = {PropertyPageIds::Info,
                                        PropertyPageIds::Shape,
                                        PropertyPageIds::SizeAndPosition,
                                        PropertyPageIds::TextFormatting,
                                        PropertyPageIds::TextStyle,
                                        PropertyPageIds::Image,
                                        PropertyPageIds::Barcode,
                                        PropertyPageIds::Border,
                                        PropertyPageIds::Data,
                                        PropertyPageIds::Background,
                                        PropertyPageIds::Visibility,
                                        PropertyPageIds::FormControl,
                                        PropertyPageIds::CounterSettings,
                                        PropertyPageIds::RecordDetails};
    // Pages the element's kind does not have are skipped. A page whose id is missing from this
    // list would never be applied.
    for (const char* id : order)
      if (TElementPropertyPage* page = Page(QString::fromLatin1(id))) {
        const QString error = page->ApplyTo(*selectedElement_);
        if (!error.isEmpty()) errors.append(error);
      }
    // Done after all pages, so the edited copies have the last word on points and sides, unless a
    // star change rebuilt them in the element.
    if (!starChanged_) {
      source.Points().Assign(*aPoints_);
      source.Sides().Assign(*aSides_);
    }
  } catch (...) {
    // An exception skips the remaining pages and the points and sides. It is turned into an error
    // text and not passed on, so both updates begun above are still ended.
    errors.append(CurrentExceptionMessage());
  }
  source.EndUpdate();
  source.DoOnChange({});
  // The working copy follows the element even when some page reported an error, as the other
  // pages' values are in the element by now.
  if (tmpSelectedElement_) tmpSelectedElement_->Source()->Assign(source);
  // Still inside the label's update, so the changes of the anchor targets belong to the same undo
  // step.
  NotifyAnchorTargets();
  if (label) label->EndUpdate();
  // Shows what the element really holds now: a refused entry gives way to the stored value, and
  // the point and side copies are taken afresh.
  LoadFromElement();
  apply_->setEnabled(false);

  // Only a notice: a circular dependency is not added to the errors, so Apply can still return
  // true and OK can still close the dialog.
  if (TVisualLabelElement::IsCircularDependency(selectedElement_, nullptr))
    ShowQuestion(QString(), GetLangConst(QStringLiteral("cMsg341")), {}, dbYes, 0, 0, dtError);
  if (!errors.isEmpty()) ShowQuestion(QString(), errors.join(u'\n'), {}, dbYes, 0, 0, dtError);
  return errors.isEmpty();
}

void TElementProperties::NotifyAnchorTargets() {
  const TLabelElement& source = *selectedElement_->Source();
  TVisualDesign* design = selectedElement_->Owner;
  if (design == nullptr) return;
  // Relies on the anchor types that refer to another element being ordered from oatObjectLeft
  // upwards. Sides anchored otherwise yield -1, which the loop below skips.
  const int ids[] = {
      source.AnchorLeftType() >= oatObjectLeft ? source.AnchorLeftObjectID() : -1,
      source.AnchorTopType() >= oatObjectLeft ? source.AnchorTopObjectID() : -1,
      source.AnchorRightType() >= oatObjectLeft ? source.AnchorRightObjectID() : -1,
      source.AnchorBottomType() >= oatObjectLeft ? source.AnchorBottomObjectID() : -1};
  for (TVisualLabelElement* other : *design->VisualElements) {
    if (other == selectedElement_) continue;
    // The break reports a target once even if several sides are anchored to it: with ids 7, 7, -1,
    // 7, element 7 gets one call.
    for (int id : ids)
      if (id >= 0 && static_cast<quint32>(id) == other->Source()->ID()) {
        other->Source()->DoOnChange({});
        break;
      }
  }
}

// After the apply, an element with text closes at once. One whose text is blank apart from its
// content type marker may lead to a question, depending on its kind. Closing without OK runs the
// same check, on the text the element already holds.
bool TElementProperties::CanClose(int result) {
  // A value a page refused keeps the dialog open, with the refusal shown.
  if (result == QDialog::Accepted && !Apply()) return false;
  const TLabelElement& source = *selectedElement_->Source();
  if (!StripContentTypeMarker(source.Text()).trimmed().isEmpty()) return true;
  const TElementKindGui& kind = ElementKindGuiOf(source.ElementType());
  QString key;
  if (!kind.AsksForMissingText) return true;
  // The kind's own question comes first, then a newly created text element, then a dynamic
  // background image, then a shape with nothing visible: clear border and fill and no static
  // image. If no case fits, the dialog closes without asking.
  if (kind.MissingTextQuestion)
    key = QString::fromLatin1(kind.MissingTextQuestion);
  else if (justCreatedElementSubStyle_ == essText)
    key = QStringLiteral("cMsg697");
  else if (source.BackgroundImage_LoadDynamicImage())
    key = QStringLiteral("cMsg698");
  else if (source.Kind().IsShape && source.BorderType() == ebtClear &&
           source.BrushType() == ebtClear && !source.BackgroundImage_StaticBinary().HasImage() &&
           source.BackgroundImage_StaticSVG().isEmpty())
    key = QStringLiteral("cMsg697");
  if (key.isEmpty()) return true;
  // Brought to the front before asking, so the user who stays is already where the content is
  // entered.
  ShowPage(QString::fromLatin1(PropertyPageIds::Data));
  // The language text holds line breaks as the typed characters \r\n, which are turned into real
  // ones here.
  const QString text = GetLangConst(key).replace(QLatin1String("\\r\\n"), QLatin1String("\r\n"));
  // Only No closes the dialog; Yes keeps it open. After OK the values are applied already,
  // whatever the answer.
  return ShowQuestion(QString(), text, {}, dbYesNo, 0, 0, dtAuto) == mrNo;
}

// QDialog's accept and reject both end here, so this one override puts the close check on OK,
// Close, Esc and Shift+Enter alike.
void TElementProperties::done(int result) {
  if (!CanClose(result)) return;
  QDialog::done(result);
}

TElementPropertyPage* TElementProperties::Page(const QString& pageId) const {
  for (const TPageEntry& entry : pageEntries_)
    if (entry.Id == pageId) return entry.Page;
  return nullptr;
}

// Includes pages whose tab is hidden at the moment, unlike ShownPageCaptions.
QStringList TElementProperties::PageIds() const {
  QStringList ids;
  for (const TPageEntry& entry : pageEntries_) ids.append(entry.Id);
  return ids;
}

QStringList TElementProperties::ShownPageCaptions() const {
  QStringList captions;
  for (int i = 0; i < pages_->count(); ++i)
    if (pages_->isTabVisible(i)) captions.append(pages_->tabText(i));
  return captions;
}

// False when the kind has no such page or its tab is hidden; the current page then stays.
bool TElementProperties::ShowPage(const QString& pageId) {
  for (std::size_t i = 0; i < pageEntries_.size(); ++i)
    if (pageEntries_[i].Id == pageId && pages_->isTabVisible(static_cast<int>(i))) {
      pages_->setCurrentIndex(static_cast<int>(i));
      return true;
    }
  return false;
}

// Empty when there is no current tab, for which Qt reports index -1.
QString TElementProperties::CurrentPageId() const {
  const int index = pages_->currentIndex();
  if (index < 0 || index >= static_cast<int>(pageEntries_.size())) return {};
  return pageEntries_[static_cast<std::size_t>(index)].Id;
}

}  // namespace kp
