/*
 * Lets the user choose a barcode type from a searchable grid, set its options and see a sample
 * drawn with them. Rows of the source model follow the catalogue, and fFocusedRow holds such a row
 * even while the search hides it. A new row starts a short timer that ends in LoadBarcodeOptions
 * and UpdateControls; other edits restart a second timer that redraws the preview. Both the
 * preview and ApplyTo pass through WriteSettings, so what is drawn and what is stored come from
 * the same controls. ApplyTo first renders the sample on a scratch element and refuses settings
 * that fail.
 */
#include "gui/designer/propertypages/BarcodePage.h"

#include "barcode/AllBarcodes.h"
#include "barcode/AllEci.h"
#include "barcode/BarcodeTypes.h"
#include "foundation/LangConst.h"
#include "gui/designer/propertydialog/ElementProperties.h"
#include "gui/designer/propertypages/BarcodePreview.h"
#include "render/VisualLabelElement.h"
#include "template/LabelElement.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kp {

namespace {

// Each further row change or search keystroke restarts this wait, so the options are loaded once,
// for the row the user stops at.
constexpr int kTypeTimerMs = 300;
constexpr int kPreviewTimerMs = 50;

// An option is real when it has a list of values, or when it is an integer with a default of 0 or
// more. An integer option with no values and a default of -1 is an unused slot, and its panel is
// hidden.
bool OptionExists(const TBarcodeOption& option) {
  return !option.Values.isEmpty() || (option.ValueType == opttInteger && option.DefValue >= 0);
}

// May be null; the callers check for that before they read a row.
const TAllBarcodes* Catalogue() { return AllBarcodes(); }

// A panel holding a label and a field side by side.
QWidget* FieldPanel(QWidget* parent, const char* name, QLabel* label, QWidget* field,
                    QWidget* second = nullptr) {
  // Label and fields become children of one panel, so hiding the panel hides them together and
  // leaves no gap in the options column.
  auto* panel = new QWidget(parent);
  panel->setObjectName(QLatin1String(name));
  auto* row = new QHBoxLayout(panel);
  row->setContentsMargins(0, 0, 0, 0);
  if (label) {
    row->addWidget(label);
    label->setBuddy(field);
    label->setParent(panel);
  }
  row->addWidget(field, 1);
  field->setParent(panel);
  if (second) {
    row->addWidget(second, 1);
    second->setParent(panel);
  }
  return panel;
}

}  // namespace

