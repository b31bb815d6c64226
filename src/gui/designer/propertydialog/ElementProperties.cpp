// The element property dialog's frame: page list by element kind, apply cycle and close check.
#include "gui/designer/propertydialog/ElementProperties.h"

#include "foundation/ContentType.h"
#include "foundation/Exceptions.h"
#include "foundation/LangConst.h"
#include "foundation/UserInteraction.h"
#include "model/ModelContext.h"
#include "model/data/DataRec.h"
#include "model/settings/UnitOfLength.h"
#include "model/settings/UsageInfo.h"
#include "model/settings/UserSettings.h"
#include "gui/designer/propertydialog/DataSourcePage.h"
#include "gui/designer/propertydialog/DetailsPage.h"
#include "gui/designer/propertydialog/ElementPropertyPage.h"
#include "gui/designer/propertydialog/SizeAndPositionPage.h"
#include "gui/designer/propertydialog/VisibilityPage.h"
#include "render/VisualDesign.h"
#include "render/VisualLabel.h"
#include "render/VisualLabelElement.h"
#include "render/VisualLabelElements.h"
#include "gui/shell/DialogParent.h"
#include "gui/shell/FormPlacement.h"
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

const QString kFormName = QStringLiteral("TElementProperties");

// The page last chosen by the user, for the whole program run.
QString& LastPageId() {
  static QString id;
  return id;
}

struct TPageKind {
  const char* Id;
  const char* Caption;
  // Element kinds that show the page; none given: every kind.
  std::vector<TElementType> Only;
  std::vector<TElementType> Except;
};

// The dialog's pages in the order shown.
const std::vector<TPageKind>& PageKinds() {
  static const std::vector<TPageKind> kinds = {
      {PropertyPageIds::Barcode, "Barcode", {eltBarcode}, {}},
      {PropertyPageIds::Data, "Data source", {}, {eltCounter}},
      {PropertyPageIds::CounterSettings, "Serial number settings", {eltCounter}, {}},
      {PropertyPageIds::TextFormatting, "Text formatting", {}, {}},
      {PropertyPageIds::TextStyle, "Text properties", {}, {}},
      {PropertyPageIds::Border, "Border", {}, {}},
      {PropertyPageIds::Background, "Background", {}, {}},
      {PropertyPageIds::Image, "Image", {}, {}},
      {PropertyPageIds::Shape, "Shape", {}, {}},
      {PropertyPageIds::SizeAndPosition, "Size and position", {}, {}},
      {PropertyPageIds::Visibility, "Visibility", {}, {}},
      {PropertyPageIds::FormControl, "Form control", {eltFormControl}, {}},
      {PropertyPageIds::RecordDetails, "Record details", {}, {}},
      {PropertyPageIds::Info, "Details", {}, {}},
  };
  return kinds;
}

bool Shows(const TPageKind& kind, TElementType type) {
  auto has = [type](const std::vector<TElementType>& list) {
    return std::find(list.begin(), list.end(), type) != list.end();
  };
  if (!kind.Only.empty()) return has(kind.Only);
  return !has(kind.Except);
}

// A page whose library has not registered it: its caption and nothing to edit.
class TNamedEmptyPage : public TElementPropertyPage {
 public:
  TNamedEmptyPage(TElementProperties* dialog, const QString& caption)
      : TElementPropertyPage(dialog), fCaption(caption) {
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
  }
  QString Caption() const override { return fCaption; }
  void LoadFrom(const TVisualLabelElement&) override {}
  QString ApplyTo(TVisualLabelElement&) override { return {}; }

 private:
  QString fCaption;
};

// The pages this library builds; a registration replaces them.
TElementPropertyPage* CreateOwnPage(const QString& id, TElementProperties* dialog) {
  if (id == QLatin1String(PropertyPageIds::Data)) return new TDataSourcePage(dialog);
  if (id == QLatin1String(PropertyPageIds::SizeAndPosition))
    return new TSizeAndPositionPage(dialog);
  if (id == QLatin1String(PropertyPageIds::Visibility)) return new TVisibilityPage(dialog);
  if (id == QLatin1String(PropertyPageIds::Info)) return new TDetailsPage(dialog);
  return nullptr;
}

