/*
 * Arms the designer surface for inserting an element and completes the element once the surface
 * has created it. A toolbar action, menu entry, shortcut or dropped file fills the surface's
 * InsertElementParams and switches it to cmInsert. The callbacks stored in those parameters then
 * run around the creation: the first asks for a picture or icon or sets barcode defaults, the
 * second applies the toolbar format and the style's own settings. The parameters belong to the
 * surface and are shared by these steps, so they must be reset before they are filled. A timer
 * keeps the buttons in step with the surface's mode.
 */
#include "gui/designer/commands/ElementInsertCommands.h"

#include "foundation/ContentType.h"
#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "foundation/Result.h"
#include "foundation/UserInteraction.h"
#include "gui/designer/commands/CommandIcons.h"
#include "gui/designer/commands/ElementEditCommands.h"
#include "gui/designer/commands/UserUnit.h"
#include "gui/designer/kinds/ElementKindsGui.h"
#include "gui/designer/surface/LabelDesigner.h"
#include "gui/designer/tools/IconsForm.h"
#include "gui/designer/tools/ImageSourceChoice.h"
#include "gui/designer/window/frmLabelDesigner.h"
#include "model/settings/AppSettings.h"
#include "render/ImageSources.h"
#include "render/VisualDesign.h"
#include "render/VisualLabel.h"
#include "render/VisualLabelElement.h"
#include "template/Design.h"
#include "template/LabelElement.h"

#include <QAction>
#include <QApplication>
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