// Builds the widgets, stacks them in the options box and connects the signals last, so the initial
// values set here trigger none of the page's handlers.
TBarcodePage::TBarcodePage(TElementProperties* dialog, QWidget* parent)
    : TPropertyPageBase(dialog, parent) {
  fSearch = new QLineEdit(this);
  fSearch->setObjectName(QStringLiteral("bedGridSearch"));
  fSearch->setClearButtonEnabled(true);
  fSearch->setPlaceholderText(QStringLiteral("Search"));
  fModel = new QStandardItemModel(this);
  fFilter = new QSortFilterProxyModel(this);
  fFilter->setSourceModel(fModel);
  // Column -1 makes the search look at all columns of a row.
  fFilter->setFilterKeyColumn(-1);
  fFilter->setFilterCaseSensitivity(Qt::CaseInsensitive);
  fGrid = new QTableView(this);
  fGrid->setObjectName(QStringLiteral("gridBarcodeType"));
  fGrid->setModel(fFilter);
  fGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  fGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  fGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  fGrid->horizontalHeader()->setVisible(false);
  fGrid->horizontalHeader()->setStretchLastSection(true);
  fGrid->verticalHeader()->setVisible(false);
  fGrid->verticalHeader()->setDefaultSectionSize(fGrid->fontMetrics().height() + 6);
  fGrid->setMinimumWidth(300);

  fPreview = new TBarcodePreview(this);
  fSample = new QLineEdit(this);
  fSample->setObjectName(QStringLiteral("edBarcodeSampleData"));
  auto* note = new QLabel(
      QStringLiteral(
          "When printing a label, the barcode will display the data specified in the Data "
          "source tab."),
      this);
  note->setWordWrap(true);

  auto* options = new QGroupBox(QStringLiteral("Options"), this);
  options->setObjectName(QStringLiteral("gboxBarcodeOptions"));
  static const char* const kPanelNames[] = {"panBarcodeOption1", "panBarcodeOption2",
                                            "panBarcodeOption3"};
  static const char* const kLabelNames[] = {"lblBarcodeOption1", "lblBarcodeOption2",
                                            "lblBarcodeOption3"};
  static const char* const kBoxNames[] = {"cboxBarcodeOption1", "cboxBarcodeOption2",
                                          "cboxBarcodeOption3"};
  for (int i = 0; i < 3; ++i) {
    fOptionLabels[i] = NewLabel(kLabelNames[i], QString());
    fOptionBoxes[i] = NewComboBox(kBoxNames[i], {});
    fOptionBoxes[i]->setMinimumWidth(220);
  }
  fOption3Spin = new QSpinBox(this);
  fOption3Spin->setObjectName(QStringLiteral("sedBarcodeOption3"));
  // Starts at 0 because a negative stored option means "not set" and is replaced by the default on
  // loading.
  fOption3Spin->setRange(0, 100000);
  for (int i = 0; i < 3; ++i)
    fOptionPanels[i] = FieldPanel(options, kPanelNames[i], fOptionLabels[i], fOptionBoxes[i],
                                  i == 2 ? fOption3Spin : nullptr);
  fDotSize = new QDoubleSpinBox(this);
  fDotSize->setObjectName(QStringLiteral("sedBarcodeDotSize"));
  fDotSize->setRange(0.01, 20);
  fDotSize->setDecimals(2);
  fDotSize->setSingleStep(0.1);
  fDotSizePanel = FieldPanel(options, "panBarcodeDotSize",
                             NewLabel("lblBarcodeDotSize", QStringLiteral("Dot size:")), fDotSize);
  // The item index is the stored value, 0 for "Auto" up to 3 for "CC-C", so items must not be
  // reordered.
  f2DComponent =
      NewComboBox("cbox2DComponentType", {QStringLiteral("Auto"), QStringLiteral("CC-A"),
                                          QStringLiteral("CC-B"), QStringLiteral("CC-C")});
  f2DComponentPanel = FieldPanel(
      options, "pan2DComponent",
      NewLabel("lbl2DComponentType", QStringLiteral("2D component type:")), f2DComponent);
  fGS1Mode = new QCheckBox(QStringLiteral("GS1 data mode"), this);
  fGS1Mode->setObjectName(QStringLiteral("chbBarcodeGS1Mode"));
  // Here too the item index is stored, and it also selects the notation of the sample text.
  fAINotation =
      NewComboBox("cboxBarcodeGS1_AINotation",
                  {QStringLiteral("(round bracket)"), QStringLiteral("[square bracket]"),
                   QStringLiteral("Without notation (string corresponding to GS1 specification)")});
  auto* notationLabel = NewLabel("lblBarcodeGS1_AINotation",
                                 QStringLiteral("Notation for application identifiers (AIs):"));
  fAINotationPanel = new QWidget(this);
  fAINotationPanel->setObjectName(QStringLiteral("panBarcodeGS1_AINotation"));
  auto* notationColumn = new QVBoxLayout(fAINotationPanel);
  notationColumn->setContentsMargins(0, 0, 0, 0);
  QToolButton* notationHelp = NewHelpButton(
      "btnBarcodeGS1_AINotation_Help",
      QStringLiteral(
          "(round bracket): the AIs in round brackets, for example (01)09506000134352(10)AB12\r\n"
          "[square bracket]: the AIs in square brackets, for example [01]09506000134352[10]AB12\r\n"
          "Without notation: the string as the GS1 standard writes it, variable-length fields "
          "ended by the group separator, for example 010950600013435210AB12"));
  auto* notationRow = new QHBoxLayout;
  notationRow->addWidget(fAINotation, 1);
  notationRow->addWidget(notationHelp);
  notationColumn->addWidget(notationLabel);
  notationColumn->addLayout(notationRow);
  fGS1Panel = new QWidget(options);
  fGS1Panel->setObjectName(QStringLiteral("panGS1"));
  auto* gs1Column = new QVBoxLayout(fGS1Panel);
  gs1Column->setContentsMargins(0, 0, 0, 0);
  gs1Column->addWidget(fGS1Mode);
  gs1Column->addWidget(fAINotationPanel);
  fChecksum = new QCheckBox(QStringLiteral("Calculate checksum"), this);
  fChecksum->setObjectName(QStringLiteral("chbBarcodeChecksum"));
  // Stays hidden, yet LoadFrom fills it and WriteSettings writes it back, so the element's
  // checksum setting is carried through unchanged.
  fChecksum->setVisible(false);
  fDontShowErrors = new QCheckBox(QStringLiteral("Do not show errors"), this);
  fDontShowErrors->setObjectName(QStringLiteral("chbBarcodeDontShowErrors"));
  auto* common = new QWidget(options);
  common->setObjectName(QStringLiteral("panBarcodeCommonParameters"));
  auto* commonColumn = new QVBoxLayout(common);
  commonColumn->setContentsMargins(0, 0, 0, 0);
  commonColumn->addWidget(fChecksum);
  commonColumn->addWidget(fDontShowErrors);
  fShowText = new QCheckBox(QStringLiteral("Show text"), options);
  fShowText->setObjectName(QStringLiteral("chbBarcodeShowText"));
  auto* autoInfo = new QLabel(
      QStringLiteral("The program analyzes the barcode length and other parameters and "
                     "automatically selects the appropriate type: EAN-8, EAN-13, UPC-A, UPC-E, "
                     "ITF-14, GS1-128 for GS1 data, Code 128 for other text."),
      options);
  autoInfo->setWordWrap(true);
  autoInfo->setObjectName(QStringLiteral("panBarcodeAuto_Info"));
  fAutoInfo = autoInfo;
  fEci = NewComboBox("cbBarcodeEci", {});
  fEciPanel =
      FieldPanel(options, "panBarcodeEci", NewLabel("lblBarcodeEci", QStringLiteral("ECI:")), fEci);
  fFastEncoding = new QCheckBox(QStringLiteral("Fast encoding"), options);
  fFastEncoding->setObjectName(QStringLiteral("chbBarcodeFastEncoding"));
  fGSSeparator = new QCheckBox(QStringLiteral("Use <GS> as a separator instead of FNC1"), options);
  fGSSeparator->setObjectName(QStringLiteral("chbBarcodeGSAsSeparator"));

  // The order in which the shown items stack.
  auto* optionsColumn = new QVBoxLayout(options);
  for (QWidget* item : std::initializer_list<QWidget*>{
           fShowText, fGS1Panel, fEciPanel, fOptionPanels[0], fAutoInfo, fOptionPanels[1],
           fOptionPanels[2], fDotSizePanel, fFastEncoding, fGSSeparator, f2DComponentPanel, common})
    optionsColumn->addWidget(item);
  optionsColumn->addStretch(1);

  auto* left = new QVBoxLayout;
  left->addWidget(fSearch);
  left->addWidget(fGrid, 1);
  auto* sampleRow = new QHBoxLayout;
  auto* sampleLabel = NewLabel("lblBarcodeSampleData", QStringLiteral("Sample:"));
  sampleLabel->setBuddy(fSample);
  sampleRow->addWidget(sampleLabel);
  sampleRow->addWidget(fSample, 1);
  auto* right = new QVBoxLayout;
  right->addWidget(fPreview, 2);
  right->addLayout(sampleRow);
  right->addWidget(note);
  right->addWidget(options, 3);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left, 2);
  layout->addLayout(right, 3);

  fTypeTimer = new QTimer(this);
  fTypeTimer->setSingleShot(true);
  fTypeTimer->setInterval(kTypeTimerMs);
  connect(fTypeTimer, &QTimer::timeout, this, [this] { BarcodeTypeChosen(); });
  fPreviewTimer = new QTimer(this);
  fPreviewTimer->setSingleShot(true);
  fPreviewTimer->setInterval(kPreviewTimerMs);
  connect(fPreviewTimer, &QTimer::timeout, this, [this] { DrawBarcodePreview(); });
  // A resized preview needs a new picture; going through the timer draws once for a run of resize
  // events.
  fPreview->OnResized = [this] { RestartPreviewTimer(); };
  // The dialog opening on this page puts the keyboard into the grid.
  setFocusProxy(fGrid);

  connect(fSearch, &QLineEdit::textChanged, this, [this](const QString& text) {
    // The focus stays on its row while the search hides it; the view shows no current row then.
    const int focused = fFocusedRow;
    // Changing the filter can move or clear the grid's current row. The flag keeps the
    // currentChanged handler from taking that for a choice by the user and overwriting
    // fFocusedRow.
    fFiltering = true;
    fFilter->setFilterFixedString(text);
    const QModelIndex shown = fFilter->mapFromSource(fModel->index(focused, 0));
    if (shown.isValid())
      fGrid->setCurrentIndex(shown);
    else
      fGrid->selectionModel()->clear();
    fFiltering = false;
    fFocusedRow = focused;
    // The search may have hidden or brought back the focused row, which changes what
    // GetSelectedBarcode returns, so the options must be loaded again.
    RestartTypeTimer();
  });
  connect(fGrid->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) {
            if (fFiltering) return;
            // Runs before the fLoading test because FillGrid relies on it to record the row it
            // selects. The proxy index is mapped to the source: if the search leaves catalogue row
            // 12 at the top of the grid, 12 is stored and not 0.
            if (current.isValid()) fFocusedRow = fFilter->mapToSource(current).row();
            if (fLoading) return;
            RestartTypeTimer();
            Changed();
          });
  // The clicked signal comes from the user and not from setChecked, so this handler needs no
  // loading test.
  connect(fGS1Mode, &QCheckBox::clicked, this, [this] {
    RefreshSample();
    UpdateControls();
    RestartPreviewTimer();
    Changed();
  });
  connect(fAINotation, &QComboBox::currentIndexChanged, this, [this] {
    if (fLoading || fOptionsLoading) return;
    RefreshSample();
    RestartPreviewTimer();
    Changed();
  });
  // LoadBarcodeOptions does not touch this box, so testing fLoading is enough.
  connect(fEci, &QComboBox::currentIndexChanged, this, [this] {
    if (fLoading) return;
    UpdateControls();
    RestartPreviewTimer();
    Changed();
  });
  // Shared by the controls that affect the picture but neither the sample text nor the visibility
  // of other controls.
  const auto redraw = [this] {
    if (fLoading || fOptionsLoading) return;
    RestartPreviewTimer();
    Changed();
  };
  for (QComboBox* box : fOptionBoxes) connect(box, &QComboBox::currentIndexChanged, this, redraw);
  connect(f2DComponent, &QComboBox::currentIndexChanged, this, redraw);
  connect(fOption3Spin, &QSpinBox::valueChanged, this, redraw);
  connect(fDotSize, &QDoubleSpinBox::valueChanged, this, redraw);
  for (QCheckBox* box : {fFastEncoding, fGSSeparator, fShowText})
    connect(box, &QCheckBox::toggled, this, redraw);
  connect(fDontShowErrors, &QCheckBox::toggled, this, [this] { Edited(false); });
  // The sample is not part of the element, so typing in it redraws the preview without reporting a
  // change.
  connect(fSample, &QLineEdit::textChanged, this, [this] {
    if (!fLoading && !fOptionsLoading) RestartPreviewTimer();
  });
}