QString ColorHex(TColor color) {
  return QStringLiteral("%1").arg(static_cast<quint32>(color), 8, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

bool TElementProperties::EditFormula(QString& text, TContentType type) {
  if (const auto& edit = DesignerContext().Editors.EditFormula)
    return edit(text, type, *fSelectedElement, fDynamicData.get());
  bool ok = false;
  const QString result =
      QInputDialog::getMultiLineText(this, QStringLiteral("Formula"), QString(), text, &ok);
  if (!ok) return false;
  text = result;
  return true;
}

TElementProperties::TElementProperties(std::vector<TVisualLabelElement*> labelElements,
                                       TVisualLabelElement* selectedElement,
                                       TElementSubStyle justCreatedElementSubStyle,
                                       const TDataRec* dynamicData, bool showDataTab,
                                       QWidget* parent)
    : QDialog(parent),
      fLabelElements(std::move(labelElements)),
      fSelectedElement(selectedElement),
      fDynamicData(std::make_unique<TDataRec>()),
      fJustCreatedElementSubStyle(justCreatedElementSubStyle),
      fShowDataTab(showDataTab) {
  setObjectName(kFormName);
  setWindowTitle(QStringLiteral("Element properties"));
  setMinimumSize(1100, 700);
  if (dynamicData) fDynamicData->Assign(dynamicData);
  fTmpSelectedElement.reset(CreateWorkingCopy());

  fPages = new QTabWidget(this);
  fPages->setObjectName(QStringLiteral("pctrlMain"));
  auto* bottom = new QHBoxLayout;
  fApply = new QPushButton(QStringLiteral("Apply"), this);
  fApply->setObjectName(QStringLiteral("btnApply"));
  fApply->setToolTip(QStringLiteral("Apply (Ctrl+Enter)"));
  fClose = new QPushButton(QStringLiteral("Close"), this);
  fClose->setObjectName(QStringLiteral("btnCancel"));
  fClose->setToolTip(QStringLiteral("Close (Esc)"));
  fOk = new QPushButton(QStringLiteral("OK"), this);
  fOk->setObjectName(QStringLiteral("btnOK"));
  fOk->setToolTip(QStringLiteral("OK (Shift+Enter)"));
  for (QPushButton* button : {fApply, fClose, fOk}) button->setAutoDefault(false);
  fApply->setEnabled(false);
  bottom->addWidget(fApply);
  bottom->addStretch();
  bottom->addWidget(fClose);
  bottom->addWidget(fOk);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(fPages, 1);
  layout->addLayout(bottom);
  connect(fApply, &QPushButton::clicked, this, [this] { Apply(); });
  connect(fClose, &QPushButton::clicked, this, &QDialog::reject);
  connect(fOk, &QPushButton::clicked, this, &QDialog::accept);
  // Shift+Enter is taken before the focused control sees it (a text editor would type it).
  qApp->installEventFilter(this);
  for (const QKeySequence& keys :
       {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)})
    connect(new QShortcut(keys, this), &QShortcut::activated, this, [this] { Apply(); });

  CreatePages();
  FirstActivation();
}

TElementProperties::~TElementProperties() { qApp->removeEventFilter(this); }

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
  SaveFormPlacement(*dialog, kFormName);
  return result == QDialog::Accepted;
}

TVisualLabelElement* TElementProperties::CreateWorkingCopy() const {
  if (fSelectedElement == nullptr || fSelectedElement->Source() == nullptr) return nullptr;
  return new TVisualLabelElement(fSelectedElement->Source(), nullptr, true);
}