namespace kp {

namespace {

// The command that each menu's button runs at first, and whose kind and style mark the
// button as checked.
const QString kShapesHome = QStringLiteral("ObjectsRectangle");
const QString kFormControlsHome = QStringLiteral("FormControlsInputField");
// Not an entry of the insert command table: it leads to Select() instead of Execute(), and
// Action() tests for it before searching commands_.
const QString kSelect = QStringLiteral("ObjectsNone");

// These prefixes tell the picture source inside one string, and CompleteImage cuts them off:
// "LoadImage_FromFileC:/a.png" loads "C:/a.png". A string without a known prefix is taken as a
// file path, which is what a dropped file supplies.
const QString kFromFile = QStringLiteral("LoadImage_FromFile");
const QString kFromClipboard = QStringLiteral("LoadImage_FromClipboard");
const QString kByLink = QStringLiteral("LoadImage_ByLink");
const QString kDynamicLoading = QStringLiteral("LoadImage_DynamicLoading");
// Font given to font icons. Elements of other styles that pick it up from the toolbar are moved to
// the program font, or their text would show in the icon font.
const QString kIconFont = QStringLiteral("FontAwesome");

// Null while there are no application settings; the barcode default then counts as not measured in
// inches.
const TUserSettings* User() {
  const TAppSettings* settings = AppSettings();
  return settings ? &settings->UserSettings : nullptr;
}

bool IsIconCommand(const TInsertCommand& command) {
  return command.Style == essIcon || command.Style == essCurrencySymbol;
}

// The default picture source: the image source choice with its type question.
QString AskImageSource(QString& source) {
  // source is written only when no error came back, so a cancelled or failed choice leaves the
  // caller's string as it was.
  std::uint8_t kind = iscFile;
  QString path;
  const QString error = SelectImageSource(kind, path, true);
  if (error.isEmpty()) source = ImageSourceParameter(kind, path);
  return error;
}

// The default icon choice: the insert-icon dialog.
bool AskIcon(TElementSubStyle style, TIconChoice& choice) {
  // The dialog writes straight into choice, so its fields count only when the result is true.
  return TIconsForm::Execute(style, choice.Text, clNone, nullptr, QString(), choice.Third,
                             choice.Type, QApplication::activeWindow());
}

}  // namespace

// The default choosers are set before the actions are built, because the visibility of the icon
// actions depends on SelectIcon. edits may be null; the element properties then do not open after
// an insertion.
TElementInsertCommands::TElementInsertCommands(TfrmLabelDesigner& window,
                                               TElementEditCommands* edits)
    : QObject(&window), window_(window), edits_(edits) {
  setObjectName(QStringLiteral("ElementInsertCommands"));
  SelectImageSource = AskImageSource;
  SelectIcon = AskIcon;
  toolBar_ = new QToolBar(&window);
  toolBar_->setObjectName(QStringLiteral("acttoolbarShapes"));
  toolBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
  toolBar_->setIconSize(QSize(20, 20));

  // The two selectors are made without addAction, so they are not entered here in the
  // ActionListEditor list whose indexes the selector tags hold.
  actShapeSelect_ = new QAction(CommandIcon(kShapesHome), QStringLiteral("Shapes"), &window);
  actShapeSelect_->setObjectName(QStringLiteral("actShapeSelect"));
  actFormControlSelect_ =
      new QAction(CommandIcon(kFormControlsHome), QStringLiteral("Form controls"), &window);
  actFormControlSelect_->setObjectName(QStringLiteral("actFormControlSelect"));
  auto* shapes = new QMenu(&window);
  auto* controls = new QMenu(&window);
  for (QAction* selector : {actShapeSelect_, actFormControlSelect_}) selector->setCheckable(true);
  // Connected to triggered, not toggled: UpdateActions calls setChecked on every tick, which emits
  // toggled and would start an insertion by itself.
  connect(actShapeSelect_, &QAction::triggered, this, [this] { RunSelector(cmnShapes); });
  connect(actFormControlSelect_, &QAction::triggered, this,
          [this] { RunSelector(cmnFormControls); });

  // Adding the action to the window lets its shortcut work even when the action sits only in a
  // menu. Adding it to the ActionListEditor gives it the list position that a selector tag can
  // refer to.
  const auto addAction = [this, &window](const QString& name, const QString& caption) {
    auto* action = new QAction(CommandIcon(name), caption, &window);
    action->setObjectName(name);
    action->setShortcutContext(Qt::WindowShortcut);
    action->setCheckable(true);
    action->setProperty("kpCategory", QStringLiteral("Objects"));
    window.addAction(action);
    window.ActionListEditor().Add(action);
    return action;
  };
  actSelect_ = addAction(kSelect, QStringLiteral("Select"));
  connect(actSelect_, &QAction::triggered, this, [this] { Select(); });
  toolBar_->addAction(actSelect_);

  // The lambdas and commands_ keep the pointers to the table entries, so the entries must outlive
  // this object.
  for (const TInsertCommand* command : InsertCommands()) {
    QAction* action =
        addAction(QString::fromLatin1(command->Name), QString::fromLatin1(command->Caption));
    action->setShortcut(command->Shortcut);
    connect(action, &QAction::triggered, this, [this, command] { Execute(*command); });
    commands_.emplace_back(command, action);
    if (command->Menu == cmnShapes) {
      shapes->addAction(action);
      // The first command of a menu also creates its button, so the button stands where that menu
      // first appears in the table; later commands only extend the menu.
      if (!shapeButton_) AddSelector(actShapeSelect_, shapeButton_, cmnShapes);
    } else if (command->Menu == cmnFormControls) {
      controls->addAction(action);
      if (!formControlButton_)
        AddSelector(actFormControlSelect_, formControlButton_, cmnFormControls);
    } else {
      toolBar_->addAction(action);
      if (IsIconCommand(*command)) action->setVisible(static_cast<bool>(SelectIcon));
    }
  }
  // Both buttons exist only if the loop met a command of their menu, so the table must hold at
  // least one shape and one form control.
  shapeButton_->setMenu(shapes);
  formControlButton_->setMenu(controls);

  // Actions update as the window's idle updates do: the surface changes mode on its own.
  auto* timer = new QTimer(this);
  timer->setInterval(150);
  connect(timer, &QTimer::timeout, this, &TElementInsertCommands::UpdateActions);
  timer->start();
  // A first pass at once, so the buttons do not wait 150 ms for their state.
  UpdateActions();
}

// Sets button through the reference, which is what stops the constructor's loop from adding a
// second one. The toolbar takes ownership of the widget.
void TElementInsertCommands::AddSelector(QAction* selector, QToolButton*& button,
                                         TCommandMenu menu) {
  button = new QToolButton(toolBar_);
  button->setObjectName(menu == cmnShapes ? QStringLiteral("btnShapeSelect")
                                          : QStringLiteral("btnFormControlSelect"));
  button->setDefaultAction(selector);
  // A click on the button's face triggers the selector action; only the arrow opens the menu.
  button->setPopupMode(QToolButton::MenuButtonPopup);
  button->setToolButtonStyle(Qt::ToolButtonIconOnly);
  button->setIconSize(toolBar_->iconSize());
  toolBar_->addWidget(button);
}

// Searches the selectors, Select and the insert commands by object name; null for an unknown name.
QAction* TElementInsertCommands::Action(const QString& name) const {
  if (name == QLatin1String("actShapeSelect")) return actShapeSelect_;
  if (name == QLatin1String("actFormControlSelect")) return actFormControlSelect_;
  if (name == kSelect) return actSelect_;
  for (const auto& [command, action] : commands_)
    if (action->objectName() == name) return action;
  return nullptr;
}

// Returns a reference because Execute stores the new tag through it.
int& TElementInsertCommands::SelectorTag(TCommandMenu menu) {
  return menu == cmnShapes ? shapeTag_ : formControlTag_;
}

// The command the selector's tag names, or its home command.
QAction* TElementInsertCommands::SelectorFallback(TCommandMenu menu) const {
  // The tag is a position in the ActionListEditor list, so it relies on that list keeping its
  // order. A tag of -1, or of 7 in a list of 5, falls outside the range and gives the home
  // command.
  const int tag = menu == cmnShapes ? shapeTag_ : formControlTag_;
  const auto& list = window_.ActionListEditor().Actions();
  if (tag >= 0 && tag < static_cast<int>(list.size())) return list[static_cast<size_t>(tag)];
  return Action(menu == cmnShapes ? kShapesHome : kFormControlsHome);
}

// Triggering the action takes the same path as a click on it, so Execute also records the tag
// again.
void TElementInsertCommands::RunSelector(TCommandMenu menu) {
  if (QAction* action = SelectorFallback(menu)) action->trigger();
}

void TElementInsertCommands::UpdateSelectorImage(TCommandMenu menu) {
  QAction* selector = menu == cmnShapes ? actShapeSelect_ : actFormControlSelect_;
  QAction* command = SelectorFallback(menu);
  // Copies of an icon share their cache key, so after the first update the same command is
  // recognised and the button is not repainted for nothing.
  if (!command || command->icon().cacheKey() == selector->icon().cacheKey()) return;
  selector->setIcon(command->icon());
  QToolButton* button = menu == cmnShapes ? shapeButton_ : formControlButton_;
  if (button) button->update();
}

void TElementInsertCommands::Select() {
  TLabelDesigner* surface = window_.Surface();
  if (!surface || !window_.CurrentLabel() || !surface->InsertElementParams) return;
  surface->SetCommandMode(cmEdit);
  // A click toggles a checkable action, so clicking Select while it is checked would uncheck it;
  // the update puts the check back without waiting for the timer.
  UpdateActions();
}

void TElementInsertCommands::Execute(const TInsertCommand& command) {
  TLabelDesigner* surface = window_.Surface();
  if (!surface || !window_.CurrentLabel() || !surface->InsertElementParams) return;
  TInsertElementParams& params = *surface->InsertElementParams;
  // Init must come before the fields are filled, or it would reset what this command sets.
  params.Init();
  params.ElementType = command.Kind;
  params.PolygonType = command.Polygon;
  params.FormControlType = command.Control;
  params.ElementSubStyle = command.Style;
  params.Yfactor = command.YFactor;
  // Only a starting text: AfterCreateElementEvent uses it when the new element has no text of its
  // own.
  if (command.Style == essText) params.ElementText = LangConst("cMsg131");
  params.AfterCreateElementEvent = [this](TVisualLabelElement* element, TInsertElementParams& p,
                                          QString& err) {
    AfterCreateElementEvent(element, p, err);
  };
  // Without this flag no callback is set before the creation, and the branches of
  // BeforeCreateElementEvent are not reached for the command.
  if (command.AsksFirst)
    params.BeforeCreateElementEvent = [this](TInsertElementParams& p, QString& err) {
      BeforeCreateElementEvent(p, err);
    };
  // The mode changes only after the parameters are complete, so the surface does not enter insert
  // mode with half of a command.
  surface->SetCommandMode(cmInsert);
  if (command.Menu != cmnNone) {
    QAction* action = Action(QString::fromLatin1(command.Name));
    const auto& list = window_.ActionListEditor().Actions();
    const auto found = std::find(list.begin(), list.end(), action);
    // Remembers the command for the next click on the menu's button: the third action in the list
    // gives tag 2. An action that is not in the list gives -1, which leads back to the home
    // command.
    SelectorTag(command.Menu) = found == list.end() ? -1 : static_cast<int>(found - list.begin());
    (command.Menu == cmnShapes ? actShapeSelect_ : actFormControlSelect_)->setChecked(true);
    UpdateSelectorImage(command.Menu);
  }
  PrepareInsertion();
  UpdateActions();
}

// Only the three colours are reset; font, size, alignment and layer carry over to the next
// element. OnFormatReset runs after the assignments, so a handler that reads Format sees the new
// values.
void TElementInsertCommands::PrepareInsertion() {
  if (TVisualDesign* design = window_.CurrentDesign()) design->ClearSelection();
  Format.FontColor = 0;
  Format.BorderColor = 0;
  Format.BrushColor = clNone;
  if (OnFormatReset) OnFormatReset();
  if (window_.Surface()) window_.Surface()->update();
}

// Arms the picture command with the first file and ignores the rest; the element itself is created
// later by the surface. No callback is set before the creation, so no source is asked for.
void TElementInsertCommands::InsertDroppedFiles(const QStringList& files) {
  TLabelDesigner* surface = window_.Surface();
  if (files.isEmpty() || !surface || !surface->InsertElementParams) return;
  TInsertElementParams& params = *surface->InsertElementParams;
  // The result is used without a test, so the command table must keep an entry of this name.
  const TInsertCommand* picture = InsertCommandByName(QStringLiteral("ObjectsPicture"));
  params.Init();
  params.ElementType = picture->Kind;
  params.PolygonType = picture->Polygon;
  params.ElementSubStyle = picture->Style;
  params.Param_Str = files.front();
  params.AfterCreateElementEvent = [this](TVisualLabelElement* element, TInsertElementParams& p,
                                          QString& err) {
    AfterCreateElementEvent(element, p, err);
  };
  surface->SetCommandMode(cmInsert);
}

namespace {

// Web addresses are left out; a drag that carries only those gives an empty list and goes to the
// surface's earlier handlers.
QStringList LocalFiles(const QMimeData* data) {
  QStringList files;
  if (data && data->hasUrls())
    for (const QUrl& url : data->urls())
      if (url.isLocalFile()) files << url.toLocalFile();
  return files;
}

// The menu's button shows checked while its home command's kind and style are armed.
bool ArmsMenu(const QString& home, const TInsertElementParams& params) {
  // Polygon and control type are not compared, so every command that shares the home command's
  // kind and style lights the button.
  const TInsertCommand* command = InsertCommandByName(home);
  return command && params.ElementType == command->Kind && params.ElementSubStyle == command->Style;
}

}  // namespace

// Wraps the handlers the surface has at this moment and passes on what is not a local file. Call
// it after the other handlers are set, because a later assignment to OnDragOver or OnDragDrop
// would replace these wrappers.
void TElementInsertCommands::HookFileDrops() {
  TLabelDesigner* surface = window_.Surface();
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
    // Exceptions end here because Qt does not support throwing out of an event handler.
    try {
      InsertDroppedFiles(files);
    } catch (...) {
      // A failed drop leaves the surface as it was.
      AddToLog(QStringLiteral("InsertDroppedFiles error."), lmtWarn);
    }
  };
}