QString TBarcodePage::Caption() const { return QStringLiteral("Barcode"); }

// RestartPreviewTimer starts nothing while the page is hidden, so the drawing left out until now
// is requested here.
void TBarcodePage::showEvent(QShowEvent* event) {
  TPropertyPageBase::showEvent(event);
  RestartPreviewTimer();
}

// Null when there is no dialog or no working element; the callers test for it.
TLabelElement* TBarcodePage::Working() const {
  TVisualLabelElement* working = Dialog() ? Dialog()->TmpSelectedElement() : nullptr;
  return working ? working->Source() : nullptr;
}

// Returns the barcode of the focused row, or null when there is none. By default a row hidden by
// the search counts as not selected, which empties the options and the preview. With force the
// hidden row still counts, so that ApplyTo keeps the symbology while a search is active.
const TBarcode* TBarcodePage::GetSelectedBarcode(bool force) const {
  const TAllBarcodes* catalogue = Catalogue();
  if (catalogue == nullptr || fFocusedRow < 0) return nullptr;
  if (!force && !fFilter->mapFromSource(fModel->index(fFocusedRow, 0)).isValid()) return nullptr;
  return catalogue->GetBarcodeByIndex(fFocusedRow);
}

// Returns false when the type is not in the catalogue or the search hides its row. On success the
// move of the current row goes through the usual handler, so the options follow after the type
// timer.
bool TBarcodePage::SelectBarcodeType(int barcodeType) {
  const TAllBarcodes* catalogue = Catalogue();
  if (catalogue == nullptr) return false;
  for (int row = 0; row < catalogue->Count(); ++row)
    if (catalogue->GetBarcodeByIndex(row)->BarcodeType == barcodeType) {
      const QModelIndex index = fFilter->mapFromSource(fModel->index(row, 0));
      if (!index.isValid()) return false;
      fGrid->setCurrentIndex(index);
      fGrid->scrollTo(index);
      return true;
    }
  return false;
}

