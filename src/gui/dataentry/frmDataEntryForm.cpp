/*
 * Shows a label's form design as a modal window: the design is painted as a picture and real input
 * controls are laid over its form-control elements. Execute calls Prepare, which copies the
 * labels, runs the before-show script and builds the controls, and then runs the window's loop. A
 * button click collects the control values into DR, runs the button's script, and prints through
 * the request or, without a request, hands the values back to the caller. Controls and elements
 * are tied by index: the control of element i carries Tag i + 1, so the controls must be rebuilt
 * whenever the current form changes.
 */
#include "gui/dataentry/frmDataEntryForm.h"

#include "gui/dataentry/EditMask.h"
#include "gui/shell/DialogParent.h"

#include "foundation/ContentType.h"
#include "foundation/Conversions.h"
#include "foundation/Geometry.h"
#include "foundation/LangConst.h"
#include "foundation/LangFormat.h"
#include "foundation/LogSaver.h"
#include "foundation/SystemUtils.h"
#include "foundation/TextUtils.h"
#include "model/ModelContext.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/DataRec.h"
#include "model/data/DataRecords.h"
#include "model/data/FieldProps.h"
#include "model/requests/APIParams.h"
#include "model/settings/FolderMacros.h"
#include "model/settings/UsageInfo.h"
#include "print/job/LabelLocations.h"
#include "print/job/PrintHelper.h"
#include "print/settings/PrintSettings.h"
#include "render/VisualDesign.h"
#include "render/VisualLabel.h"
#include "render/VisualLabelElement.h"
#include "render/VisualLabelElements.h"
#include "scripthost/Script.h"
#include "scripthost/ScriptContext.h"
#include "template/Design.h"
#include "template/LabelElement.h"
#include "template/TemplateServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <climits>
#include <cmath>
#include <exception>

namespace kp {

namespace {

// Marks the controls made from elements. CreatedControls finds them by this prefix, so the paint
// box, which is also a child of panMain, is never deleted with them.
const QString kCreatedPrefix = QStringLiteral("defc_");
constexpr char kTagProperty[] = "Tag";

QString Quote(const QString& text) { return u'"' + text + u'"'; }

// Red sits in the lowest byte: 0xFF8000 gives red 0, green 128 and blue 255.
QColor ColorOf(TColor color) {
  return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                static_cast<int>((color >> 16) & 0xFF));
}

// A widget without the property gives 0, which is no element's tag because tags start at 1.
int Tag(const QWidget* control) { return control->property(kTagProperty).toInt(); }

// A dropdown item as it shows: folder macros expanded, only the file name of a path.
QString ItemTextForShow(const QString& text) {
  // Macros are expanded first, because a path that starts with a macro may only be recognised as
  // rooted afterwards.
  const QString expanded = ExpandFolderMacros(text);
  return IsPathRooted(expanded) ? QFileInfo(expanded).fileName() : expanded;
}

// The dropdown's items drawn as ItemTextForShow, aligned as the element's text.
class TFormItemDelegate : public QStyledItemDelegate {
 public:
  TFormItemDelegate(Qt::Alignment alignment, QObject* parent)
      : QStyledItemDelegate(parent), alignment_(alignment) {}

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    // Only the drawn text changes. The item keeps its stored text, which is what SelectedItemText
    // reads and CollectValues writes.
    option->text = ItemTextForShow(option->text);
    option->displayAlignment = alignment_ | Qt::AlignVCenter;
  }

 private:
  Qt::Alignment alignment_;
};

// A dropdown whose closed box shows the chosen item as its list does.
class TFormComboBox : public QComboBox {
 public:
  using QComboBox::QComboBox;

 protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The delegate draws the rows of the open list but not the closed box, so the same shortening
    // is applied here.
    option.currentText = ItemTextForShow(option.currentText);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
  }
};