void TElementInsertCommands::UpdateActions() {
  TLabelDesigner* surface = window_.Surface();
  const bool edit = window_.CurrentLabel() != nullptr && window_.IsEditMode();
  // The toolbar is created as a direct child of the window and stays hidden until a container
  // takes it over; shown before that, it would lie on top of the window's contents.
  toolBar_->setVisible(edit && toolBar_->parentWidget() != &window_);
  if (!edit || !surface || !surface->InsertElementParams) return;
  const bool inserting = surface->CommandMode() == cmInsert;
  const TInsertElementParams& params = *surface->InsertElementParams;
  actSelect_->setEnabled(true);
  actSelect_->setChecked(!inserting);
  for (const auto& [command, action] : commands_) {
    action->setEnabled(true);
    if (IsIconCommand(*command)) action->setVisible(static_cast<bool>(SelectIcon));
    // At most one side is lit: Select while not inserting, otherwise the commands that match the
    // armed parameters.
    action->setChecked(inserting && command->Matches(params));
  }
  actShapeSelect_->setEnabled(true);
  actFormControlSelect_->setEnabled(true);
  actShapeSelect_->setChecked(inserting && ArmsMenu(kShapesHome, params));
  actFormControlSelect_->setChecked(inserting && ArmsMenu(kFormControlsHome, params));
}