// Rebuilds the rows in catalogue order, because a row number is used directly as a catalogue
// index. The first row of the wanted type gets the focus. If it is hidden or missing, the first
// shown row is selected in the grid, and for a hidden one fFocusedRow is set back to the match at
// the end.
void TBarcodePage::FillGrid(int barcodeType) {
  const TAllBarcodes* catalogue = Catalogue();
  fModel->clear();
  fFocusedRow = -1;
  int matched = -1;
  const QString hint = LangConst("cMsg692");
  if (catalogue)
    for (int row = 0; row < catalogue->Count(); ++row) {
      const TBarcode& barcode = *catalogue->GetBarcodeByIndex(row);
      auto* item = new QStandardItem(barcode.BarcodeCaption);
      // The hint is copied before the replacement, since replace changes the string in place and
      // the next row needs the "%d" again.
      item->setToolTip(
          barcode.BarcodeCaption + QStringLiteral("\r\n") +
          QString(hint).replace(QLatin1String("%d"), QString::number(barcode.BarcodeType)));
      fModel->appendRow(item);
      if (matched < 0 && barcode.BarcodeType == barcodeType) matched = row;
    }
  QModelIndex focus =
      matched >= 0 ? fFilter->mapFromSource(fModel->index(matched, 0)) : QModelIndex();
  if (!focus.isValid()) focus = fFilter->index(0, 0);
  if (focus.isValid()) {
    fGrid->setCurrentIndex(focus);
    fGrid->scrollTo(focus, QAbstractItemView::PositionAtCenter);
  }
  // A focused row the search hides still names the element's symbology.
  if (matched >= 0) fFocusedRow = matched;
}