// The picture of the form, below the created controls.
class TFormPaintBox : public QWidget {
 public:
  TFormPaintBox(TfrmDataEntryForm& form, QWidget* parent) : QWidget(parent), form_(form) {
    setObjectName(QStringLiteral("paintboxMain"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    form_.PaintForm(painter);
  }

 private:
  TfrmDataEntryForm& form_;
};

// The main panel: the paint box fills it; the created controls lie on it at their places.
class TFormPanel : public QWidget {
 public:
  using QWidget::QWidget;
  QWidget* PaintBox = nullptr;

 protected:
  void resizeEvent(QResizeEvent*) override {
    // The panel has no layout, because the created controls sit at fixed places; the paint box
    // therefore has to follow the size by hand.
    if (PaintBox) PaintBox->setGeometry(rect());
  }
};

Qt::Alignment AlignmentOf(TAlignment alignment) {
  switch (alignment) {
    case taRightJustify:
      return Qt::AlignRight;
    case taCenter:
      return Qt::AlignHCenter;
    default:
      return Qt::AlignLeft;
  }
}

// The control of a form-control element filled with its initial value; none for an unknown
// kind.
QWidget* MakeFormControl(const TLabelElement& element, const QString& initial, QWidget* parent) {
  const TFormControlProps& props = element.FormControlProps();
  switch (element.FormControlType()) {
    case fctInputField:
      switch (props.InputFieldType()) {
        case iftNumber: {
          auto* spin = new QSpinBox(parent);
          // A spin box accepts only 0 to 99 by default and would clamp other initial values.
          spin->setRange(INT_MIN, INT_MAX);
          spin->setValue(StrToIntLenient(initial));
          return spin;
        }
        case iftDate: {
          auto* picker = new QDateTimeEdit(parent);
          picker->setCalendarPopup(true);
          // The text is read in the locale's short format first, then by TextToDateTime, where 0
          // means no date. If both fail, the picker keeps its own starting value.
          QDateTime value = QLocale().toDateTime(initial, QLocale::ShortFormat);
          if (!value.isValid()) {
            const TDateTime parsed = TextToDateTime(initial, false);
            if (parsed != 0) value = DateTimeToQDateTime(parsed);
          }
          if (value.isValid()) picker->setDateTime(value);
          return picker;
        }
        default: {
          auto* edit = new QLineEdit(parent);
          // A mask that does not take the text leaves what the edit accepted.
          if (const QString mask = props.InputFieldMask().trimmed(); !mask.isEmpty())
            edit->setInputMask(EditMaskToInputMask(mask));
          edit->setText(initial);
          // Typing starts at the first place of a mask.
          edit->setCursorPosition(0);
          return edit;
        }
      }
    case fctDropdown: {
      auto* combo = new TFormComboBox(parent);
      combo->setItemDelegate(new TFormItemDelegate(AlignmentOf(element.TextAlignment()), combo));
      // Items are separated by line feeds, and the carriage returns are removed below: "A\r\nB"
      // gives A and B. An empty text must be skipped, since splitting it would add one blank item.
      if (!initial.isEmpty()) combo->addItems(initial.split(u'\n'));
      for (int i = 0; i < combo->count(); ++i)
        combo->setItemText(i, combo->itemText(i).remove(u'\r'));
      combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
      return combo;
    }
    case fctCheckbox: {
      // The initial value is the caption of the box, not its state, which starts unchecked.
      auto* box = new QCheckBox(initial, parent);
      box->setChecked(false);
      return box;
    }
    case fctList: {
      auto* list = new QListWidget(parent);
      if (!initial.isEmpty())
        for (const QString& line : initial.split(u'\n')) list->addItem(QString(line).remove(u'\r'));
      if (list->count() > 0) list->setCurrentRow(0);
      return list;
    }
    case fctButton: {
      auto* button = new QPushButton(initial, parent);
      const bool printing =
          props.ButtonOnClickAction() == bcaPrint || props.ButtonOnClickAction() == bcaPreview;
      // A button that prints or previews answers the Enter key; the others are explicitly taken
      // out of that role.
      button->setAutoDefault(printing);
      button->setDefault(printing);
      return button;
    }
    default:
      return nullptr;
  }
}

// Gives an empty text when nothing is selected, and also for a null control, which
// GetSelectedPrinterName may pass.
QString SelectedItemText(const QWidget* control) {
  if (const auto* combo = qobject_cast<const QComboBox*>(control))
    return combo->currentIndex() >= 0 ? combo->currentText() : QString();
  if (const auto* list = qobject_cast<const QListWidget*>(control))
    return list->currentItem() ? list->currentItem()->text() : QString();
  return {};
}

// The value a control writes into a field of the data type; invalid: nothing is written.
QVariant ControlValue(const QWidget* control, TFieldDataType type) {
  if (const auto* spin = qobject_cast<const QSpinBox*>(control)) {
    const int value = spin->value();
    switch (type) {
      case ptString:
      case ptDate:
        return QString::number(value);
      case ptFloat:
        return static_cast<double>(value);
      case ptInteger:
        return value;
      case ptBoolean:
        return value != 0;
      default:
        return {};
    }
  }
  if (const auto* picker = qobject_cast<const QDateTimeEdit*>(control)) {
    // Types from ptBoolean upward in the enumeration take no date, so their fields are left alone.
    if (type == ptBoolean || type > ptBoolean) return {};
    const TDateTime value = QDateTimeToDateTime(picker->dateTime());
    // An empty string is still a valid QVariant, so a zero date clears the field instead of
    // leaving its old value.
    return value == 0 ? QString() : FormatDateTimeText(false, false, true, value);
  }
  if (const auto* box = qobject_cast<const QCheckBox*>(control)) {
    const bool checked = box->isChecked();
    switch (type) {
      case ptString:
        return BoolToText(checked);
      case ptFloat:
      case ptInteger:
        return checked ? 1 : 0;
      case ptDate:
        // A date field gets the text "-1" or "0", while the numeric types get 1 or 0.
        return checked ? QStringLiteral("-1") : QStringLiteral("0");
      case ptBoolean:
        return checked;
      default:
        return {};
    }
  }
  QString text;
  if (const auto* edit = qobject_cast<const QLineEdit*>(control))
    text = edit->text();
  else if (qobject_cast<const QComboBox*>(control) || qobject_cast<const QListWidget*>(control))
    text = SelectedItemText(control);
  else
    return {};
  switch (type) {
    case ptString:
    case ptDate:
      return text;
    case ptFloat:
      return StrToFloatLenient(text);
    case ptInteger:
      return StrToIntLenient(text);
    case ptBoolean:
      return StrToBoolLenient(text);
    default:
      return {};
  }
}

}  // namespace

// Runs the whole life of the window. With neither a request nor a label there is nothing to show
// and the cleared result comes back. An error from Prepare is returned without the window ever
// appearing. The chosen printer is written back even after a cancellation, and the print result is
// passed on only when the window was accepted.
TPrintResult TfrmDataEntryForm::Execute(TAPIParams* aAPIParams, TDataRec* aDR,
                                        const TVisualLabel* aVisualLabel, const QString& aFormName,
                                        bool aShowPrintQuantityField,
                                        const QString& aDefaultPrintQuantity,
                                        QString& aSelectedPrinterName,
                                        TWindowHandle aHostWindowHandle, bool aIsTest) {
  TPrintResult result;
  result.Clear();
  if (!aAPIParams && !aVisualLabel) return result;
  // The host's window is preferred as owner; a zero handle falls back to the program's current
  // dialog parent.
  QWidget* owner =
      WindowFromHandle(aHostWindowHandle ? aHostWindowHandle : GetDialogParentHandle());
  TfrmDataEntryForm window(owner);
  const QString error =
      window.Prepare(aAPIParams, aDR, aVisualLabel, aFormName, aShowPrintQuantityField,
                     aDefaultPrintQuantity, aSelectedPrinterName, aHostWindowHandle, aIsTest);
  if (!error.isEmpty()) {
    result.NonPrintJobError = error;
    return result;
  }
  RegisterUsage(QStringLiteral("dataEntryForm::show"));
  const int modal = window.exec();
  RegisterUsage(QStringLiteral("dataEntryForm::close"));
  aSelectedPrinterName = window.SelectedPrinterName;
  // Any close other than accept counts as a cancellation, including a button that closes the form
  // without printing.
  if (modal != QDialog::Accepted) result.NonPrintJobError = kOperationCanceledByUser;
  if (result.IsOK()) result = window.PrintResult;
  return result;
}

TfrmDataEntryForm::TfrmDataEntryForm(QWidget* parent)
    : QDialog(parent), LocalPrintData(std::make_unique<TDataRecords>()) {
  setObjectName(QStringLiteral("frmDataEntryForm"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  PrintResult.Clear();

  panLabels = new QWidget(this);
  panLabels->setObjectName(QStringLiteral("panLabels"));
  auto* labelsRow = new QHBoxLayout(panLabels);
  labelsRow->setContentsMargins(8, 6, 8, 6);
  auto* label1 = new QLabel(QStringLiteral("Label:"), panLabels);
  cbLabel = new QComboBox(panLabels);
  cbLabel->setObjectName(QStringLiteral("cbLabel"));
  label1->setBuddy(cbLabel);
  labelsRow->addWidget(label1);
  labelsRow->addWidget(cbLabel, 1);

  panPrintQuantity = new QWidget(this);
  panPrintQuantity->setObjectName(QStringLiteral("panPrintQuantity"));
  auto* quantityRow = new QHBoxLayout(panPrintQuantity);
  quantityRow->setContentsMargins(8, 6, 8, 6);
  lblPrintQuantity = new QLabel(panPrintQuantity);
  edPrintQuantity = new QLineEdit(panPrintQuantity);
  edPrintQuantity->setObjectName(QStringLiteral("edPrintQuantity"));
  lblPrintQuantity->setBuddy(edPrintQuantity);
  quantityRow->addWidget(lblPrintQuantity);
  quantityRow->addWidget(edPrintQuantity, 1);

  auto* panel = new TFormPanel(this);
  panMain = panel;
  panMain->setObjectName(QStringLiteral("panMain"));
  // Created before any input control: Qt stacks later siblings on top, so the picture stays
  // underneath them.
  paintboxMain = new TFormPaintBox(*this, panMain);
  panel->PaintBox = paintboxMain;

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(panLabels);
  layout->addWidget(panPrintQuantity);
  layout->addWidget(panMain, 1);
  // Both rows start hidden; Prepare shows the one that is needed, and UpdateSize counts only rows
  // that are not hidden.
  panLabels->setVisible(false);
  panPrintQuantity->setVisible(false);

  connect(cbLabel, &QComboBox::currentIndexChanged, this, [this] {
    if (cbLabel->signalsBlocked()) return;
    cbLabelChange();
  });
}

TfrmDataEntryForm::~TfrmDataEntryForm() { DeleteControls(); }

// Falls back to 96 when the screen reports no usable resolution, so the millimetre conversions
// never work with zero.
int TfrmDataEntryForm::Dpi() const { return logicalDpiX() > 0 ? logicalDpiX() : 96; }

// Works in two modes. With a request, the window fills its own record and takes its labels from
// the given label or from the request's locations. Without one, it shows the single given label
// and writes straight into the caller's record when there is one. Returns an empty text on
// success, otherwise the error that keeps the window from opening.
QString TfrmDataEntryForm::Prepare(TAPIParams* aAPIParams, TDataRec* aDR,
                                   const TVisualLabel* aVisualLabel, const QString& aFormName,
                                   bool aShowPrintQuantityField,
                                   const QString& aDefaultPrintQuantity,
                                   const QString& aSelectedPrinterName,
                                   TWindowHandle aHostWindowHandle, bool aIsTest) {
  PrintResult.Clear();
  IsTest = aIsTest;
  SelectedPrinterName = aSelectedPrinterName;
  HostWindowHandle = aHostWindowHandle;
  APIParams = aAPIParams;
  VisualLabelIndex = -1;
  // The window works on copies, because choosing the form, setting data and preparing for render
  // all change a label.
  const auto copyOf = [](const TVisualLabel* source) {
    auto copy = std::make_unique<TVisualLabel>();
    copy->Assign(source);
    return copy;
  };
  if (APIParams) {
    ownDR_ = std::make_unique<TDataRec>();
    DR = ownDR_.get();
    ShowPrintQuantityField = false;
    DefaultPrintQuantity.clear();
    if (aVisualLabel) {
      // Remembered so that ButtonClick prints this label itself and not whatever is stored at its
      // location.
      requestLabel_ = aVisualLabel;
      UseFirstFormOnly = false;
      FormNameList = QStringList{aFormName};
      AddFormLabel(copyOf(aVisualLabel));
      VisualLabelIndex = 0;
    } else {
      // The mere presence of the option switches it on; its value is not read.
      UseFirstFormOnly = APIParams->Options.contains(QStringLiteral("useFirstFormOnly"));
      if (APIParams->Options.contains(QStringLiteral("formName")))
        FormNameList = APIParams->Options.value(QStringLiteral("formName")).split(u'|');
      const QStringList locations = TPrintHelper::ExpandLabelLocations(APIParams->LabelName);
      for (int i = 0; i < locations.size(); ++i) {
        if (FormNameList.size() < i + 1) FormNameList.append(QString());
        const QString location = locations[i].trimmed();
        if (location.isEmpty()) continue;
        // One label that cannot be loaded ends the preparation, even if earlier ones succeeded.
        if (const QString error = LoadFormLabel(location); !error.isEmpty()) return error;
        VisualLabelIndex = 0;
      }
    }
  } else {
    if (!aDR) ownDR_ = std::make_unique<TDataRec>();
    // DR points at the caller's record if one was passed, so typed values reach the caller without
    // being copied back.
    DR = aDR ? aDR : ownDR_.get();
    ShowPrintQuantityField = aShowPrintQuantityField;
    DefaultPrintQuantity = aDefaultPrintQuantity.trimmed();
    UseFirstFormOnly = false;
    FormNameList = QStringList{aFormName};
    AddFormLabel(copyOf(aVisualLabel));
    VisualLabelIndex = 0;
  }

  // The script runs before the quantity check and before BuildControls, so both see the form as
  // the script left it.
  if (TVisualDesign* form = GetCurrentForm()) {
    const QString script = form->Source->OnBeforeFormShowScript();
    // The marker is stripped only to test for an empty script. RunFormScript gets the full text,
    // since it reads the content type from it.
    if (!StripContentTypeMarker(script).trimmed().isEmpty()) {
      if (IsDebugLogLevel())
        AddToLog(QStringLiteral("Run OnBeforeFormShowScript. Label location ") +
                     Quote(VisualLabelList.back()->Location()) + QStringLiteral("; Design ") +
                     Quote(form->Source->Name()),
                 lmtInfo);
      RunFormScript(script, QStringLiteral("OnBeforeFormShowScript"), nullptr, nullptr);
    }
  }
  // The separate quantity row would duplicate a quantity control that the form already has. This
  // row and the label list never show together: the row needs a call without a request, and such a
  // call has just one label.
  ShowPrintQuantityField = ShowPrintQuantityField && !IsPrintQuantityFieldOnForm();
  panLabels->setVisible(VisualLabelList.size() > 1);
  panPrintQuantity->setVisible(ShowPrintQuantityField);
  if (VisualLabelList.size() > 1) {
    // Without the blocker, filling the list would fire cbLabelChange and build the controls before
    // BuildControls is called below.
    const QSignalBlocker block(cbLabel);
    cbLabel->clear();
    for (const auto& label : VisualLabelList) cbLabel->addItem(label->GetName());
    cbLabel->setCurrentIndex(0);
  }
  BuildControls();
  return {};
}

// Adds the label to the list and returns an empty text, or logs the failure and returns the
// message for the user.
QString TfrmDataEntryForm::LoadFormLabel(const QString& location) {
  const QString resolved = ResolveTemplateLocation(location, lkLabelTemplate, QString(), false);
  QString error;
  std::unique_ptr<TVisualLabel> copy = TLabelLocations::CopyOfCachedLabel(resolved, error);
  if (copy) {
    AddFormLabel(std::move(copy));
    return {};
  }
  AddToLog(QStringLiteral("DataEntryForm::Label does not exist::location=") + Quote(resolved),
           lmtError);
  return TLabelLocations::NotLoadedText(resolved, error);
}

void TfrmDataEntryForm::AddFormLabel(std::unique_ptr<TVisualLabel> copy) {
  // The reference is taken before the pointer is moved into the list. It stays valid, because only
  // the ownership moves and not the label itself.
  TVisualLabel& label = *copy;
  VisualLabelList.push_back(std::move(copy));
  const qsizetype position = static_cast<qsizetype>(VisualLabelList.size()) - 1;
  // A label without a name at its position gets an empty form name.
  label.SetDesignIndexByForm(position < FormNameList.size() ? FormNameList[position] : QString());
  label.SetDynamicData(DR);
  if (!label.GetDynamicData()) {
    const TDataRec empty;
    label.SetDynamicData(&empty);
  }
  label.IsPreparedForRender = false;
  label.EditMode = false;
  label.SetShowDynamicData(true);
  // Comes last, once the form, the data and the display flags are set, because it prepares the
  // label from them. Both axes use the window's resolution.
  label.PrepareForRender(true, TDpi(Dpi(), Dpi()));
}

// Runs a form script with the current label as caller. Failures are only logged, so the caller
// carries on: a button still performs its action after its script failed.
void TfrmDataEntryForm::RunFormScript(const QString& script, const QString& name,
                                      const QString* elementName, TDataRec* record) {
  TVisualLabel* label = GetCurrentLabel();
  if (!label) return;
  const QString location = Quote(label->Location());
  const QString element =
      elementName ? QStringLiteral("; Element name ") + Quote(*elementName) : QString();
  if (elementName && IsDebugLogLevel())
    AddToLog(
        QStringLiteral("Run ") + name + QStringLiteral(". Label location ") + location + element,
        lmtInfo);
  TScriptContext context = TScriptContext::New().SetCaller(label);
  if (record) context = context.SetDataRecord(record);
  // The script gets the request's print data or the window's own local list. Records it adds to
  // the local list are what ButtonClick prints when the request has no data.
  context = context.SetPrintData(GetPrintData());
  QString written;
  QString log;
  QString error;
  try {
    error = TScript::Evaluate(GetContentTypeOfText(script), script, false, QString(), written, log,
                              false, context);
  } catch (const std::exception& e) {
    // Exceptions become an ordinary error text, so both kinds of failure are logged the same way.
    error = QString::fromUtf8(e.what());
  }
  if (!error.isEmpty())
    AddToLog(QStringLiteral("Error running ") + name + QStringLiteral(". Label location ") +
                 location + element + QStringLiteral(". Error ") + Quote(error) + u'.',
             lmtInfo);
  if (IsDebugLogLevel())
    AddToLog(QStringLiteral("End of ") + name + QStringLiteral(". Label location ") + location +
                 element + QStringLiteral(". Result ") + Quote(written),
             lmtInfo);
}

// The label picked in the list, which is the one to print; null while the index is still -1.
TVisualLabel* TfrmDataEntryForm::GetSelectedLabel() const {
  if (VisualLabelIndex < 0 || VisualLabelIndex >= static_cast<int>(VisualLabelList.size()))
    return nullptr;
  return VisualLabelList[static_cast<std::size_t>(VisualLabelIndex)].get();
}

// The label whose form is on screen. With UseFirstFormOnly and the third label picked, this stays
// the label at index 0 while GetSelectedLabel gives index 2.
TVisualLabel* TfrmDataEntryForm::GetCurrentLabel() const {
  if (!GetSelectedLabel()) return nullptr;
  return UseFirstFormOnly ? VisualLabelList.front().get() : GetSelectedLabel();
}

TVisualDesign* TfrmDataEntryForm::GetCurrentForm() const {
  TVisualLabel* label = GetCurrentLabel();
  TVisualDesign* design = label ? label->GetDesign() : nullptr;
  // A design of another type counts as no form: no controls are built and nothing is painted.
  return design && design->Source && design->Source->DesignType() == dtForm ? design : nullptr;
}

// Never null: the request's data goes first, and the local list exists from the constructor on.
TDataRecords* TfrmDataEntryForm::GetPrintData() const {
  if (APIParams && APIParams->PrintData) return APIParams->PrintData.get();
  return LocalPrintData.get();
}

// Looks for a form control bound to the print quantity's variable name, ignoring letter case.
bool TfrmDataEntryForm::IsPrintQuantityFieldOnForm() const {
  const TVisualDesign* form = GetCurrentForm();
  const TAllFieldsMain* fields = AllFieldsMain();
  if (!form || !fields || !fields->PrintQuantity) return false;
  const QString name = fields->PrintQuantity->TemplateVarName();
  for (const TLabelElement* element : form->Source->Elements())
    if (element->ElementType() == eltFormControl &&
        element->FormControlProps().DataField().compare(name, Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

// Names the form and its label. When the first form serves a different picked label, a longer text
// names that label as well.
void TfrmDataEntryForm::UpdateCaption() {
  const QString program = QStringLiteral("Kestrelpad");
  const TVisualDesign* form = GetCurrentForm();
  QString text;
  if (!form) {
    text = FormatLangText(LangConst("cMsg662"), {QStringLiteral("???"), QStringLiteral("???")});
  } else if (UseFirstFormOnly && VisualLabelList.size() > 1 &&
             GetCurrentLabel() != GetSelectedLabel()) {
    text = FormatLangText(LangConst("cMsg663"), {form->Source->Name(), GetCurrentLabel()->GetName(),
                                                 GetSelectedLabel()->GetName()});
  } else {
    text =
        FormatLangText(LangConst("cMsg662"), {form->Source->Name(), GetCurrentLabel()->GetName()});
  }
  setWindowTitle(text + QString::fromUtf8(" · ") + program);
}

// Fits the window to the form's size in millimetres plus the visible rows, then centres it on the
// primary screen. Painting is off meanwhile, so the intermediate states don't flicker.
void TfrmDataEntryForm::UpdateSize() {
  setUpdatesEnabled(false);
  int width = 600;
  int height = 0;
  if (const TVisualDesign* form = GetCurrentForm()) {
    const TLabelPrintSettings& size = form->Source->PrintSettings();
    // At 96 dpi a width of 100 mm is 377.95 pixels and rounds to 378.
    width = static_cast<int>(std::lround(MmToPixels(size.Width(), Dpi())));
    height = static_cast<int>(std::lround(MmToPixels(size.Height(), Dpi())));
  }
  UpdateCaption();
  setWindowTitle(
      windowTitle().replace(QString::fromUtf8(" · Kestrelpad"), QStringLiteral(" - Kestrelpad")));
  // Tests isHidden and not isVisible: before the window itself is shown, isVisible would be false
  // for both rows and their heights would be missed.
  if (!panLabels->isHidden()) height += panLabels->sizeHint().height();
  if (!panPrintQuantity->isHidden()) {
    const TAllFieldsMain* fields = AllFieldsMain();
    lblPrintQuantity->setText(fields && fields->PrintQuantity
                                  ? fields->PrintQuantity->GetCaptionOrTemplateVarName()
                                  : LangConst("cMsg551"));
    edPrintQuantity->setText(DefaultPrintQuantity);
    height += panPrintQuantity->sizeHint().height();
    if (auto* row = panPrintQuantity->layout()) {
      QMargins margins = row->contentsMargins();
      // Keeps the row to the left part of a wide form. At 96 dpi a 600 pixel form gets a right
      // margin of 400; on one narrower than the row, the margin falls back to the left one. The
      // value is computed afresh, so repeated calls do not add up.
      margins.setRight(std::max(margins.left(), width - ScaleSizeForDPI(200, Dpi())));
      row->setContentsMargins(margins);
    }
  }
  setFixedSize(width, height);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  setUpdatesEnabled(true);
}

// Creates one control per form-control element of the current form at the element's place.
// Existing controls are not removed, so DeleteControls has to run first on a rebuild.
void TfrmDataEntryForm::BuildControls() {
  UpdateCaption();
  UpdateSize();
  TVisualDesign* form = GetCurrentForm();
  if (!form) return;
  const TLabelElements& elements = form->Source->Elements();
  const double dpi = Dpi();
  const auto pixels = [dpi](double mm) {
    return static_cast<int>(std::lround(MmToPixels(mm, dpi)));
  };
  QWidget* previous = nullptr;
  QWidget* first = nullptr;
  // Going from the last element to the first puts lower-numbered elements on top where controls
  // overlap. The tab chain follows the same descending order.
  for (int i = elements.Count() - 1; i >= 0; --i) {
    const TLabelElement& element = *elements.Items(i);
    if (element.ElementType() != eltFormControl) continue;
    QWidget* control = MakeFormControl(element, GetInitialValue(*elements.Items(i)), panMain);
    if (!control) continue;
    control->setObjectName(kCreatedPrefix + QString::number(i + 1));
    control->setFixedHeight(pixels(element.Height()));
    if (previous) QWidget::setTabOrder(previous, control);
    previous = control;
    control->setGeometry(pixels(element.Left()), pixels(element.Top()), pixels(element.Width()),
                         pixels(element.Height()));
    control->setFixedWidth(pixels(element.Width()));
    // Stored one higher than the element index, so that 0 can mean no tag; the readers subtract 1
    // again.
    control->setProperty(kTagProperty, i + 1);
    QFont font(element.FontName());
    // Qt refuses a point size of zero or less, so a size such as 0.4, which rounds to 0, becomes
    // 1.
    font.setPointSize(std::max(1, static_cast<int>(std::lround(element.FontSize()))));
    control->setFont(font);
    QPalette palette = control->palette();
    const QColor color = ColorOf(element.FontColor1());
    // Different controls draw their text with different roles: edits use Text, buttons ButtonText
    // and check boxes WindowText. Setting all three covers each kind.
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::ButtonText, color);
    palette.setColor(QPalette::WindowText, color);
    control->setPalette(palette);
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
      // The popup list is a separate view, so it gets the font itself, and each row is made as
      // tall as the closed box.
      combo->view()->setFont(font);
      for (int item = 0; item < combo->count(); ++item)
        combo->setItemData(item, QSize(0, pixels(element.Height())), Qt::SizeHintRole);
    }
    if (auto* button = qobject_cast<QPushButton*>(control))
      connect(button, &QPushButton::clicked, this, [this, button] { ButtonClick(button); });
    control->show();
    if (i == 0) first = control;
  }
  // Focus starts on element 0, and only if that element produced a control.
  if (first) first->setFocus();
}

void TfrmDataEntryForm::DeleteControls() {
  // CreatedControls returns its own vector, so deleting a control does not disturb the loop,
  // although it changes panMain's list of children.
  for (QWidget* control : CreatedControls()) delete control;
}

std::vector<QWidget*> TfrmDataEntryForm::CreatedControls() const {
  std::vector<QWidget*> controls;
  if (!panMain) return controls;
  for (QObject* child : panMain->children())
    if (auto* widget = qobject_cast<QWidget*>(child);
        widget && widget->objectName().startsWith(kCreatedPrefix, Qt::CaseSensitive))
      controls.push_back(widget);
  return controls;
}

// Returns null if the element has no control, for instance because it is not a form control.
QWidget* TfrmDataEntryForm::FindControlByElementIndex(int index) const {
  for (QWidget* control : CreatedControls())
    if (Tag(control) == index + 1) return control;
  return nullptr;
}

// Gives the text MakeFormControl starts from: the printer names for a printer list, otherwise the
// output text prepared for the element.
QString TfrmDataEntryForm::GetInitialValue(TLabelElement& element) const {
  if (element.FormControlProps().InitValueSource() == ivsPrinterList) {
    try {
      return TScript::FuncPrinters();
    } catch (const std::exception& e) {
      AddToLog(QString::fromUtf8(e.what()), lmtError);
      // A failed printer query is logged and gives an empty list, so the form still opens.
      return {};
    }
  }
  if (const TVisualDesign* form = GetCurrentForm())
    for (const TVisualLabelElement* visual : *form->VisualElements)
      if (visual->Source() == &element) return visual->OutputText;
  return {};
}

// Writes the visible quantity row and then every bound control into DR. If several controls share
// a field, the last one written wins.
void TfrmDataEntryForm::CollectValues() {
  TAllFieldsMain* fields = AllFieldsMain();
  if (!DR || !fields) return;
  if (!panPrintQuantity->isHidden() && fields->PrintQuantity)
    DR->SetValue(fields->PrintQuantity, edPrintQuantity->text());
  const TVisualDesign* form = GetCurrentForm();
  if (!form) return;
  const TLabelElements& elements = form->Source->Elements();
  for (QWidget* control : CreatedControls()) {
    const int index = Tag(control) - 1;
    // A tag outside the current form's elements is skipped, since it cannot be matched to a field.
    if (index < 0 || index >= elements.Count()) continue;
    const QString name = elements.Items(index)->FormControlProps().DataField().trimmed();
    if (name.isEmpty()) continue;
    TFieldProps* field = fields->GetFieldByTemplateVarName(name);
    // A name the program does not know yet becomes a new string field, so a form can introduce its
    // own variables.
    if (!field) field = fields->GetOrAddField(name, name, ptString, fptTemplateVar);
    const QVariant value = ControlValue(control, field->FieldDataType());
    // An invalid value means that the control has nothing for this type, and the record keeps what
    // it had.
    if (value.isValid()) DR->SetValue(field, value);
  }
}

// Reads the first element filled with the printer list; later ones are ignored. The shown name is
// converted to the printer's real name, and the result is empty when the form has no such element.
QString TfrmDataEntryForm::GetSelectedPrinterName() const {
  const TVisualDesign* form = GetCurrentForm();
  if (!form) return {};
  const TLabelElements& elements = form->Source->Elements();
  for (int i = 0; i < elements.Count(); ++i) {
    if (elements.Items(i)->FormControlProps().InitValueSource() != ivsPrinterList) continue;
    const QString text = SelectedItemText(FindControlByElementIndex(i));
    return TPrintSettings::GetPrinterNameFromNameForShow(text);
  }
  return {};
}

// The order matters: values are collected first so that the button's script sees them in DR, and
// the action comes last so that it uses what the script changed. With a request the window prints
// by itself; without one it only records the printer and closes, leaving the print to the caller.
void TfrmDataEntryForm::ButtonClick(QWidget* button) {
  const TVisualDesign* form = GetCurrentForm();
  const int index = button ? Tag(button) - 1 : -1;
  if (!form || index < 0 || index >= form->Source->Elements().Count()) return;
  const TLabelElement& element = *form->Source->Elements().Items(index);
  const TFormControlProps& props = element.FormControlProps();
  CollectValues();
  if (!StripContentTypeMarker(props.ButtonOnClickScript()).trimmed().isEmpty()) {
    const QString elementName = element.Name();
    RunFormScript(props.ButtonOnClickScript(), QStringLiteral("ButtonOnClickScript"), &elementName,
                  DR);
  }
  const TFormButtonOnClickAction action = props.ButtonOnClickAction();
  const bool printing = action == bcaPrint || action == bcaPreview;
  const bool closes = props.IsButtonCloseForm();
  if (!APIParams) {
    SelectedPrinterName = GetSelectedPrinterName();
  } else if (printing) {
    SelectedPrinterName = GetSelectedPrinterName();
    // Without a choice on the form, the printer named in the request stays in force.
    if (!SelectedPrinterName.isEmpty()) APIParams->PrinterName = SelectedPrinterName;
    // The label name and the print data are put aside here and restored after the print, so the
    // same request can print again while the window stays open.
    const QString location = APIParams->LabelName;
    std::unique_ptr<TDataRecords> printData = std::move(APIParams->PrintData);
    if (const TVisualLabel* chosen = GetSelectedLabel()) APIParams->LabelName = chosen->Location();
    // The print operation frees the data it is given: it gets a copy, the window keeps its own.
    if (printData || LocalPrintData->Count() > 0) {
      APIParams->PrintData = std::make_unique<TDataRecords>();
      APIParams->PrintData->Assign(printData ? *printData : *LocalPrintData);
    }
    // Without print data and without a quantity on the form or in the request, the label's
    // default quantity prints (the record alone would print no label).
    TDataRec toPrint;
    // A copy, so that the default quantity filled in below does not end up in DR and pass for a
    // typed value at the next click.
    toPrint.Assign(DR);
    const TAllFieldsMain* fields = AllFieldsMain();
    if (fields && fields->PrintQuantity && !toPrint.IsValFilled(fields->PrintQuantity) &&
        APIParams->PrintQuantity.trimmed().isEmpty() &&
        (!APIParams->PrintData || APIParams->PrintData->Count() == 0)) {
      const QString quantity =
          GetSelectedLabel() ? GetSelectedLabel()->PrintDataEntrySettings().DefaultPrintQuantity()
                             : QString();
      // A default quantity of " 5 " prints 5; a blank one, or no selected label, prints 1.
      toPrint.SetValue(fields->PrintQuantity,
                       quantity.trimmed().isEmpty() ? QStringLiteral("1") : quantity.trimmed());
    }
    // Preview differs from print only in showing the settings first.
    TPrintConfig config = TPrintConfig::Init()
                              .WithAPIParams(APIParams)
                              .WithShowSettingsBeforePrint(action == bcaPreview)
                              .WithShowModal(true)
                              .WithDataRec(&toPrint);
    // A label the request carries in memory prints as it is, saved or not.
    std::unique_ptr<TVisualLabel> inMemory;
    if (requestLabel_) {
      inMemory = std::make_unique<TVisualLabel>();
      inMemory->Assign(requestLabel_);
      config = config.WithVisualLabel(inMemory.get());
    }
    PrintResult = TPrintHelper::RunPrintOperation(config);
    APIParams->LabelName = location;
    APIParams->PrintData = std::move(printData);
    const QString error = PrintResult.ErrS();
    // The error is shown here if the window stays open or this is a test. Otherwise the window
    // closes and the caller finds the error in the result of Execute.
    if ((IsTest || !closes) && !error.isEmpty()) {
      if (error == kOperationCanceledByUser)
        ShowQuestion(QString(), LangConst("cMsg257"), QString(), dbYes, 0, 0, dtInfo);
      else
        ShowResultQuestion(QString(), PrintResult.GetTResult());
    }
  }
  // Without a request, a print button closes the form even if it is not marked to do so, because
  // the caller does the printing. A print that failed still accepts, which lets Execute return its
  // actual error and not a cancellation.
  if (closes || (!APIParams && printing)) {
    if (printing)
      accept();
    else
      reject();
  }
}

// Follows a new choice in the label list. With UseFirstFormOnly the form stays the same, so only
// the caption changes and the typed values are kept.
void TfrmDataEntryForm::cbLabelChange() {
  VisualLabelIndex = cbLabel->currentIndex();
  UpdateCaption();
  if (UseFirstFormOnly) return;
  panMain->hide();
  // Lets the hidden panel take effect on screen before its controls are replaced.
  QCoreApplication::processEvents();
  try {
    // The old controls go first: their tags refer to the previous form, and CollectValues would
    // read them against the new one.
    DeleteControls();
    BuildControls();
  } catch (const std::exception& e) {
    AddToLog(QStringLiteral("DataEntryForm::BuildControls: ") + QString::fromUtf8(e.what()),
             lmtError);
  }
  // Outside the try block, so the panel comes back even when building fails.
  panMain->show();
}

// Draws the form as a picture the size of the paint box. The rendering works on a copy, which
// keeps the current label out of it, while the data comes from that label.
void TfrmDataEntryForm::PaintForm(QPainter& painter) {
  const TVisualLabel* current = GetCurrentLabel();
  if (!GetCurrentForm() || !current) return;
  TVisualLabel copy;
  copy.Assign(current);
  const QSize size = paintboxMain->size();
  // An image of empty size cannot be painted on, so there is nothing to draw.
  if (size.isEmpty()) return;
  QImage picture(size, QImage::Format_ARGB32_Premultiplied);
  const QColor back = panMain->palette().color(QPalette::Window);
  picture.fill(back);
  // Packs the panel's colour with red in the lowest byte, the reverse of ColorOf: red 10, green 20
  // and blue 30 give 0x1E140A. The form's background then matches the window around it.
  const TColor background = static_cast<TColor>(back.red()) |
                            (static_cast<TColor>(back.green()) << 8) |
                            (static_cast<TColor>(back.blue()) << 16);
  copy.RenderLabelPreviewOnCanvas(picture, size.width(), size.height(), current->GetDynamicData(),
                                  background, false, true, 0);
  painter.drawImage(0, 0, picture);
}

}  // namespace kp
