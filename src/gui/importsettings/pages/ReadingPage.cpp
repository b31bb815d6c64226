/*
 * Shows and stores how the current data source is read. LoadControls fills every control from the
 * source under loading_, then UpdateVisibility asks ControlsVisibility which form rows apply to
 * the source's kind and the delimiter shown. StoreControls writes the controls back, hidden ones
 * included, except that a kind without a delimiter gets its delimiter and quote cleared. The
 * source's FieldsQuoteChar has two uses: it holds the quote character, or the list of field
 * lengths when the delimiter is the field length entry.
 */
#include "gui/importsettings/pages/ReadingPage.h"

#include "gui/importsettings/SourceControlRules.h"
#include "gui/importsettings/pages/PageWidgets.h"
#include "printdata/ImportSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace kp {

namespace {

// The upper limit of the row boxes, and of the stored rows that SetRowValue accepts.
constexpr int kMaxRow = 999999;

const char kArrayNameHelp[] =
    "Specifies the name of the JSON array or XML element that contains the records to "
    "import.\r\n\r\nLeave empty when using the Kestrelpad JSON format or when the JSON root "
    "element is an array of records.\r\n\r\nExample:\r\n\r\nJSON: { \"items\": [ ... ] "
    "}\r\n\r\nXML: <items><item>...</item></items>\r\n\r\nEnter: items";

QSpinBox* NewRowBox(QWidget* parent) {
  auto* box = new QSpinBox(parent);
  box->setRange(0, kMaxRow);
  return box;
}

// A short grey note on the line of its control.
QLabel* NewInlineNote(const QString& text, QWidget* parent) {
  QLabel* note = NewNote(text, parent);
  // Undoes the wrapping NewNote turns on, so that the text stays on one line beside its control.
  note->setWordWrap(false);
  return note;
}

// A control with its grey note beside it.
QWidget* WithNote(QWidget* control, const QString& note, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(control);
  layout->addWidget(NewInlineNote(note, box), 1);
  return box;
}

// Left to itself, setValue would clamp a value to the nearest limit. The fallback replaces it
// instead: a HeadersRow of -1 loads as 1, where clamping would give 0, which means no headers.
void SetRowValue(QSpinBox& box, int value, int fallback) {
  box.setValue(value >= 0 && value <= kMaxRow ? value : fallback);
}

}  // namespace