// Keeps the order of the list, so an index from GetIndexbyEci is also an index in this box. The
// number is stored as item data, which WriteSettings reads. The first entry shows its caption
// alone; a later one with number 26 would start with "26: ".
void TBarcodePage::FillEciList() {
  // Clearing and refilling moves the current index, which would otherwise run the handler.
  const QSignalBlocker block(fEci);
  fEci->setEnabled(false);
  fEci->clear();
  if (const TAllEci* list = AllEci())
    for (std::size_t i = 0; i < list->items.size(); ++i) {
      const TEci& eci = list->items[i];
      fEci->addItem(
          i == 0 ? eci.caption : QString::number(eci.eci) + QStringLiteral(": ") + eci.caption,
          eci.eci);
    }
  fEci->setEnabled(true);
}

void TBarcodePage::LoadFrom(const TVisualLabelElement& element) {
  // Set by a refused ApplyTo and used up by the next load, so just that one load is skipped.
  if (fKeepControls) {
    // The user's settings stay for correction after a refused apply.
    fKeepControls = false;
    return;
  }
  const TLabelElement& e = *element.Source();
  fLoading = true;
  // Must come before LoadBarcodeOptions, which needs the focused row to know whose options to
  // show.
  FillGrid(e.BarcodeType());
  FillEciList();
  fShowText->setChecked(e.BarcodeShowText());
  fFastEncoding->setChecked(e.BarcodeFastEncoding());
  fGSSeparator->setChecked(e.BarcodeGSAsSeparatorInsteadOfFNC1());
  fDontShowErrors->setChecked(e.BarcodeDontShowErrors());
  fChecksum->setChecked(e.BarcodeChecksum());
  {
    const QSignalBlocker block(fEci);
    const TAllEci* list = AllEci();
    // An ECI that is not in the list, or a missing list, falls back to the first item.
    const int index = list ? list->GetIndexbyEci(e.BarcodeECI()) : -1;
    fEci->setCurrentIndex(index >= 0 ? index : 0);
  }
  fLoading = false;
  // Called after fLoading is cleared; it guards itself with fOptionsLoading. It reads the dialog's
  // working element and not the one passed in here.
  LoadBarcodeOptions();
}

