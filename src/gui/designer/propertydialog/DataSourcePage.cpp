// The "Data source" page of the element property dialog.
#include "gui/designer/propertydialog/DataSourcePage.h"

#include "foundation/Exceptions.h"
#include "foundation/LogSaver.h"
#include "foundation/Result.h"
#include "foundation/TextUtils.h"
#include "foundation/UserInteraction.h"
#include "gui/designer/fieldtree/DataFieldSelect.h"
#include "gui/designer/fieldtree/FormulaInsertion.h"
#include "gui/designer/propertydialog/ElementProperties.h"
#include "gui/designer/propertydialog/RichTextToolBar.h"
#include "gui/designer/propertydialog/TextInsertTools.h"
#include "model/data/DataPrintHelpers.h"
#include "model/data/FieldProps.h"
#include "render/VisualLabelElement.h"
#include "scripting/content/ContentEvaluation.h"
#include "scripting/formula/Formula.h"
#include "scripting/formula/FormulaFunc.h"
#include "template/LabelElement.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <exception>
#include <memory>

namespace kp {

namespace {

// Items of "Type:" and "Display as:" by their stored values.
const TContentType kContentTypes[] = {ctText, ctFormula, ctTextWithFormulas, ctJavaScript,
                                      ctPascal};
// A position here is a row of the "Display as:" box, so the order has to match the captions added
// in the constructor: row 2, "Rich text (RTF)", reads back as etfRTF.
const TElementTextFormat kTextFormats[] = {etfPlain, etfPlainWithTags, etfRTF, etfHTML};

// Gives -1 for a type that has no row, so the caller must choose a fallback; LoadFrom takes row 0.
// The bound 5 is the length of kContentTypes and has to grow with it.
int ContentTypeItem(TContentType type) {
  for (int i = 0; i < 5; ++i)
    if (kContentTypes[i] == type) return i;
  return -1;
}

// A format without a row counts as row 0, plain text, so the result can go straight into
// setCurrentIndex.
int TextFormatItem(TElementTextFormat format) {
  for (int i = 0; i < 4; ++i)
    if (kTextFormats[i] == format) return i;
  return 0;
}

// The formula's text parsed; none when it cannot be parsed.
std::unique_ptr<TFormula> ParsedFormula(const QString& text) {
  auto formula = std::make_unique<TFormula>();
  // Whatever the parser throws ends here as a log warning. Callers run inside signal handlers and
  // need only test the pointer.
  try {
    formula->SetSourceStr(text);
    formula->Parse(true);
  } catch (...) {
    AddToLog(QStringLiteral("Formula parse error. ") + CurrentExceptionMessage(), lmtWarn);
    return nullptr;
  }
  return formula;
}

// Looks only at the last function of the parsed formula, so a Format call followed by another
// function does not count. Text that cannot be parsed, or that has no functions, gives false.
bool LastFunctionIsFormat(const QString& text) {
  const auto formula = ParsedFormula(text);
  if (!formula || formula->Functions.empty()) return false;
  const TFormulaFunc& last = *formula->Functions.back();
  // The definition's name is preferred; a function without a definition is compared by its own
  // name. Case is ignored, so "format" matches too.
  const QString name = last.Definition ? last.Definition->Name : last.Name;
  return name.compare(QLatin1String("Format"), Qt::CaseInsensitive) == 0;
}

}  // namespace

// Builds all panels of the page one below the other; UpdateControls later decides which of them
// show for the chosen type and format.
TDataSourcePage::TDataSourcePage(TElementProperties* dialog, QWidget* parent)
    : TElementPropertyPage(dialog, parent) {
  auto* layout = new QVBoxLayout(this);
  auto* top = new QFormLayout;
  fScriptType = new QComboBox(this);
  fScriptType->setObjectName(QStringLiteral("cboxScriptType"));
  // Same order as kContentTypes, since ChosenContentType uses the row as an index: row 1 is
  // ctFormula.
  fScriptType->addItems({QStringLiteral("Text"), QStringLiteral("Data field or formula"),
                         QStringLiteral("Mixed text"), QStringLiteral("JavaScript"),
                         QStringLiteral("Pascal script")});
  fTextFormat = new QComboBox(this);
  fTextFormat->setObjectName(QStringLiteral("cboxTextFormat"));
  fTextFormat->addItems({QStringLiteral("Plain text"), QStringLiteral("Plain text with tags"),
                         QStringLiteral("Rich text (RTF)"), QStringLiteral("HTML")});
  top->addRow(QStringLiteral("Type:"), fScriptType);
  top->addRow(QStringLiteral("Display as:"), fTextFormat);
  layout->addLayout(top);

  fDataFieldPanel = new QWidget(this);
  fDataFieldPanel->setObjectName(QStringLiteral("panDataField"));
  auto* fieldRow = new QFormLayout(fDataFieldPanel);
  fieldRow->setContentsMargins(0, 0, 0, 0);
  fDataField = new QLineEdit(fDataFieldPanel);
  fDataField->setObjectName(QStringLiteral("edDataField"));
  // The line shows captions that UpdateDataFieldSummary derives from the formula, so typing here
  // would have no meaning. eventFilter turns a click or a key press into the field selection.
  fDataField->setReadOnly(true);
  fDataField->setToolTip(QStringLiteral("Click to select a data field"));
  fDataField->setMinimumWidth(400);
  fDataField->installEventFilter(this);
  fieldRow->addRow(QStringLiteral("Data field:"), fDataField);
  layout->addWidget(fDataFieldPanel);

  fDataFieldFormatPanel = new QWidget(this);
  fDataFieldFormatPanel->setObjectName(QStringLiteral("panDataFieldFormat"));
  auto* formatRow = new QHBoxLayout(fDataFieldFormatPanel);
  formatRow->setContentsMargins(0, 0, 0, 0);
  fCustomizeFormat = new QPushButton(QStringLiteral("Customize display format"), this);
  fCustomizeFormat->setObjectName(QStringLiteral("btnDataField_Format"));
  fRemoveFormat = new QPushButton(QStringLiteral("Remove display format"), this);
  fRemoveFormat->setObjectName(QStringLiteral("btnDataField_Format_Del"));
  formatRow->addWidget(fCustomizeFormat);
  formatRow->addWidget(fRemoveFormat);
  formatRow->addStretch();
  layout->addWidget(fDataFieldFormatPanel);

  fFormulaChangePanel = new QWidget(this);
  fFormulaChangePanel->setObjectName(QStringLiteral("panFormulaChange"));
  auto* changeRow = new QVBoxLayout(fFormulaChangePanel);
  changeRow->setContentsMargins(0, 0, 0, 0);
  fChangeFormulaLabel = new QLabel(QStringLiteral("Advanced customization"), this);
  fChangeFormula = new QPushButton(this);
  fChangeFormula->setObjectName(QStringLiteral("btnChangeFormula"));
  fChangeFormula->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  changeRow->addWidget(fChangeFormulaLabel);
  changeRow->addWidget(fChangeFormula);
  layout->addWidget(fFormulaChangePanel);

  fTextEditPanel = new QWidget(this);
  fTextEditPanel->setObjectName(QStringLiteral("panTextEdit"));
  auto* editColumn = new QVBoxLayout(fTextEditPanel);
  editColumn->setContentsMargins(0, 0, 0, 0);
  fTextToolBar = new QWidget(fTextEditPanel);
  fTextToolBar->setObjectName(QStringLiteral("panTextToolBar"));
  auto* tools = new QHBoxLayout(fTextToolBar);
  tools->setContentsMargins(0, 0, 0, 0);
  fAddDataField = new QPushButton(QStringLiteral("Data field"), fTextToolBar);
  fAddDataField->setObjectName(QStringLiteral("btnRTF_AddDataField"));
  fAddFormula = new QPushButton(QStringLiteral("Insert formula in text"), fTextToolBar);
  fAddFormula->setObjectName(QStringLiteral("btnRTF_AddFormula"));
  auto* addCurrency = new QPushButton(QStringLiteral("Currency symbol"), fTextToolBar);
  addCurrency->setObjectName(QStringLiteral("btnAddCurrency"));
  // Decided once, when the page is built: a picker set in the context later does not bring the
  // button up.
  addCurrency->setVisible(static_cast<bool>(DesignerContext().CurrencySymbolPicker));
  auto* characterMap = new QPushButton(QStringLiteral("Character Map"), fTextToolBar);
  characterMap->setObjectName(QStringLiteral("btnOpenSymbolsTable"));
  tools->addWidget(fAddDataField);
  tools->addWidget(fAddFormula);
  tools->addWidget(addCurrency);
  tools->addWidget(characterMap);
  tools->addStretch();
  connect(addCurrency, &QPushButton::clicked, this, [this] {
    QString symbol;
    if (!PickCurrencySymbol(*Dialog(), symbol)) return;
    // The click moved the focus to the button, so it goes back to the editor. The symbol lands at
    // the text cursor and replaces a selection if there is one.
    fEditor->setFocus();
    fEditor->textCursor().insertText(symbol);
  });
  connect(characterMap, &QPushButton::clicked, this, [] {
    const QString error = OpenCharacterMap();
    if (!error.isEmpty()) ShowQuestion(QString(), error, {}, dbYes, 0, 0, dtError);
  });
  fEditor = new QTextEdit(fTextEditPanel);
  fEditor->setObjectName(QStringLiteral("TextEditor"));
  // Pasted text arrives without its formatting. Formatting can still come from the rich text tool
  // bar or from loaded RTF, which work on the document directly.
  fEditor->setAcceptRichText(false);
  fRichToolBarPanel = new QWidget(fTextEditPanel);
  fRichToolBarPanel->setObjectName(QStringLiteral("panRTF_ToolBar"));
  auto* richRow = new QHBoxLayout(fRichToolBarPanel);
  richRow->setContentsMargins(0, 0, 0, 0);
  fRichToolBar = new TRichTextToolBar(fEditor, fRichToolBarPanel);
  richRow->addWidget(fRichToolBar);
  editColumn->addWidget(fTextToolBar);
  editColumn->addWidget(fRichToolBarPanel);
  editColumn->addWidget(fEditor, 1);
  layout->addWidget(fTextEditPanel, 1);
  layout->addStretch();

  // Connected only now because adding the first items moves a combo box from row -1 to row 0. An
  // earlier connection would run ScriptTypeChanged before the editor and the panels exist.
  connect(fScriptType, &QComboBox::currentIndexChanged, this, [this] {
    ScriptTypeChanged();
    Changed();
  });
  connect(fTextFormat, &QComboBox::currentIndexChanged, this, [this] {
    TextFormatChanged();
    Changed();
  });
  // Also fires when the page itself sets the text, unless the editor's signals are blocked as in
  // LoadFrom and ScriptTypeChanged.
  connect(fEditor, &QTextEdit::textChanged, this, [this] { Changed(); });
  connect(fChangeFormula, &QPushButton::clicked, this, [this] { ChangeFormula(); });
  connect(fRemoveFormat, &QPushButton::clicked, this, [this] { RemoveDisplayFormat(); });
  connect(fCustomizeFormat, &QPushButton::clicked, this, [this] { CustomizeDisplayFormat(); });
  connect(fAddDataField, &QPushButton::clicked, this, [this] { InsertDataField(); });
  connect(fAddFormula, &QPushButton::clicked, this, [this] { InsertFormula(); });
}

QString TDataSourcePage::Caption() const { return QStringLiteral("Data source"); }

bool TDataSourcePage::IsCounter() const { return fIsCounter; }

// The editor separates lines with a single \n while the label text uses \r\n, so "A\nB" comes out
// as "A\r\nB". SetEditorText is the way back.
QString TDataSourcePage::EditorText() const {
  return fEditor->toPlainText().replace(u'\n', QLatin1String("\r\n"));
}

void TDataSourcePage::SetEditorText(const QString& text) {
  QString plain = text;
  // The pair must be replaced before the lone \r; the other way round "A\r\nB" would become
  // "A\n\nB", with an extra empty line.
  plain.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
  fEditor->setPlainText(plain);
}

// Falls back to ctText while the box has no current row.
TContentType TDataSourcePage::ChosenContentType() const {
  const int item = fScriptType->currentIndex();
  return item >= 0 && item < 5 ? kContentTypes[item] : ctText;
}

void TDataSourcePage::LoadFrom(const TVisualLabelElement& element) {
  const TLabelElement& source = *element.Source();
  fIsCounter = source.Kind().IsCounter;
  // With the signals blocked, loading neither converts the text between types nor reports a
  // change. What the handlers would have done and is needed here follows at the end of the method.
  const QSignalBlocker blockType(fScriptType);
  const QSignalBlocker blockFormat(fTextFormat);
  const QSignalBlocker blockEditor(fEditor);
  if (source.TextFormat() == etfRTF) {
    const QString rtf =
        source.ContentType() != ctText ? StripContentTypeMarker(source.Text()) : source.Text();
    // A non-empty result means the RTF could not be read; its source is then shown as plain text,
    // so the content is not lost from the editor.
    if (!TRichTextToolBar::ReadRtf(rtf, *fEditor->document()).isEmpty()) SetEditorText(rtf);
  } else {
    QString text = NormalizeLineBreaks(source.Text());
    if (IsCounter()) text = TVisualLabelElement::AddCounterValueField(text);
    SetEditorText(text);
  }
  // The starting type for the conversion when the user next picks another type.
  fOldContentType = source.ContentType();
  if (source.ContentType() != ctUnknown) {
    const int item = ContentTypeItem(source.ContentType());
    fScriptType->setCurrentIndex(item >= 0 ? item : 0);
  }
  fTextFormat->setCurrentIndex(TextFormatItem(source.TextFormat()));
  // Passed on by hand because the blocked box does not trigger TextFormatChanged;
  // ScriptTypeChanged and UpdateControls ask the dialog for the format, not the box.
  Dialog()->SetTextFormat(source.TextFormat());
  UpdateFormulaButtonCaption();
  UpdateDataFieldSummary();
}

// Turns the editor's text into the form kept in the element. Formulas and scripts lose outer white
// space, while text and mixed text keep theirs. A counter is stored as a formula whatever type is
// passed in.
QString TDataSourcePage::StoredText(const QString& editorText, TContentType type, bool isCounter) {
  QString text = editorText;
  if (type == ctFormula || type == ctJavaScript || type == ctPascal) text = text.trimmed();
  text = StripTrailingNulls(text);
  // Removes one final line break at most: for plain text "A\r\n\r\n" becomes "A\r\n". Trailing
  // nulls have to be gone by now, or the break would not be at the end.
  if (text.size() >= 2 && text.endsWith(QLatin1String("\r\n"))) text.chop(2);
  if (isCounter) return SetContentTypeMarker(text.trimmed(), ctFormula, true);
  return SetContentTypeMarker(text, type, true);
}

// With one selected label element both format and text are written; otherwise just the format, so
// that one editor text does not overwrite the differing texts of several elements.
QString TDataSourcePage::ApplyTo(TVisualLabelElement& element) {
  TLabelElement& source = *element.Source();
  // Set before the text, because the choice between RTF and plain text below reads the format back
  // from the element.
  source.SetTextFormat(kTextFormats[std::max(0, fTextFormat->currentIndex())]);
  if (Dialog()->LabelElements().size() != 1) return {};
  const TContentType type = ChosenContentType();
  // RTF is written for text and mixed text only. Formulas, scripts and counters are stored from
  // the plain text even when the display format is RTF, as formatting codes would break their
  // syntax.
  if (!IsCounter() && source.TextFormat() == etfRTF &&
      (type == ctText || type == ctTextWithFormulas))
    source.SetText(StoredText(TRichTextToolBar::ToRtf(*fEditor->document()), type, false));
  else
    source.SetText(StoredText(EditorText(), type, IsCounter()));
  return {};
}

// Runs when the user picks another type. fOldContentType still names the previous type during the
// conversion and is moved on last; updating it earlier would make the conversion start from the
// wrong type.
void TDataSourcePage::ScriptTypeChanged() {
  const TContentType type = ChosenContentType();
  // Rich text is left as it is, since SetEditorText replaces the document with plain text and
  // would drop the formatting.
  if (Dialog()->TextFormat() != etfRTF) {
    const QSignalBlocker block(fEditor);
    SetEditorText(ConvertContentType(fOldContentType, type, EditorText()));
  }
  UpdateFormulaButtonCaption();
  UpdateDataFieldSummary();
  UpdateControls();
  fOldContentType = type;
}

void TDataSourcePage::TextFormatChanged() {
  Dialog()->SetTextFormat(kTextFormats[std::max(0, fTextFormat->currentIndex())]);
}

// The editor remains the store of the page's text even while hidden. Mixed text shows the
// difference: in RTF it is edited here with the rich tool bar, in the other formats the editor is
// hidden and the change button opens the formula editing instead.
void TDataSourcePage::UpdateControls() {
  const TContentType type = ChosenContentType();
  const bool rich = Dialog()->TextFormat() == etfRTF;
  const bool isFormula = type == ctFormula;
  const bool isScript = type == ctJavaScript || type == ctPascal;
  fFormulaChangePanel->setVisible(isFormula || isScript || (type == ctTextWithFormulas && !rich));
  fDataFieldPanel->setVisible(isFormula);
  fTextEditPanel->setVisible(type == ctText || (type == ctTextWithFormulas && rich));
  fRichToolBarPanel->setVisible(rich && (type == ctText || type == ctTextWithFormulas));
  fAddDataField->setVisible(type == ctTextWithFormulas);
  fAddFormula->setVisible(type == ctTextWithFormulas);
  fChangeFormulaLabel->setVisible(isFormula || IsCounter());
  fDataFieldFormatPanel->setVisible(isFormula || IsCounter());
  fCustomizeFormat->setVisible(static_cast<bool>(DesignerContext().Editors.EditDisplayFormat));
  // The formula is parsed only for formulas and counters; for other types the && skips
  // HasDisplayFormat and with it a pointless parse warning in the log.
  fRemoveFormat->setVisible((isFormula || IsCounter()) && HasDisplayFormat());
}

bool TDataSourcePage::HasDisplayFormat() const { return LastFunctionIsFormat(EditorText()); }

// The caption depends on both text and type, so this has to run after either has changed.
void TDataSourcePage::UpdateFormulaButtonCaption() {
  UpdateFormulaButton(*fChangeFormula, EditorText(), ChosenContentType());
}

// Lists the captions of the fields used in the formula, joined with commas. Other content types,
// and a formula that cannot be parsed, leave the line without field names.
void TDataSourcePage::UpdateDataFieldSummary() {
  QString summary;
  if (ChosenContentType() == ctFormula) {
    if (const auto formula = ParsedFormula(EditorText())) {
      QStringList names;
      formula->GetAllFields(&names, 10);
      QStringList shown;
      for (const QString& name : names) shown.append(GetFieldCaption(name));
      summary = shown.join(QLatin1String(", "));
    }
  }
  const QSignalBlocker block(fDataField);
  SetDataFieldEditText(*fDataField, summary);
}

// Common end of the formula and display format editing. Text that differs only in outer white
// space counts as unchanged and is not applied. The editor is filled first, since the updates and
// Apply read the new text from it.
void TDataSourcePage::TakeEditorResult(const QString& text) {
  if (text.trimmed() == EditorText().trimmed()) return;
  SetEditorText(text.trimmed());
  UpdateFormulaButtonCaption();
  UpdateDataFieldSummary();
  UpdateControls();
  Dialog()->Apply();
}

void TDataSourcePage::ChooseDataField() {
  const QString result =
      ReplaceDataFieldInFormula(EditorText(), nullptr, Dialog()->SelectedElement()->Owner);
  // Cancelling is reported through the returned text itself, so it must be checked before the
  // result goes into the editor.
  if (result == kOperationCanceledByUser) return;
  SetEditorText(result);
  UpdateDataFieldSummary();
  UpdateControls();
  UpdateFormulaButtonCaption();
  Dialog()->Apply();
}

// Opens the editing that fits the type. Plain text has none, as it is typed directly on the page.
void TDataSourcePage::ChangeFormula() {
  const TContentType type = ChosenContentType();
  if (type == ctText) return;
  QString text = EditorText();
  // A counter's formula has to contain its value field, so it is ensured before editing and again
  // on the result, where the user may have removed it.
  if (type == ctFormula && IsCounter()) text = TVisualLabelElement::AddCounterValueField(text);
  const auto& design = DesignerContext().Editors.DesignFormula;
  // The designer answers through the callback, so nothing is left to take over after the call. The
  // callback holds this page and must not be called once the page is gone.
  if (type == ctFormula && design) {
    // Apply in the formula designer hands its formula over at once; the page applies it.
    design(text, Dialog()->SelectedElement()->Source()->FontName(), *Dialog()->SelectedElement(),
           Dialog()->DynamicData(), [this](const QString& formula) {
             TakeEditorResult(IsCounter() ? TVisualLabelElement::AddCounterValueField(formula)
                                          : formula);
           });
    return;
  }
  // Edits the text in place; false leaves the page unchanged.
  if (!Dialog()->EditFormula(text, type)) return;
  if (type == ctFormula && IsCounter()) text = TVisualLabelElement::AddCounterValueField(text);
  TakeEditorResult(text);
}

void TDataSourcePage::CustomizeDisplayFormat() {
  const auto& edit = DesignerContext().Editors.EditDisplayFormat;
  if (!edit) return;
  const QString text = IsCounter() ? TVisualLabelElement::AddCounterValueField(EditorText())
                                   : EditorText().trimmed();
  TakeEditorResult(edit(text));
}

// Drops the last function without checking its name. That is correct because UpdateControls shows
// the button only while the last function is Format. With two Format calls at the end, one click
// removes one and the button stays for the other.
void TDataSourcePage::RemoveDisplayFormat() {
  const auto formula = ParsedFormula(EditorText());
  if (!formula || formula->Functions.empty()) return;
  formula->Functions.pop_back();
  // The text is rebuilt from the parsed formula, so the formula marker has to be put back on.
  SetEditorText(SetContentTypeMarker(formula->GetFormulaStr().trimmed(), ctFormula, true));
  UpdateFormulaButtonCaption();
  UpdateDataFieldSummary();
  UpdateControls();
  Dialog()->Apply();
}

void TDataSourcePage::InsertDataField() {
  try {
    TFieldProps* field = nullptr;
    // Lives until the end of the block, so a field handed over through it still exists when its
    // name is read below.
    std::unique_ptr<TFieldProps> customField;
    if (!TDataFieldSelect::Execute(field, {}, Dialog()->SelectedElement()->Owner, nullptr,
                                   customField)
             .isEmpty() ||
        field == nullptr)
      return;
    fEditor->setFocus();
    // Brackets name the field and braces set it off as a formula inside mixed text: a field named
    // Price is inserted as {[Price]}.
    fEditor->textCursor().insertText(QStringLiteral("{[%1]}").arg(field->TemplateVarName()));
  } catch (...) {
    AddToLog(QStringLiteral("InsertDataField error. ") + CurrentExceptionMessage(), lmtError);
  }
}

void TDataSourcePage::InsertFormula() {
  // Starts from an empty formula that carries just the marker, which tells the editing the kind of
  // content.
  QString formula = ContentTypeMarker(ctFormula);
  if (!Dialog()->EditFormula(formula, ctFormula)) return;
  fEditor->setFocus();
  // The marker belongs at the start of a whole text, not inside one, so it is removed and braces
  // take its place: an edited [Price]*2 is inserted as {[Price]*2}.
  fEditor->textCursor().insertText(u'{' + StripContentTypeMarker(formula) + u'}');
}

bool TDataSourcePage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == fDataField) {
    // Opens the selection on release, when the click is complete. Returning true ends the event
    // here, so the line edit does not handle it after the selection has closed.
    if (event->type() == QEvent::MouseButtonRelease) {
      ChooseDataField();
      return true;
    }
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      // The keyboard counterpart of the click. Consuming the key also keeps Return from travelling
      // on to a parent widget, where it could trigger a default button.
      if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        ChooseDataField();
        return true;
      }
    }
  }
  return TElementPropertyPage::eventFilter(watched, event);
}

}  // namespace kp