TReadingPage::TReadingPage(TImportSettingsEditState& state, QWidget* parent)
    : TPageBase(state, parent) {
  auto* outer = new QVBoxLayout(this);
  form_ = new QFormLayout();
  form_->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
  outer->addLayout(form_);
  outer->addStretch(1);

  cboxFieldsDelimiter = new QComboBox(this);
  cboxFieldsDelimiter->setEditable(true);
  cboxFieldsDelimiter->setMinimumWidth(ScaleForDpi(140, this));
  cboxFieldsDelimiter->addItems(DelimiterCaptions());
  cboxFieldsDelimiter->setEditText(QStringLiteral(","));
  form_->addRow(QStringLiteral("Column delimiter:"), cboxFieldsDelimiter);

  cboxFieldQuoteChar = new QComboBox(this);
  cboxFieldQuoteChar->setEditable(true);
  cboxFieldQuoteChar->setMinimumWidth(ScaleForDpi(140, this));
  cboxFieldQuoteChar->addItems(QuoteCaptions());
  cboxFieldQuoteChar->setCurrentIndex(0);
  form_->addRow(QStringLiteral("Quote character:"), cboxFieldQuoteChar);

  edFieldLengths = new QLineEdit(this);
  edFieldLengths->setMinimumWidth(ScaleForDpi(240, this));
  form_->addRow(QStringLiteral("Lengths of all fields separated by commas:"), edFieldLengths);

  cboxSourceEncoding = new QComboBox(this);
  cboxSourceEncoding->setEditable(true);
  cboxSourceEncoding->addItems(EncodingEntries());
  cboxSourceEncoding->setCurrentIndex(0);
  // The combo box, link and note share one container, so the form can show or hide them as a
  // single row.
  encodingRow_ = new QWidget(this);
  {
    auto* layout = new QHBoxLayout(encodingRow_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(cboxSourceEncoding);
    auto* defaultLink = new QLabel(QStringLiteral("<a href=\"default\">Default</a>"), encodingRow_);
    defaultLink->setObjectName(QStringLiteral("LinkLabel4"));
    connect(defaultLink, &QLabel::linkActivated, this,
            [this] { cboxSourceEncoding->setEditText(AnsiCodePageText()); });
    layout->addWidget(defaultLink);
    layout->addWidget(NewInlineNote(QStringLiteral("UTF-8, UTF-16 or code page ID"), encodingRow_),
                      1);
  }
  form_->addRow(QStringLiteral("File encoding:"), encodingRow_);

  sedHeadersRow = NewRowBox(this);
  headersRow_ = WithNote(sedHeadersRow, QStringLiteral("0 - no headers"), this);
  form_->addRow(QStringLiteral("Headers row:"), headersRow_);
  sedDataFirstRow = NewRowBox(this);
  firstRow_ = WithNote(sedDataFirstRow, QStringLiteral("0 - autodetect"), this);
  form_->addRow(QStringLiteral("Data first row:"), firstRow_);
  sedDataLastRow = NewRowBox(this);
  lastRow_ = WithNote(sedDataLastRow, QStringLiteral("0 - autodetect"), this);
  form_->addRow(QStringLiteral("Data last row:"), lastRow_);

  // The check box is handed out through the reference to the member pointer, while the returned
  // container is what UpdateVisibility needs to hide box and note together.
  const auto checkWithNote = [this](QCheckBox*& box, const QString& text, const QString& note) {
    auto* row = new QWidget(this);
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    box = new QCheckBox(text, row);
    layout->addWidget(box);
    layout->addWidget(NewNote(note, row));
    form_->addRow(row);
    return row;
  };
  autoDetectRow_ =
      checkWithNote(chbAutoDetectLastRowBasedOnEmptyFields,
                    QStringLiteral("Auto-detect last row based on empty fields"),
                    QStringLiteral("Slows down reading. Disable for faster performance."));
  excelFormattingRow_ = checkWithNote(
      chboxDoNotUseExcelFormatting, QStringLiteral("Ignore cell formatting"),
      QStringLiteral("Enable this option for large files or if you have problems reading files."));

  edPrintDataArrayName = new QLineEdit(this);
  edPrintDataArrayName->setClearButtonEnabled(true);
  edPrintDataArrayName->setMinimumWidth(ScaleForDpi(240, this));
  arrayNameRow_ = new QWidget(this);
  {
    auto* layout = new QHBoxLayout(arrayNameRow_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edPrintDataArrayName);
    QToolButton* help = NewHelpButton(QString::fromUtf8(kArrayNameHelp), arrayNameRow_);
    help->setObjectName(QStringLiteral("btnPrintDataArrayName_Help"));
    layout->addWidget(help);
  }
  form_->addRow(QStringLiteral("Print data array name:"), arrayNameRow_);

  // Connected last, so the default texts set above do not trigger it. The signal comes for typed
  // text as well as for a chosen entry. The page updates its own rows first, then asks the window
  // to refresh its rules.
  connect(cboxFieldsDelimiter, &QComboBox::currentTextChanged, this, [this] {
    // During a load the other controls are not filled yet; LoadControls updates the visibility
    // itself at the end.
    if (loading_) return;
    UpdateVisibility();
    if (Hooks.UpdateVisibility) Hooks.UpdateVisibility();
    NotifyChanged(false);
  });
}

int TReadingPage::DelimiterEntryShown() const {
  // The text is searched instead of taking currentIndex, because in an editable box the index can
  // still name an earlier entry after the text has been changed.
  return cboxFieldsDelimiter->findText(cboxFieldsDelimiter->currentText(), Qt::MatchExactly);
}

void TReadingPage::LoadControls() {
  TLoadingScope scope(loading_);
  TImportDataSource* source = state_.GetCurrentDataSource();
  setEnabled(source != nullptr);
  if (!source) return;
  const int delimiter = DelimiterEntry(source->FieldsDelimiter);
  cboxFieldsDelimiter->setCurrentIndex(delimiter);
  // An index of -1 empties the edit text, so a delimiter outside the list has to be written after
  // setCurrentIndex.
  if (delimiter < 0) cboxFieldsDelimiter->setEditText(source->FieldsDelimiter);
  const bool lengths = delimiter == kFieldLengthEntry;
  // With the field length entry, FieldsQuoteChar holds lengths: a value of "5,10,3" goes to
  // edFieldLengths and the quote box is left blank. With any other delimiter the quote box gets
  // the value and edFieldLengths is emptied.
  const int quote = lengths ? -1 : QuoteEntry(source->FieldsQuoteChar);
  cboxFieldQuoteChar->setCurrentIndex(quote);
  if (quote < 0) cboxFieldQuoteChar->setEditText(lengths ? QString() : source->FieldsQuoteChar);
  edFieldLengths->setText(lengths ? source->FieldsQuoteChar : QString());
  // Deselecting first means the text shown comes from EncodingID alone and not from a list entry.
  cboxSourceEncoding->setCurrentIndex(-1);
  cboxSourceEncoding->setEditText(EncodingText(source->EncodingID));
  SetRowValue(*sedDataFirstRow, source->DataFirstRow, 0);
  SetRowValue(*sedDataLastRow, source->DataLastRow, 0);
  // The headers row falls back to 1, the first row, while the two data rows fall back to 0, which
  // means autodetect.
  SetRowValue(*sedHeadersRow, source->HeadersRow, 1);
  chbAutoDetectLastRowBasedOnEmptyFields->setChecked(source->AutoDetectLastRowBasedOnEmptyFields);
  chboxDoNotUseExcelFormatting->setChecked(source->DoNotUseExcelFormatting);
  edPrintDataArrayName->setText(source->PrintDataArrayName.trimmed());
  // Needed here because the delimiter's handler returns early while loading_ is set.
  UpdateVisibility();
}

void TReadingPage::StoreControls() {
  TImportDataSource* source = state_.GetCurrentDataSource();
  if (!source) return;
  // The controls state is left at its defaults, and only the delimiter flag of the answer is used.
  const TControlsVisibility shown =
      ControlsVisibility(*state_.ImportSettings, source, source->ImportSettingsType(), {});
  if (shown.delimiter) {
    source->FieldsDelimiter =
        DelimiterOfEntry(DelimiterEntryShown(), cboxFieldsDelimiter->currentText());
    const int quote =
        cboxFieldQuoteChar->findText(cboxFieldQuoteChar->currentText(), Qt::MatchExactly);
    source->FieldsQuoteChar = QuoteOfEntry(quote, cboxFieldQuoteChar->currentText());
    // Must follow the quote assignment above, which it overwrites: for field lengths the same
    // member takes the lengths text instead.
    if (source->FieldsDelimiter == QLatin1String(kFieldLengthDelimiter))
      source->FieldsQuoteChar = edFieldLengths->text().trimmed();
  } else {
    source->FieldsDelimiter.clear();
    source->FieldsQuoteChar.clear();
  }
  // From here on values are stored whether or not their rows are visible; a hidden control still
  // holds what LoadControls gave it. A row number that was out of range on load is therefore
  // stored as its fallback.
  source->DataFirstRow = sedDataFirstRow->value();
  source->DataLastRow = sedDataLastRow->value();
  source->HeadersRow = sedHeadersRow->value();
  source->DoNotUseExcelFormatting = chboxDoNotUseExcelFormatting->isChecked();
  source->PrintDataArrayName = edPrintDataArrayName->text().trimmed();
  source->AutoDetectLastRowBasedOnEmptyFields = chbAutoDetectLastRowBasedOnEmptyFields->isChecked();
  source->EncodingID = StoredEncoding(*source, cboxSourceEncoding->currentText());
}

void TReadingPage::UpdateVisibility() {
  TImportDataSource* source = state_.GetCurrentDataSource();
  if (!source) return;
  TControlsState controls;
  // The delimiter is taken from the box, not from the source, so the quote and field length rows
  // can follow a choice that has not been stored yet.
  controls.delimiterEntry = DelimiterEntryShown();
  const TControlsVisibility v =
      ControlsVisibility(*state_.ImportSettings, source, source->ImportSettingsType(), controls);
  // setRowVisible finds a row by the widget given to addRow, so wrapped controls are named by
  // their container, not by the control inside it.
  form_->setRowVisible(cboxFieldsDelimiter, v.delimiter);
  form_->setRowVisible(cboxFieldQuoteChar, v.quote);
  form_->setRowVisible(edFieldLengths, v.fieldLengths);
  form_->setRowVisible(encodingRow_, v.encoding);
  form_->setRowVisible(headersRow_, v.headers);
  form_->setRowVisible(firstRow_, v.rows);
  form_->setRowVisible(lastRow_, v.rows);
  form_->setRowVisible(autoDetectRow_, v.autoDetectLastRow);
  form_->setRowVisible(excelFormattingRow_, v.doNotUseExcelFormatting);
  form_->setRowVisible(arrayNameRow_, v.arrayName);
}

}  // namespace kp