// Shows the options of the selected barcode with the values of the working element. Without a
// barcode or a working element the option boxes simply stay empty. The sample is refreshed at the
// end, because it depends on the GS1 mode and notation set here.
void TBarcodePage::LoadBarcodeOptions() {
  fOptionsLoading = true;
  std::vector<std::unique_ptr<QSignalBlocker>> blocks;
  for (QWidget* box :
       std::initializer_list<QWidget*>{fOptionBoxes[0], fOptionBoxes[1], fOptionBoxes[2],
                                       fOption3Spin, fDotSize, fGS1Mode, fAINotation, f2DComponent})
    blocks.push_back(std::make_unique<QSignalBlocker>(box));
  for (QComboBox* box : fOptionBoxes) box->clear();
  TLabelElement* s = Working();
  const TBarcode* b = GetSelectedBarcode();
  if (b && s) {
    // A new type resets the three options and the dot size to that type's defaults, since a number
    // stored for the old symbology may mean something else in the new one. When the type is
    // unchanged, the stored values are kept.
    if (s->BarcodeType() != b->BarcodeType) {
      s->SetBarcodeType(b->BarcodeType);
      s->SetBarcodeOption1(b->Options[0].DefValue);
      s->SetBarcodeOption2(b->Options[1].DefValue);
      s->SetBarcodeOption3(b->Options[2].DefValue);
      s->SetBarcodeDotSize(b->DotSize);
    }
    // Read after the reset above, so a newly chosen type shows its defaults.
    const int values[] = {s->BarcodeOption1(), s->BarcodeOption2(), s->BarcodeOption3()};
    for (int i = 0; i < 3; ++i) {
      const TBarcodeOption& option = b->Options[static_cast<std::size_t>(i)];
      fOptionBoxes[i]->addItems(option.ValueCaptions);
      if (!OptionExists(option)) continue;
      fOptionLabels[i]->setText(option.Caption);
      if (!option.Values.isEmpty()) {
        // Finds the list position of the stored value; a negative or unknown one gives way to the
        // default. With values 10, 20, 30 and default 20, a stored 30 selects index 2, while -1 or
        // 15 selects index 1.
        int index = values[i] >= 0 ? static_cast<int>(option.Values.indexOf(values[i])) : -1;
        if (index < 0) index = static_cast<int>(option.Values.indexOf(option.DefValue));
        fOptionBoxes[i]->setCurrentIndex(index);
      } else if (i == 2 && option.ValueType == opttInteger) {
        // Just the third option has a spin box beside its combo box for free integers.
        fOption3Spin->setValue(values[i] >= 0 ? values[i] : option.DefValue);
      }
    }
    // A size of 0 or less means "not set" and shows the catalogue's size.
    fDotSize->setValue(s->BarcodeDotSize() > 0 ? s->BarcodeDotSize() : b->DotSize);
    // A symbology that is GS1 by nature shows the box checked and locked, whatever the element
    // stores.
    fGS1Mode->setChecked(b->IsBarcodeNaturalGS1 || s->BarcodeGS1Mode());
    fGS1Mode->setEnabled(!b->IsBarcodeNaturalGS1);
    const int notation = s->BarcodeGS1_AINotation();
    // An index beyond the items would leave the box without a choice, so it becomes 0.
    fAINotation->setCurrentIndex(notation >= 0 && notation < fAINotation->count() ? notation : 0);
    const int component = s->Barcode2DComponentType();
    f2DComponent->setCurrentIndex(component >= 0 && component < f2DComponent->count() ? component
                                                                                      : 0);
  }
  blocks.clear();
  fOptionsLoading = false;
  RefreshSample();
  RestartPreviewTimer();
}