void TElementProperties::CreatePages() {
  const TElementType type = fSelectedElement->Source()->ElementType();
  for (const TPageKind& kind : PageKinds()) {
    if (!Shows(kind, type)) continue;
    const QString id = QString::fromLatin1(kind.Id);
    TElementPropertyPage* page = nullptr;
    if (const TElementPropertyPageFactory factory = ElementPropertyPageFactory(id))
      page = factory(this);
    if (page == nullptr) page = CreateOwnPage(id, this);
    if (page == nullptr) page = new TNamedEmptyPage(this, QString::fromLatin1(kind.Caption));
    page->setObjectName(id);
    fPages->addTab(page, page->Caption());
    fPageEntries.push_back({id, page});
  }
  connect(fPages, &QTabWidget::currentChanged, this, [this](int index) {
    if (!fLoading && index >= 0 && index < static_cast<int>(fPageEntries.size()))
      LastPageId() = fPageEntries[static_cast<std::size_t>(index)].Id;
  });
}

void TElementProperties::FirstActivation() {
  const TElementType type = fSelectedElement->Source()->ElementType();
  fLoading = true;
  if (fShowDataTab) {
    if (type == eltBarcode)
      ShowPage(QString::fromLatin1(PropertyPageIds::Barcode));
    else if (type == eltCounter)
      ShowPage(QString::fromLatin1(PropertyPageIds::CounterSettings));
    else
      ShowPage(QString::fromLatin1(PropertyPageIds::Data));
  } else if (!LastPageId().isEmpty()) {
    ShowPage(LastPageId());
  }
  fLoading = false;
  LoadFromElement();
  setWindowTitle(windowTitle() + QStringLiteral(" #") +
                 QString::number(fSelectedElement->Source()->ID()));
}

void TElementProperties::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (fActivated) return;
  fActivated = true;
  if (QWidget* page = fPages->currentWidget()) page->setFocus();
}

void TElementProperties::LoadFromElement() {
  fLoading = true;
  const TVisualLabelElement& element = *fSelectedElement;
  for (const TPageEntry& entry : fPageEntries) entry.Page->LoadFrom(element);
  fLoading = false;
  UpdateControls();
}

void TElementProperties::UpdateControls() {
  const bool wasLoading = fLoading;
  fLoading = true;
  for (const TPageEntry& entry : fPageEntries) entry.Page->UpdateControls();
  for (std::size_t i = 0; i < fPageEntries.size(); ++i)
    if (fPageEntries[i].Id == QLatin1String(PropertyPageIds::TextStyle))
      fPages->setTabVisible(static_cast<int>(i), fTextFormat != etfRTF);
  fLoading = wasLoading;
}

void TElementProperties::SetTextFormat(TElementTextFormat value) {
  if (fTextFormat == value) return;
  fTextFormat = value;
  UpdateControls();
}

const TUnitOfLengthClass& TElementProperties::UnitOfLength() const {
  static const TUnitOfLengthClass millimetres;
  const TUserSettings* settings = CurrentUserSettings();
  return settings ? settings->UnitOfLengthClass : millimetres;
}

QStringList TElementProperties::CustomColors() const {
  QStringList colors;
  QStringList values;
  if (fSelectedElement->Owner == nullptr) return colors;
  for (TVisualLabelElement* element : *fSelectedElement->Owner->VisualElements) {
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
  if (!fLoading) fApply->setEnabled(true);
}

bool TElementProperties::Apply() {
  TLabelElement& source = *fSelectedElement->Source();
  TVisualLabel* label = fSelectedElement->VisualLabel();
  QStringList errors;
  // One label update: the designer records the whole apply as one undo step.
  if (label) label->BeginUpdate();
  source.BeginUpdate();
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
    for (const char* id : order)
      if (TElementPropertyPage* page = Page(QString::fromLatin1(id))) {
        const QString error = page->ApplyTo(*fSelectedElement);
        if (!error.isEmpty()) errors.append(error);
      }
  } catch (...) {
    errors.append(CurrentExceptionMessage());
  }
  source.EndUpdate();
  source.DoOnChange({});
  if (fTmpSelectedElement) fTmpSelectedElement->Source()->Assign(source);
  NotifyAnchorTargets();
  if (label) label->EndUpdate();
  LoadFromElement();
  fApply->setEnabled(false);

  if (TVisualLabelElement::IsCircularDependency(fSelectedElement, nullptr))
    ShowQuestion(QString(), GetLangConst(QStringLiteral("cMsg341")), {}, dbYes, 0, 0, dtError);
  if (!errors.isEmpty()) ShowQuestion(QString(), errors.join(u'\n'), {}, dbYes, 0, 0, dtError);
  return errors.isEmpty();
}