// Fills the string parameters that AfterCreateElementEvent reads later. Their meaning depends on
// the style. A cancelled choice is reported through err.
void TElementInsertCommands::BeforeCreateElementEvent(TInsertElementParams& params, QString& err) {
  switch (params.ElementSubStyle) {
    case essImage: {
      QString source;
      // A missing chooser counts as a cancel, so no picture element goes ahead without a source.
      err = SelectImageSource ? SelectImageSource(source) : kOperationCanceledByUser;
      if (err.isEmpty()) params.Param_Str = source;
      break;
    }
    case essIcon:
    case essCurrencySymbol: {
      TIconChoice choice;
      // The parameters are written only after a confirmed choice, so a cancelled dialog leaves
      // them untouched.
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
  const QString fontName = Format.FontName.isEmpty() ? ProgramFontFamily() : Format.FontName;
  if (!fontName.isEmpty()) element.SetFontName(fontName);
  // A decimal comma is accepted: "10,5" becomes "10.5" and then 10.5. A result of zero or less
  // becomes size 1.
  QString sizeText = Format.FontSize.trimmed();
  sizeText.replace(u',', u'.');
  const double size = StrToFloatLenient(sizeText);
  element.SetFontSize(size <= 0 ? 1.0F : static_cast<float>(size));
  // Type 0 reduces the text if needed and type 1 fits it to the element. Any other choice turns
  // automatic sizing off and leaves the type as it was.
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
  element.SetBorderWidth(static_cast<float>(Format.BorderWidth / UserUnitFactor()));
  // Only the top margin comes from the toolbar; the element keeps its other margins.
  TRectF margins = element.TextMargins();
  margins.Top = Format.TextTopMargin;
  element.SetTextMargins(margins);
  // Combined with OR, so the toolbar can add font styles but cannot remove those the element
  // already has.
  element.SetFontStyle(element.FontStyle() | Format.FontStyle);
  element.SetTextAlignment(Format.TextAlignment);
  element.SetIsTextAlignmentJustify(Format.Justify);
  element.SetTextVerticalAlignment(Format.TextVerticalAlignment);
  // A negative index means the current design's layer: -1 with design layer 2 gives 2. Without a
  // design, or if that layer is negative too, the element goes to layer 0.
  int layer = Format.LayerIndex;
  if (layer < 0 && window_.CurrentDesign()) layer = window_.CurrentDesign()->LayerIndex;
  element.SetLayerIndex(std::max(layer, 0));
}

// Turns the source string into the element's picture. Brush and border are cleared first and stay
// cleared even when loading fails.
void TElementInsertCommands::CompleteImage(TLabelElement& element,
                                           const TInsertElementParams& params, QString& err) {
  const QString& value = params.Param_Str;
  element.SetBrushType(ebtClear);
  element.SetBorderType(ebtClear);
  // A dynamic picture is not loaded here: the element only gets the flag and, as its text, the
  // rest of the string without its content type marker.
  if (value.startsWith(kDynamicLoading)) {
    element.SetBackgroundImage_LoadDynamicImage(true);
    element.SetText(StripContentTypeMarker(value.mid(kDynamicLoading.size())));
    return;
  }
  QString source = value;
  TImageSourceKind kind = iskFile;
  if (value.startsWith(kFromClipboard)) {
    // The clipboard has no path, so whatever follows the prefix is dropped.
    source.clear();
    kind = iskClipboard;
  } else if (value.startsWith(kByLink)) {
    source = value.mid(kByLink.size());
    kind = iskLink;
  } else if (value.startsWith(kFromFile)) {
    source = value.mid(kFromFile.size());
  }
  // Cleared before loading, so a failed load does not leave an earlier picture in the element.
  element.BackgroundImage_StaticBinary().Clear();
  QImage image;
  QString svg;
  const QString error = LoadImageOrSVG(source, kind, image, svg);
  if (!error.isEmpty()) {
    const QString text =
        QStringLiteral("Error load image: ") + error + QStringLiteral("\nTry use another image.");
    AddToLog(text, lmtError);
    ShowQuestion(QString(), text, {}, dbYes, 0, 0, dtError);
    // The user has already seen this message; err also carries it to the caller.
    err = text;
    return;
  }
  if (!image.isNull()) element.BackgroundImage_StaticBinary().SetGPImage(image);
  element.SetBackgroundImage_StaticSVG(svg);
}

// Applies settings from general to specific: toolbar format, form font size, starting text, the
// element kind's completion, then the style. Later steps override earlier ones, so their order
// matters.
void TElementInsertCommands::AfterCreateElementEvent(TVisualLabelElement* visual,
                                                     TInsertElementParams& params, QString& err) {
  if (!visual || !visual->Source()) return;
  TLabelElement& element = *visual->Source();
  // Both values are copied first, because the parameters may be reset before the delayed
  // properties call runs.
  const TElementSubStyle style = params.ElementSubStyle;
  const bool openProperties = params.OpenElementPropertiesWindow;
  // Inside a lambda so that a refusal by the kind's completion skips only the remaining settings;
  // the reset and the properties dialog below are still scheduled.
  [&] {
    ApplyToolbarFormat(element);
    // On a form the size is always 9, whatever the toolbar says.
    if (element.Owner() && element.Owner()->DesignType() == dtForm) element.SetFontSize(9);
    if (element.Text().isEmpty() && !params.ElementText.isEmpty())
      element.SetText(params.ElementText);
    // A plain shape gets a visible border.
    if (element.Kind().IsShape && style == essNormal) {
      // The format just applied may have no border colour or width; a width of 0, for example,
      // becomes 0.5.
      if (element.BorderType() == ebtClear) element.SetBorderType(ebtSolid);
      if (element.BorderColor1() == clNone) element.SetBorderColor1(0);
      if (element.BorderWidth() <= 0) element.SetBorderWidth(0.5F);
    }
    const auto complete = ElementKindGuiOf(element.ElementType()).CompleteInsertion;
    if (complete && !complete(element, params)) return;
    // This also covers currency symbols, so it must stay ahead of the switch, where such a symbol
    // may bring its own font.
    if (style != essIcon && element.FontName() == kIconFont) {
      const QString font = ProgramFontFamily();
      if (!font.isEmpty()) element.SetFontName(font);
    }
    switch (style) {
      case essImage:
        CompleteImage(element, params, err);
        break;
      case essIcon:
        // Param_Str holds SVG for clip art but text in the icon font for a font icon.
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
        // Here the third parameter is a font name, while for a font icon it is a colour.
        if (!params.Param3_Str.isEmpty()) element.SetFontName(params.Param3_Str);
        element.SetFontAutoSize(true);
        element.SetFontAutoSizeType(1);
        element.SetBrushType(ebtClear);
        element.SetBorderType(ebtClear);
        break;
      case essCounter:
        // The text is marked as a formula, so it stands for a value to be calculated and not for
        // literal words.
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
    // The mode is tested when the timer fires: if the surface is still inserting, or a new command
    // has been armed meanwhile, its parameters must stay.
    TLabelDesigner* surface = window_.Surface();
    if (surface && surface->InsertElementParams && surface->CommandMode() == cmEdit)
      surface->InsertElementParams->Init();
  });
  if (openProperties && edits_) {
    // The ID is kept instead of the pointer, because the element objects may be rebuilt before the
    // timer fires.
    const quint32 id = element.ID();
    QTimer::singleShot(0, edits_, [this, id, style] {
      // The design is read again at this point; if the element is no longer in the current one, no
      // dialog opens.
      TVisualDesign* design = window_.CurrentDesign();
      if (!design || !design->VisualElements) return;
      // The dialog may rebuild the design's elements: the loop ends before it opens.
      TVisualLabelElement* inserted = nullptr;
      for (TVisualLabelElement* candidate : *design->VisualElements)
        if (candidate->Source()->ID() == id) {
          inserted = candidate;
          break;
        }
      if (inserted) edits_->ShowElementProperties(inserted, style);
    });
  }
}

}  // namespace kp