// Stops the timer first, so a direct call is not followed by a second load. The options are loaded
// before UpdateControls, which reads the GS1 check box to decide on the notation panel.
void TBarcodePage::BarcodeTypeChosen() {
  fTypeTimer->stop();
  LoadBarcodeOptions();
  UpdateControls();
}

void TBarcodePage::RestartTypeTimer() {
  fTypeTimer->stop();
  fTypeTimer->start();
}

// Stops a pending redraw in any case but starts a new one just for a visible page; showEvent makes
// up for the rest.
void TBarcodePage::RestartPreviewTimer() {
  fPreviewTimer->stop();
  if (isVisible()) fPreviewTimer->start();
}

// The check box counts just for a type that can carry GS1 data, so a tick left from another type
// has no effect.
bool TBarcodePage::GS1Applies(const TBarcode& barcode) const {
  return barcode.IsBarcodeNaturalGS1 || (barcode.IsBarcodeCanGS1 && fGS1Mode->isChecked());
}

// Replaces whatever is in the sample field, including typed text, with the sample for the type,
// GS1 mode and notation. The field's signal is blocked, so callers restart the preview timer
// themselves.
void TBarcodePage::RefreshSample() {
  const QSignalBlocker block(fSample);
  const TBarcode* b = GetSelectedBarcode();
  fSample->setText(b ? GetBarcodeSampleData(b->BarcodeType, GS1Applies(*b),
                                            std::max(0, fAINotation->currentIndex()))
                     : QString());
  // Shows the start of a sample that is longer than the field.
  fSample->setCursorPosition(0);
}

// A field that is empty or holds just blanks yields the built-in sample, so the preview and the
// check in ApplyTo still have data. The row is forced, because ApplyTo also works on a hidden one.
QString TBarcodePage::SampleText() const {
  const TBarcode* b = GetSelectedBarcode(true);
  QString text = fSample->text().trimmed();
  if (text.isEmpty() && b)
    text = GetBarcodeSampleData(b->BarcodeType, GS1Applies(*b),
                                std::max(0, fAINotation->currentIndex()))
               .trimmed();
  return text;
}

// Translates the chosen item into its option value: with values 10, 20, 30, item 2 gives 30.
// Without a chosen item the result is the default.
int TBarcodePage::ChosenOption(const TBarcode& barcode, int index) const {
  const TBarcodeOption& option = barcode.Options[static_cast<std::size_t>(index)];
  const int item = fOptionBoxes[index]->currentIndex();
  if (item >= 0 && item < option.Values.size()) return option.Values[item];
  return option.DefValue;
}

// Copies the controls into the given element and leaves the working element alone unless it is the
// one passed.
void TBarcodePage::WriteSettings(const TBarcode& b, TLabelElement& e) const {
  e.SetBarcodeType(b.BarcodeType);
  e.SetBarcodeChecksum(fChecksum->isChecked());
  e.SetBarcodeDontShowErrors(fDontShowErrors->isChecked());
  e.SetBarcodeShowText(fShowText->isChecked());
  e.SetBarcodeFastEncoding(fFastEncoding->isChecked());
  e.SetBarcodeGSAsSeparatorInsteadOfFNC1(fGSSeparator->isChecked());
  // The number comes from the item data, not from the index; -1 is written when no item is chosen.
  e.SetBarcodeECI(fEci->currentIndex() >= 0 ? fEci->currentData().toInt() : -1);
  // A type without a dot size gets the catalogue's value, whatever the hidden spin box still
  // holds.
  e.SetBarcodeDotSize(b.IsBarcodeHasDotSize && fDotSize->value() > 0
                          ? static_cast<float>(fDotSize->value())
                          : b.DotSize);
  // Stays false for a type that is GS1 by nature, although its check box is shown checked: the
  // type itself already says so.
  e.SetBarcodeGS1Mode(!b.IsBarcodeNaturalGS1 && b.IsBarcodeCanGS1 && fGS1Mode->isChecked());
  e.SetBarcodeGS1_AINotation(std::max(0, fAINotation->currentIndex()));
  e.SetBarcode2DComponentType(std::max(0, f2DComponent->currentIndex()));
  // An option without a list of values is not written here, so the element keeps its number.
  if (!b.Options[0].Values.isEmpty()) e.SetBarcodeOption1(ChosenOption(b, 0));
  if (!b.Options[1].Values.isEmpty()) e.SetBarcodeOption2(ChosenOption(b, 1));
  if (!b.Options[2].Values.isEmpty())
    e.SetBarcodeOption3(ChosenOption(b, 2));
  else if (b.Options[2].ValueType == opttInteger)
    e.SetBarcodeOption3(fOption3Spin->value());
}