void TElementProperties::NotifyAnchorTargets() {
  const TLabelElement& source = *fSelectedElement->Source();
  TVisualDesign* design = fSelectedElement->Owner;
  if (design == nullptr) return;
  const int ids[] = {
      source.AnchorLeftType() >= oatObjectLeft ? source.AnchorLeftObjectID() : -1,
      source.AnchorTopType() >= oatObjectLeft ? source.AnchorTopObjectID() : -1,
      source.AnchorRightType() >= oatObjectLeft ? source.AnchorRightObjectID() : -1,
      source.AnchorBottomType() >= oatObjectLeft ? source.AnchorBottomObjectID() : -1};
  for (TVisualLabelElement* other : *design->VisualElements) {
    if (other == fSelectedElement) continue;
    for (int id : ids)
      if (id >= 0 && static_cast<quint32>(id) == other->Source()->ID()) {
        other->Source()->DoOnChange({});
        break;
      }
  }
}

bool TElementProperties::CanClose(int result) {
  if (result == QDialog::Accepted) Apply();
  const TLabelElement& source = *fSelectedElement->Source();
  if (!StripContentTypeMarker(source.Text()).trimmed().isEmpty()) return true;
  const TElementType type = source.ElementType();
  QString key;
  if (type == eltFormControl || type == eltCounter) return true;
  if (type == eltBarcode)
    key = QStringLiteral("cMsg696");
  else if (fJustCreatedElementSubStyle == essText)
    key = QStringLiteral("cMsg697");
  else if (source.BackgroundImage_LoadDynamicImage())
    key = QStringLiteral("cMsg698");
  else if (type <= eltArc && source.BorderType() == ebtClear && source.BrushType() == ebtClear &&
           !source.BackgroundImage_StaticBinary().HasImage() &&
           source.BackgroundImage_StaticSVG().isEmpty())
    key = QStringLiteral("cMsg697");
  if (key.isEmpty()) return true;
  ShowPage(QString::fromLatin1(PropertyPageIds::Data));
  const QString text = GetLangConst(key).replace(QLatin1String("\\r\\n"), QLatin1String("\r\n"));
  return ShowQuestion(QString(), text, {}, dbYesNo, 0, 0, dtAuto) == mrNo;
}

void TElementProperties::done(int result) {
  if (!CanClose(result)) return;
  QDialog::done(result);
}

TElementPropertyPage* TElementProperties::Page(const QString& pageId) const {
  for (const TPageEntry& entry : fPageEntries)
    if (entry.Id == pageId) return entry.Page;
  return nullptr;
}

QStringList TElementProperties::PageIds() const {
  QStringList ids;
  for (const TPageEntry& entry : fPageEntries) ids.append(entry.Id);
  return ids;
}

QStringList TElementProperties::ShownPageCaptions() const {
  QStringList captions;
  for (int i = 0; i < fPages->count(); ++i)
    if (fPages->isTabVisible(i)) captions.append(fPages->tabText(i));
  return captions;
}

bool TElementProperties::ShowPage(const QString& pageId) {
  for (std::size_t i = 0; i < fPageEntries.size(); ++i)
    if (fPageEntries[i].Id == pageId && fPages->isTabVisible(static_cast<int>(i))) {
      fPages->setCurrentIndex(static_cast<int>(i));
      return true;
    }
  return false;
}

QString TElementProperties::CurrentPageId() const {
  const int index = fPages->currentIndex();
  if (index < 0 || index >= static_cast<int>(fPageEntries.size())) return {};
  return fPageEntries[static_cast<std::size_t>(index)].Id;
}

}  // namespace kp
