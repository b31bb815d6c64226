#include "gui/designer/commands/ElementInsertCommands.h"

#include "barcode/AllBarcodes.h"
#include "barcode/BarcodeTypes.h"
#include "gui/designer/commands/ElementEditCommands.h"
#include "gui/designer/commands/KindIcons.h"
#include "gui/designer/window/frmLabelDesigner.h"
#include "gui/designer/surface/LabelDesigner.h"
#include "foundation/ContentType.h"
#include "foundation/Fonts.h"
#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "foundation/Result.h"
#include "foundation/UserInteraction.h"
#include "model/settings/AppSettings.h"
#include "render/ImageSources.h"
#include "render/VisualDesign.h"
#include "render/VisualLabel.h"
#include "render/VisualLabelElement.h"
#include "template/Design.h"
#include "template/LabelElement.h"

#include <QAction>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <array>

namespace kp {

namespace {

enum TSelectorKind { skNone, skShapes, skFormControls };

const QString kFromFile = QStringLiteral("LoadImage_FromFile");
const QString kFromClipboard = QStringLiteral("LoadImage_FromClipboard");
const QString kByLink = QStringLiteral("LoadImage_ByLink");
const QString kDynamicLoading = QStringLiteral("LoadImage_DynamicLoading");
const QString kIconFont = QStringLiteral("FontAwesome");

const TUserSettings* User() {
  const TAppSettings* settings = AppSettings();
  return settings ? &settings->UserSettings : nullptr;
}

QString ProgramFont() {
  try {
    return DefaultFontFamily();
  } catch (...) {
    return {};
  }
}

}  // namespace

struct TElementInsertCommands::TCommand {
  const char* name;
  const char* caption;
  QKeySequence shortcut;
  TElementType type;
  TPolygonType polygon;
  TFormControlType control;
  TElementSubStyle style;
  float yFactor;
  bool before;
  int selector;
};

namespace {

using TCommand = TElementInsertCommands::TCommand;

QKeySequence Ctrl(int key) { return QKeySequence(Qt::CTRL | key); }

// The tool bar order; shapes and form controls sit in their selector's menu.
const std::array<TCommand, 25>& Commands() {
  static const std::array<TCommand, 25> commands = {{
      {"ObjectsNone", "Select", {}, eltUnknown, posRect, fctUnknown, essNormal, 0, false, skNone},
      {"ObjectsText", "Text", {}, eltPolygon, posRect, fctInputField, essText, 0.2F, true, skNone},
      {"ObjectsRectangle", "Rectangle", Ctrl(Qt::Key_1), eltPolygon, posRect, fctInputField,
       essNormal, 0.5F, false, skShapes},
      {"ObjectsLine",
       "Line",
       {},
       eltLine,
       posRect,
       fctInputField,
       essNormal,
       0.5F,
       false,
       skShapes},
      {"ObjectsRoundRect", "Rounded rectangle", Ctrl(Qt::Key_2), eltRoundRectangle, posRect,
       fctInputField, essNormal, 0.5F, false, skShapes},
      {"ObjectsEllipse", "Ellipse/circle", Ctrl(Qt::Key_3), eltEllipse, posRect, fctInputField,
       essNormal, 0.5F, false, skShapes},
      {"ObjectsTriangle", "Triangle", Ctrl(Qt::Key_4), eltPolygon, posTri, fctInputField, essNormal,
       0.5F, false, skShapes},
      {"ObjectsRhomboid", "Rhombus", Ctrl(Qt::Key_5), eltPolygon, posRhomb, fctInputField,
       essNormal, 0.5F, false, skShapes},
      {"ObjectsPentagon", "Pentagon", Ctrl(Qt::Key_6), eltPolygon, posPent, fctInputField,
       essNormal, 0.5F, false, skShapes},
      {"ObjectsHexagon", "Hexagon", Ctrl(Qt::Key_7), eltPolygon, posHex, fctInputField, essNormal,
       0.5F, false, skShapes},
      {"ObjectsArc", "Arc", {}, eltArc, posRect, fctInputField, essNormal, 0.5F, false, skShapes},
      {"ObjectsPie", "Pie", {}, eltPie, posRect, fctInputField, essNormal, 0.5F, false, skShapes},
      {"ObjectsStar", "Star", Ctrl(Qt::Key_8), eltPolygon, posStar, fctInputField, essNormal, 0.5F,
       false, skShapes},
      {"Objects1D", "Barcode", Ctrl(Qt::Key_9), eltBarcode, posRect, fctInputField, essBarcode1D,
       0.265F, true, skNone},
      {"ObjectsQR",
       "2D barcode",
       {},
       eltBarcode,
       posRect,
       fctInputField,
       essBarcode2D,
       0.5F,
       true,
       skNone},
      {"ObjectsPicture",
       "Image",
       {},
       eltPolygon,
       posRect,
       fctInputField,
       essImage,
       0.5F,
       true,
       skNone},
      {"ObjectsIcon", "Icon", {}, eltPolygon, posRect, fctInputField, essIcon, 0.5F, true, skNone},
      {"ObjectsCurrencySymbol",
       "Currency symbol",
       {},
       eltPolygon,
       posRect,
       fctInputField,
       essCurrencySymbol,
       0.2F,
       true,
       skNone},
      {"ObjectsCounter",
       "Serial number (counter)",
       {},
       eltCounter,
       posRect,
       fctInputField,
       essCounter,
       0.2F,
       true,
       skNone},
      {"FormControlsInputField",
       "Input field",
       {},
       eltFormControl,
       posRect,
       fctInputField,
       essNormal,
       0.05F,
       false,
       skFormControls},
      {"FormControlsDropdown",
       "Dropdown",
       {},
       eltFormControl,
       posRect,
       fctDropdown,
       essNormal,
       0.05F,
       false,
       skFormControls},
      {"FormControlsCheckbox",
       "Checkbox",
       {},
       eltFormControl,
       posRect,
       fctCheckbox,
       essNormal,
       0.05F,
       false,
       skFormControls},
      {"FormControlsList",
       "List",
       {},
       eltFormControl,
       posRect,
       fctList,
       essNormal,
       0.5F,
       false,
       skFormControls},
      {"FormControlsButton",
       "Button",
       {},
       eltFormControl,
       posRect,
       fctButton,
       essNormal,
       0.1F,
       false,
       skFormControls},
  }};
  return commands;
}

bool IsIconCommand(const TCommand& command) {
  return command.style == essIcon || command.style == essCurrencySymbol;
}

// The default picture source: a picture file.
QString SelectPictureFile(QString& source) {
  QString chosen;
  if (!UserInteraction().SelectFileToOpen(
          QString(), QString(),
          QStringLiteral("Pictures|*.png;*.jpg;*.jpeg;*.bmp;*.gif;*.tif;*.tiff;*.svg;*.pdf|"
                         "All files|*.*"),
          0, chosen) ||
      chosen.isEmpty())
    return kOperationCanceledByUser;
  source = kFromFile + chosen;
  return {};
}

}  // namespace

TElementInsertCommands::TElementInsertCommands(TfrmLabelDesigner& window,
                                               TElementEditCommands* edits)
    : QObject(&window), fWindow(window), fEdits(edits) {
  setObjectName(QStringLiteral("ElementInsertCommands"));
  SelectImageSource = SelectPictureFile;
  fToolBar = new QToolBar(&window);
  fToolBar->setObjectName(QStringLiteral("acttoolbarShapes"));
  fToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  fToolBar->setIconSize(QSize(20, 20));

  actShapeSelect = new QAction(CommandIcon(QStringLiteral("ObjectsRectangle")),
                               QStringLiteral("Shapes"), &window);
  actShapeSelect->setObjectName(QStringLiteral("actShapeSelect"));
  actFormControlSelect = new QAction(CommandIcon(QStringLiteral("FormControlsInputField")),
                                     QStringLiteral("Form controls"), &window);
  actFormControlSelect->setObjectName(QStringLiteral("actFormControlSelect"));
  auto* shapes = new QMenu(&window);
  auto* controls = new QMenu(&window);
  for (QAction* selector : {actShapeSelect, actFormControlSelect}) selector->setCheckable(true);
  connect(actShapeSelect, &QAction::triggered, this, [this] { RunSelector(skShapes); });
  connect(actFormControlSelect, &QAction::triggered, this, [this] { RunSelector(skFormControls); });

  for (const TCommand& command : Commands()) {
    const QString name = QString::fromLatin1(command.name);
    auto* action = new QAction(CommandIcon(name), QString::fromLatin1(command.caption), &window);
    action->setObjectName(name);
    action->setShortcut(command.shortcut);
    action->setShortcutContext(Qt::WindowShortcut);
    action->setCheckable(true);
    action->setProperty("kpCategory", QStringLiteral("Objects"));
    window.addAction(action);
    window.ActionListEditor().Add(action);
    connect(action, &QAction::triggered, this, [this, &command] { Execute(command); });
    fCommands.emplace_back(&command, action);
    if (command.selector == skShapes) {
      shapes->addAction(action);
      if (!fShapeButton) AddSelector(actShapeSelect, fShapeButton, skShapes);
    } else if (command.selector == skFormControls) {
      controls->addAction(action);
      if (!fFormControlButton)
        AddSelector(actFormControlSelect, fFormControlButton, skFormControls);
    } else {
      fToolBar->addAction(action);
      if (IsIconCommand(command)) action->setVisible(false);
    }
  }
  fShapeButton->setMenu(shapes);
  fFormControlButton->setMenu(controls);

  // Actions update as the window's idle updates do: the surface changes mode on its own.
  auto* timer = new QTimer(this);
  timer->setInterval(150);
  connect(timer, &QTimer::timeout, this, &TElementInsertCommands::UpdateActions);
  timer->start();
  UpdateActions();
}

void TElementInsertCommands::AddSelector(QAction* selector, QToolButton*& button,
                                         int selectorKind) {
  button = new QToolButton(fToolBar);
  button->setObjectName(selectorKind == skShapes ? QStringLiteral("btnShapeSelect")
                                                 : QStringLiteral("btnFormControlSelect"));
  button->setDefaultAction(selector);
  button->setPopupMode(QToolButton::MenuButtonPopup);
  button->setToolButtonStyle(Qt::ToolButtonIconOnly);
  button->setIconSize(fToolBar->iconSize());
  fToolBar->addWidget(button);
}

QAction* TElementInsertCommands::Action(const QString& name) const {
  if (name == QLatin1String("actShapeSelect")) return actShapeSelect;
  if (name == QLatin1String("actFormControlSelect")) return actFormControlSelect;
  for (const auto& [command, action] : fCommands)
    if (action->objectName() == name) return action;
  return nullptr;
}

int& TElementInsertCommands::SelectorTag(int selectorKind) {
  return selectorKind == skShapes ? fShapeTag : fFormControlTag;
}

// The command the selector's tag names, or its fallback.
QAction* TElementInsertCommands::SelectorFallback(int selectorKind) const {
  const int tag = selectorKind == skShapes ? fShapeTag : fFormControlTag;
  const auto& list = fWindow.ActionListEditor().Actions();
  if (tag >= 0 && tag < static_cast<int>(list.size())) return list[static_cast<size_t>(tag)];
  return Action(selectorKind == skShapes ? QStringLiteral("ObjectsRectangle")
                                         : QStringLiteral("FormControlsInputField"));
}

void TElementInsertCommands::RunSelector(int selectorKind) {
  if (QAction* action = SelectorFallback(selectorKind)) action->trigger();
}

void TElementInsertCommands::UpdateSelectorImage(int selectorKind) {
  QAction* selector = selectorKind == skShapes ? actShapeSelect : actFormControlSelect;
  QAction* command = SelectorFallback(selectorKind);
  if (!command || command->icon().cacheKey() == selector->icon().cacheKey()) return;
  selector->setIcon(command->icon());
  QToolButton* button = selectorKind == skShapes ? fShapeButton : fFormControlButton;
  if (button) button->update();
}

void TElementInsertCommands::Execute(const TCommand& command) {
  TLabelDesigner* surface = fWindow.Surface();
  if (!surface || !fWindow.CurrentLabel() || !surface->InsertElementParams) return;
  if (command.type == eltUnknown) {
    surface->SetCommandMode(cmEdit);
    UpdateActions();
    return;
  }
  TInsertElementParams& params = *surface->InsertElementParams;
  params.Init();
  params.ElementType = command.type;
  params.PolygonType = command.polygon;
  if (command.type == eltFormControl) params.FormControlType = command.control;
  params.ElementSubStyle = command.style;
  params.Yfactor = command.yFactor;
  if (command.style == essText) params.ElementText = LangConst("cMsg131");
  params.AfterCreateElementEvent = [this](TVisualLabelElement* element, TInsertElementParams& p,
                                          QString& err) {
    AfterCreateElementEvent(element, p, err);
  };
  if (command.before)
    params.BeforeCreateElementEvent = [this](TInsertElementParams& p, QString& err) {
      BeforeCreateElementEvent(p, err);
    };
  surface->SetCommandMode(cmInsert);
  if (command.selector != skNone) {
    QAction* action = Action(QString::fromLatin1(command.name));
    const auto& list = fWindow.ActionListEditor().Actions();
    const auto found = std::find(list.begin(), list.end(), action);
    SelectorTag(command.selector) =
        found == list.end() ? -1 : static_cast<int>(found - list.begin());
    (command.selector == skShapes ? actShapeSelect : actFormControlSelect)->setChecked(true);
    UpdateSelectorImage(command.selector);
  }
  PrepareInsertion();
  UpdateActions();
}

void TElementInsertCommands::PrepareInsertion() {
  if (TVisualDesign* design = fWindow.CurrentDesign()) design->ClearSelection();
  Format.FontColor = 0;
  Format.BorderColor = 0;
  Format.BrushColor = clNone;
  if (fWindow.Surface()) fWindow.Surface()->update();
}

void TElementInsertCommands::InsertDroppedFiles(const QStringList& files) {
  TLabelDesigner* surface = fWindow.Surface();
  if (files.isEmpty() || !surface || !surface->InsertElementParams) return;
  TInsertElementParams& params = *surface->InsertElementParams;
  params.Init();
  params.ElementType = eltPolygon;
  params.PolygonType = posRect;
  params.ElementSubStyle = essImage;
  params.Param_Str = files.front();
  params.AfterCreateElementEvent = [this](TVisualLabelElement* element, TInsertElementParams& p,
                                          QString& err) {
    AfterCreateElementEvent(element, p, err);
  };
  surface->SetCommandMode(cmInsert);
}

namespace {

QStringList LocalFiles(const QMimeData* data) {
  QStringList files;
  if (data && data->hasUrls())
    for (const QUrl& url : data->urls())
      if (url.isLocalFile()) files << url.toLocalFile();
  return files;
}

}  // namespace

void TElementInsertCommands::HookFileDrops() {
  TLabelDesigner* surface = fWindow.Surface();
  if (!surface) return;
  TLabelDesignerDragOverEvent over = surface->OnDragOver;
  TLabelDesignerDragDropEvent drop = surface->OnDragDrop;
  surface->OnDragOver = [over](QDragMoveEvent* event, const QPointF& at,
                               TVisualLabelElement* element) {
    if (!LocalFiles(event->mimeData()).isEmpty()) return true;
    return over ? over(event, at, element) : false;
  };
  surface->OnDragDrop = [this, drop](QDropEvent* event, const QPointF& at,
                                     TVisualLabelElement* element) {
    const QStringList files = LocalFiles(event->mimeData());
    if (files.isEmpty()) {
      if (drop) drop(event, at, element);
      return;
    }
    try {
      InsertDroppedFiles(files);
    } catch (...) {
      // A failed drop leaves the surface as it was.
      AddToLog(QStringLiteral("InsertDroppedFiles error."), lmtWarn);
    }
  };
}

bool TElementInsertCommands::IsChecked(const TCommand& command,
                                       const TInsertElementParams& p) const {
  switch (command.style) {
    case essText:
    case essCurrencySymbol:
      return p.ElementType == eltPolygon && p.PolygonType == posRect &&
             p.ElementSubStyle == command.style;
    case essCounter:
      return p.ElementType == eltCounter && p.ElementSubStyle == essCounter;
    case essBarcode1D:
    case essBarcode2D:
    case essImage:
    case essIcon:
      return p.ElementSubStyle == command.style;
    default:
      break;
  }
  if (command.type == eltFormControl)
    return p.ElementType == eltFormControl && p.FormControlType == command.control;
  if (command.type == eltPolygon && command.polygon == posRect)
    return p.ElementType == eltPolygon && p.PolygonType == posRect &&
           p.ElementSubStyle == essNormal;
  if (command.type == eltPolygon)
    return p.ElementType == eltPolygon && p.PolygonType == command.polygon;
  return p.ElementType == command.type;
}

void TElementInsertCommands::UpdateActions() {
  TLabelDesigner* surface = fWindow.Surface();
  const bool edit = fWindow.CurrentLabel() != nullptr && fWindow.IsEditMode();
  fToolBar->setVisible(edit && fToolBar->parentWidget() != &fWindow);
  if (!edit || !surface || !surface->InsertElementParams) return;
  const bool inserting = surface->CommandMode() == cmInsert;
  const TInsertElementParams& params = *surface->InsertElementParams;
  for (const auto& [command, action] : fCommands) {
    action->setEnabled(true);
    if (IsIconCommand(*command)) action->setVisible(static_cast<bool>(SelectIcon));
    action->setChecked(command->type == eltUnknown ? !inserting
                                                   : inserting && IsChecked(*command, params));
  }
  actShapeSelect->setEnabled(true);
  actFormControlSelect->setEnabled(true);
  actShapeSelect->setChecked(inserting && params.ElementType == eltPolygon &&
                             params.ElementSubStyle == essNormal);
  actFormControlSelect->setChecked(inserting && params.ElementType == eltFormControl);
}

void TElementInsertCommands::BeforeCreateElementEvent(TInsertElementParams& params, QString& err) {
  switch (params.ElementSubStyle) {
    case essImage: {
      QString source;
      err = SelectImageSource ? SelectImageSource(source) : kOperationCanceledByUser;
      if (err.isEmpty()) params.Param_Str = source;
      break;
    }
    case essIcon:
    case essCurrencySymbol: {
      TIconChoice choice;
      if (!SelectIcon || !SelectIcon(params.ElementSubStyle, choice)) {
        err = kOperationCanceledByUser;
        break;
      }
      params.Param_Str = choice.Text;
      params.Param2_Str = choice.Type;
      params.Param3_Str = choice.Third;
      break;
    }
    case essBarcode1D: {
      params.OpenElementPropertiesWindow = true;
      const TUserSettings* user = User();
      const bool inches = user && user->UnitOfLengthClass.UnitOfLength() == uolInch;
      // UPC-A (34) where labels are measured in inches, EAN (13) elsewhere: libzint's numbers.
      params.Param2_Str = inches ? QStringLiteral("34") : QStringLiteral("13");
      break;
    }
    case essBarcode2D:
      params.OpenElementPropertiesWindow = true;
      params.Param2_Str = QStringLiteral("58");  // QR Code
      break;
    case essText:
    case essCounter:
      params.OpenElementPropertiesWindow = true;
      break;
    default:
      break;
  }
}

void TElementInsertCommands::ApplyToolbarFormat(TLabelElement& element) const {
  const QString fontName = Format.FontName.isEmpty() ? ProgramFont() : Format.FontName;
  if (!fontName.isEmpty()) element.SetFontName(fontName);
  QString sizeText = Format.FontSize.trimmed();
  sizeText.replace(u',', u'.');
  const double size = StrToFloatLenient(sizeText);
  element.SetFontSize(size <= 0 ? 1.0F : static_cast<float>(size));
  if (Format.FontAutoSize == QLatin1String("Reduce if needed")) {
    element.SetFontAutoSize(true);
    element.SetFontAutoSizeType(0);
  } else if (Format.FontAutoSize == QLatin1String("Fit to the element")) {
    element.SetFontAutoSize(true);
    element.SetFontAutoSizeType(1);
  } else {
    element.SetFontAutoSize(false);
  }
  element.SetFontColor1(Format.FontColor);
  element.SetBorderColor1(Format.BorderColor);
  element.SetBrushColor1(Format.BrushColor);
  // The box shows the user's unit; elements hold millimetres.
  const TUserSettings* user = User();
  const double factor =
      user && user->UnitOfLengthClass.Factor > 0 ? user->UnitOfLengthClass.Factor : 1.0;
  element.SetBorderWidth(static_cast<float>(Format.BorderWidth / factor));
  TRectF margins = element.TextMargins();
  margins.Top = Format.TextTopMargin;
  element.SetTextMargins(margins);
  element.SetFontStyle(element.FontStyle() | Format.FontStyle);
  element.SetTextAlignment(Format.TextAlignment);
  element.SetIsTextAlignmentJustify(Format.Justify);
  element.SetTextVerticalAlignment(Format.TextVerticalAlignment);
  int layer = Format.LayerIndex;
  if (layer < 0 && fWindow.CurrentDesign()) layer = fWindow.CurrentDesign()->LayerIndex;
  element.SetLayerIndex(std::max(layer, 0));
}

void TElementInsertCommands::CompleteImage(TLabelElement& element,
                                           const TInsertElementParams& params, QString& err) {
  const QString& value = params.Param_Str;
  element.SetBrushType(ebtClear);
  element.SetBorderType(ebtClear);
  if (value.startsWith(kDynamicLoading)) {
    element.SetBackgroundImage_LoadDynamicImage(true);
    element.SetText(StripContentTypeMarker(value.mid(kDynamicLoading.size())));
    return;
  }
  QString source = value;
  TImageSourceKind kind = iskFile;
  if (value.startsWith(kFromClipboard)) {
    source.clear();
    kind = iskClipboard;
  } else if (value.startsWith(kByLink)) {
    source = value.mid(kByLink.size());
    kind = iskLink;
  } else if (value.startsWith(kFromFile)) {
    source = value.mid(kFromFile.size());
  }
  element.BackgroundImage_StaticBinary().Clear();
  QImage image;
  QString svg;
  const QString error = LoadImageOrSVG(source, kind, image, svg);
  if (!error.isEmpty()) {
    const QString text =
        QStringLiteral("Error load image: ") + error + QStringLiteral("\nTry use another image.");
    AddToLog(text, lmtError);
    ShowQuestion(QString(), text, {}, dbYes, 0, 0, dtError);
    err = text;
    return;
  }
  if (!image.isNull()) element.BackgroundImage_StaticBinary().SetGPImage(image);
  element.SetBackgroundImage_StaticSVG(svg);
}

void TElementInsertCommands::AfterCreateElementEvent(TVisualLabelElement* visual,
                                                     TInsertElementParams& params, QString& err) {
  if (!visual || !visual->Source()) return;
  TLabelElement& element = *visual->Source();
  const TElementSubStyle style = params.ElementSubStyle;
  const bool openProperties = params.OpenElementPropertiesWindow;
  [&] {
    ApplyToolbarFormat(element);
    if (element.Owner() && element.Owner()->DesignType() == dtForm) element.SetFontSize(9);
    if (element.Text().isEmpty() && !params.ElementText.isEmpty())
      element.SetText(params.ElementText);
    if (element.ElementType() < eltBarcode && style == essNormal) {
      if (element.BorderType() == ebtClear) element.SetBorderType(ebtSolid);
      if (element.BorderColor1() == clNone) element.SetBorderColor1(0);
      if (element.BorderWidth() <= 0) element.SetBorderWidth(0.5F);
    }
    if (element.ElementType() == eltBarcode) {
      bool number = false;
      const int type = params.Param2_Str.trimmed().toInt(&number);
      element.SetBarcodeType(number ? type : -1);
      if (element.BarcodeType() < 0) return;
      const TAllBarcodes* catalogue = AllBarcodes();
      if (const TBarcode* known =
              catalogue ? catalogue->GetBarcodeByBarcodeType(element.BarcodeType()) : nullptr) {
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
        TRectF margins = element.TextMargins();
        margins.Top = 10;
        element.SetTextMargins(margins);
        element.SetFontSize(8);
        const QString font = ProgramFont();
        if (!font.isEmpty()) element.SetFontName(font);
        element.SetFontAutoSize(false);
      } else {
        element.SetBarcodeShowText(false);
      }
    }
    if (style != essIcon && element.FontName() == kIconFont) {
      const QString font = ProgramFont();
      if (!font.isEmpty()) element.SetFontName(font);
    }
    switch (style) {
      case essImage:
        CompleteImage(element, params, err);
        break;
      case essIcon:
        if (params.Param2_Str == QLatin1String("icon_type_clipart")) {
          element.SetBackgroundImage_StaticSVG(params.Param_Str);
        } else if (params.Param2_Str == QLatin1String("icon_type_font")) {
          element.SetText(params.Param_Str);
          element.SetFontName(kIconFont);
          element.SetFontColor1(HTMLColorToColor(params.Param3_Str, element.FontColor1()));
          element.SetFontAutoSize(true);
          element.SetFontAutoSizeType(1);
        }
        element.SetBrushType(ebtClear);
        element.SetBorderType(ebtClear);
        break;
      case essText:
        element.SetBrushType(ebtClear);
        element.SetBorderType(ebtClear);
        break;
      case essCurrencySymbol:
        element.SetText(params.Param_Str);
        if (!params.Param3_Str.isEmpty()) element.SetFontName(params.Param3_Str);
        element.SetFontAutoSize(true);
        element.SetFontAutoSizeType(1);
        element.SetBrushType(ebtClear);
        element.SetBorderType(ebtClear);
        break;
      case essCounter:
        element.SetText(
            SetContentTypeMarker(QStringLiteral("[Counter Calculated Value]"), ctFormula, true));
        element.SetFontAutoSize(true);
        element.SetFontAutoSizeType(1);
        element.SetBrushType(ebtClear);
        element.SetBorderType(ebtClear);
        break;
      default:
        break;
    }
  }();
  // The reset waits for the surface to finish: these events belong to the parameters. The
  // dialog opens after the insertion's update, so that it is no part of the insertion's batch.
  QTimer::singleShot(0, this, [this] {
    TLabelDesigner* surface = fWindow.Surface();
    if (surface && surface->InsertElementParams && surface->CommandMode() == cmEdit)
      surface->InsertElementParams->Init();
  });
  if (openProperties && fEdits) {
    const quint32 id = element.ID();
    QTimer::singleShot(0, fEdits, [this, id, style] {
      TVisualDesign* design = fWindow.CurrentDesign();
      if (!design || !design->VisualElements) return;
      // The dialog may rebuild the design's elements: the loop ends before it opens.
      TVisualLabelElement* inserted = nullptr;
      for (TVisualLabelElement* candidate : *design->VisualElements)
        if (candidate->Source()->ID() == id) {
          inserted = candidate;
          break;
        }
      if (inserted) fEdits->ShowElementProperties(inserted, style);
    });
  }
}

}  // namespace kp