QString TBarcodePage::ApplyTo(TVisualLabelElement& element) {
  const TBarcode* b = GetSelectedBarcode(true);
  // With no focused row there is nothing to store, and that is not an error.
  if (b == nullptr) return {};
  TLabelElement& e = *element.Source();
  // The sample must encode under the new settings, so that a setting the symbology refuses
  // never reaches the label.
  TLabelElement check(nullptr);
  // The copy brings along the settings this page does not edit, so the trial runs with the
  // element's other properties.
  check.Assign(e);
  WriteSettings(*b, check);
  QImage picture;
  // Uses the larger of each dimension, so a preview not yet laid out still gives a usable size:
  // 120 by 300 becomes 400 by 300.
  const QString error = RenderBarcodePreview(check, SampleText(),
                                             fPreview->size().expandedTo(QSize(400, 200)), picture);
  if (!error.isEmpty()) {
    // Makes the next LoadFrom leave the controls as they are; the element has not been touched at
    // this point.
    fKeepControls = true;
    return error;
  }
  WriteSettings(*b, e);
  return {};
}

// Draws from a scratch copy of the working element overlaid with the controls, so a preview
// changes no stored setting. With the focused row hidden by the search, the preview is cleared.
void TBarcodePage::DrawBarcodePreview() {
  fPreviewTimer->stop();
  const TBarcode* b = GetSelectedBarcode();
  TLabelElement* s = Working();
  if (b == nullptr || s == nullptr) {
    fPreview->Clear();
    return;
  }
  TLabelElement settings(nullptr);
  settings.Assign(*s);
  WriteSettings(*b, settings);
  fPreview->Draw(settings, SampleText());
}

// Shows what the selected type supports. Without a selected barcode the type-specific controls are
// hidden, and the common panel with the error setting stays.
void TBarcodePage::UpdateControls() {
  const TBarcode* b = GetSelectedBarcode();
  fAutoInfo->setVisible(b && b->BarcodeType == kBarcodeTypeAuto);
  if (b == nullptr) {
    for (QWidget* w : std::initializer_list<QWidget*>{
             fOptionPanels[0], fOptionPanels[1], fOptionPanels[2], fDotSizePanel, fGS1Panel,
             f2DComponentPanel, fEciPanel, fShowText, fFastEncoding, fGSSeparator})
      w->setVisible(false);
    return;
  }
  for (int i = 0; i < 3; ++i)
    fOptionPanels[i]->setVisible(OptionExists(b->Options[static_cast<std::size_t>(i)]));
  // The third panel holds both a combo box and a spin box; the option's value type decides which
  // of them is seen.
  fOptionBoxes[2]->setVisible(b->Options[2].ValueType == opttList);
  fOption3Spin->setVisible(b->Options[2].ValueType == opttInteger);
  fDotSizePanel->setVisible(b->IsBarcodeHasDotSize);
  const bool gs1 = b->IsBarcodeCanGS1 || b->IsBarcodeNaturalGS1;
  fGS1Panel->setVisible(gs1);
  // The notation matters just in GS1 mode, and not for types whose application identifier is
  // implied. Types that are GS1 by nature pass the check box test because LoadBarcodeOptions has
  // ticked it.
  fAINotationPanel->setVisible(gs1 && fGS1Mode->isChecked() &&
                               !IsBarcodeTypeWithImpliedAI(b->BarcodeType));
  f2DComponentPanel->setVisible(b->IsBarcodeComposite);
  fEciPanel->setVisible(b->IsBarcodeSupportsECI);
  fFastEncoding->setVisible(IsBarcodeTypeWithFastEncoding(b->BarcodeType));
  fGSSeparator->setVisible(IsBarcodeTypeWithGSSeparator(b->BarcodeType));
  fShowText->setVisible(BarcodeTypeCanShowHumanReadableText(b->BarcodeType));
}

}  // namespace kp
