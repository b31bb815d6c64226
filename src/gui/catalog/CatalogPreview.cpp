/*
 * Shows the selected label or stock layout as a picture, or as text when a label has no picture to
 * show. A full label load reads the file, picks the data record, sets which widgets are visible
 * and then draws; choosing another design or resizing the box repeats only the later steps.
 * Location, CurrentDesignIndex and PreviewVisualLabel carry the state between these calls, and
 * CurrentDesignIndex decides which path LoadLabelPreview takes. Drawing depends on the box's
 * current size, so visibility and layout have to be settled first.
 */
#include "gui/catalog/CatalogPreview.h"

#include "foundation/ContentType.h"
#include "foundation/Exceptions.h"
#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "foundation/Result.h"
#include "foundation/StockLayoutPreview.h"
#include "foundation/UserInteraction.h"
#include "gui/labelproperties/SheetLayoutPage.h"
#include "gui/shell/WaitCursor.h"
#include "model/data/DataRec.h"
#include "model/settings/FolderMacros.h"
#include "model/settings/StockLayout.h"
#include "print/job/MetaLabelPrintData.h"
#include "print/settings/PrintSettings.h"
#include "printdata/ImportContext.h"
#include "printdata/ImportData.h"
#include "printdata/ImportDataSource.h"
#include "printdata/ImportSettings.h"
#include "render/VisualDesign.h"
#include "render/VisualLabel.h"
#include "scripting/content/ContentEvaluation.h"
#include "template/Design.h"
#include "template/Designs.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace kp {

namespace {

// Packs the colour with red in the lowest byte: red 0x12, green 0x34 and blue 0x56 give 0x563412.
TColor ToTColor(const QColor& color) {
  return TColor(color.red()) | TColor(color.green()) << 8 | TColor(color.blue()) << 16;
}

// Zero stands for an unknown time and gives an empty text instead of a date.
QString DateTimeText(TDateTime value) {
  return value > 0 ? FormatDateTimeText(false, false, false, value) : QString();
}

const QString kSamplesMacro = QStringLiteral("[PredefinedSamples]");

// Null when the label's settings are of another type; FirstConnection accepts that.
const TImportSettings* ImportSettingsOf(const TVisualLabel& label) {
  return dynamic_cast<const TImportSettings*>(&label.ImportSettings());
}

// Only the first item is looked at, so a macro in a later item does not bring up sample data.
QString FirstConnection(const TImportSettings* settings) {
  return settings && !settings->Items.empty() ? settings->Items.front()->ConnStr : QString();
}

}  // namespace

TCatalogPreviewBox::TCatalogPreviewBox(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pboxPreview"));
  setMinimumSize(60, 60);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void TCatalogPreviewBox::SetPicture(const QImage& picture) {
  picture_ = picture;
  update();
}

void TCatalogPreviewBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  // Drawn unscaled from the top left corner, so the picture has to be made for the box's present
  // size. After a resize the old picture stays until the redraw timer fires.
  if (!picture_.isNull()) painter.drawImage(QPoint(0, 0), picture_);
}

void TCatalogPreviewBox::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && OnClick) OnClick();
  QWidget::mousePressEvent(event);
}

void TCatalogPreviewBox::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (OnResize) OnResize();
}

TCatalogPreview::TCatalogPreview(QWidget* parent)
    : QWidget(parent),
      PreviewVisualLabel(std::make_unique<TVisualLabel>()),
      EmptyDataRec(std::make_unique<TDataRec>()) {
  setObjectName(QStringLiteral("panPreview"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  panPreviewActions = new QWidget(this);
  panPreviewActions->setObjectName(QStringLiteral("panPreviewActions"));
  auto* actions = new QHBoxLayout(panPreviewActions);
  actions->setContentsMargins(0, 0, 0, 0);
  btnShowDynamicDataInLabel = new QToolButton(panPreviewActions);
  btnShowDynamicDataInLabel->setObjectName(QStringLiteral("btnShowDynamicDataInLabel"));
  btnShowDynamicDataInLabel->setText(QStringLiteral("Show dynamic data"));
  btnShowDynamicDataInLabel->setCheckable(true);
  btnShowDynamicDataInLabel->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  btnShowNextSampleData = new QToolButton(panPreviewActions);
  btnShowNextSampleData->setObjectName(QStringLiteral("btnShowNextSampleData"));
  btnShowNextSampleData->setText(QStringLiteral("Sample data"));
  btnShowNextSampleData->setToolTip(QStringLiteral("Click to show next sample record"));
  actions->addWidget(btnShowDynamicDataInLabel);
  actions->addWidget(btnShowNextSampleData);
  actions->addStretch(1);
  layout->addWidget(panPreviewActions);

  pboxPreview = new TCatalogPreviewBox(this);
  layout->addWidget(pboxPreview, 1);
  lblLabelCaption = new QLabel(this);
  lblLabelCaption->setObjectName(QStringLiteral("lblLabelCaption"));
  lblLabelCaption->setWordWrap(true);
  lblLabelCaption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lblLabelCaption->setTextInteractionFlags(Qt::TextSelectableByMouse);
  lblLabelCaption->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  layout->addWidget(lblLabelCaption, 1);
  cbDesigns = new QComboBox(this);
  cbDesigns->setObjectName(QStringLiteral("cbDesigns"));
  cbDesigns->setToolTip(QStringLiteral("Label design or data entry form."));
  layout->addWidget(cbDesigns);
  memoLabelDescription = new QPlainTextEdit(this);
  memoLabelDescription->setObjectName(QStringLiteral("memoLabelDescription"));
  memoLabelDescription->setReadOnly(true);
  memoLabelDescription->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memoLabelDescription->setMaximumHeight(90);
  layout->addWidget(memoLabelDescription);
  lblModifiedDateTime = new QLabel(this);
  lblModifiedDateTime->setObjectName(QStringLiteral("lblModifiedDateTime"));
  layout->addWidget(lblModifiedDateTime);
  // Both calls use the widgets created above, so they have to stay behind the last of them.
  HidePreviewDetails();
  UpdateDynamicDataButton();

  connect(btnShowDynamicDataInLabel, &QToolButton::clicked, this, [this] {
    ShowDynamicDataInLabel = !ShowDynamicDataInLabel;
    UpdateDynamicDataButton();
    PreviewVisualLabel->IsPreparedForRender = false;
    LoadLabelPreview(Location);
  });
  const auto next = [this] {
    // Going back to -1 makes the next LoadLabelPreview take its full path, which is where the
    // sample record advances. The loading itself is left to OnPreviewDue.
    CurrentDesignIndex = -1;
    if (OnPreviewDue) OnPreviewDue();
  };
  connect(btnShowNextSampleData, &QToolButton::clicked, this, next);
  pboxPreview->OnClick = next;
  // A new size only draws again: loading would show and hide the details, which resizes the
  // box once more.
  redrawTimer_ = new QTimer(this);
  // Each resize starts the interval again, so dragging the window edge leads to one redraw, 100 ms
  // after the last change.
  redrawTimer_->setSingleShot(true);
  redrawTimer_->setInterval(100);
  connect(redrawTimer_, &QTimer::timeout, this, [this] {
    // A label is drawn from the object already in memory, while a stock layout is loaded from its
    // file again.
    if (ForLabels)
      DrawLabelPreview();
    else if (!Location.isEmpty())
      LoadStockLayoutPreview(Location);
  });
  pboxPreview->OnResize = [this] { redrawTimer_->start(); };
  // activated is emitted for a choice by the user and not for changes from code, so
  // LoadLabelPreview can refill the list without calling itself again.
  connect(cbDesigns, &QComboBox::activated, this, [this](int index) {
    CurrentDesignIndex = index;
    LoadLabelPreview(Location);
    cbDesigns->setFocus();
  });
}

TCatalogPreview::~TCatalogPreview() = default;

// Stores the pointer, not a copy, so the record has to outlive its use here. The picture does not
// change until the next load.
void TCatalogPreview::SetPreviewData(const TDataRec* record) {
  PreviewDataRec = record;
  ShowDynamicDataInLabel = record != nullptr;
  UpdateDynamicDataButton();
}

const QImage& TCatalogPreview::Picture() const { return pboxPreview->Picture(); }

void TCatalogPreview::UpdateDynamicDataButton() {
  btnShowDynamicDataInLabel->setChecked(ShowDynamicDataInLabel);
  // The checked box when down, the empty box when up.
  QStyleOptionButton option;
  option.initFrom(btnShowDynamicDataInLabel);
  option.state =
      (ShowDynamicDataInLabel ? QStyle::State_On : QStyle::State_Off) | QStyle::State_Enabled;
  option.rect = QRect(0, 0, 16, 16);
  QPixmap box(16, 16);
  box.fill(Qt::transparent);
  {
    // The inner block ends the painter before the pixmap is copied into the icon; a pixmap must
    // not be copied while it is being painted on.
    QPainter painter(&box);
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter,
                           btnShowDynamicDataInLabel);
  }
  btnShowDynamicDataInLabel->setIcon(QIcon(box));
}

// Leaves the picture box as it is, so each load has to decide for itself whether the box is shown.
void TCatalogPreview::HidePreviewDetails() {
  lblModifiedDateTime->clear();
  lblLabelCaption->hide();
  btnShowDynamicDataInLabel->hide();
  btnShowNextSampleData->hide();
  panPreviewActions->hide();
  cbDesigns->hide();
  memoLabelDescription->hide();
}

// Text and picture take turns in the same space. While the box is hidden, DrawLabelPreview does
// nothing.
void TCatalogPreview::ShowText(const QString& text) {
  lblLabelCaption->setText(text);
  pboxPreview->hide();
  lblLabelCaption->show();
}

void TCatalogPreview::ShowDescription() {
  const TDesigns& designs = PreviewVisualLabel->Designs();
  bool any = false;
  // One design with a description is enough to keep the memo visible. It then shows empty for
  // designs without one, so the box does not change its height when the user switches designs.
  for (const TDesign* design : designs) any = any || !design->Description().trimmed().isEmpty();
  if (!any) {
    memoLabelDescription->hide();
    return;
  }
  const TVisualDesign* current = PreviewVisualLabel->GetDesign();
  memoLabelDescription->setPlainText(
      current && current->Source ? current->Source->Description().trimmed() : QString());
  memoLabelDescription->show();
}

// Starts from a new context each time, so no records of an earlier label remain. The settings
// assigned here are also what LoadLabelPreview later compares to tell whether these samples fit
// the next label.
void TCatalogPreview::LoadSampleData() {
  PredefinedImportContext = std::make_unique<TImportContext>();
  ClearProgressCancel();
  if (const TImportSettings* settings = ImportSettingsOf(*PreviewVisualLabel))
    PredefinedImportContext->ImportSettings->Assign(*settings);
  PredefinedImportContext->EnableUI = false;
  // A failed import leaves the context without records: the label shows no sample data.
  const QString error = ImportData(*PredefinedImportContext, 0, false);
  // An import that was cancelled is not logged.
  if (!error.isEmpty() && error != kOperationCanceledByUser)
    AddToLog(QStringLiteral("Sample data of the label preview: ") + error, lmtInfo);
}

// Returns the reason when the label could not be loaded and an empty text otherwise, even if
// showing it failed afterwards. Before passing another file, CurrentDesignIndex has to be set to
// -1; with any other value the label already in memory is drawn again.
QString TCatalogPreview::LoadLabelPreview(const QString& location) {
  Location = location;
  if (location.isEmpty()) {
    HidePreviewDetails();
    pboxPreview->SetPicture({});
    return {};
  }
  TVisualLabel& label = *PreviewVisualLabel;
  // The user has picked a design of the loaded label. File, data record and button states stay as
  // they are, and the sample record does not advance.
  if (CurrentDesignIndex >= 0) {
    label.SetDesignIndex(CurrentDesignIndex);
    ShowDescription();
    DrawLabelPreview();
    return {};
  }
  const TWaitCursor wait;
  HidePreviewDetails();
  // The same file is not read twice. loadError_ keeps the text of the last attempt, so a damaged
  // file that is selected again still shows its reason.
  if (label.Location() != location) {
    loadError_.clear();
    try {
      loadError_ = label.LoadFromLocation(location);
    } catch (...) {
      loadError_ = CurrentExceptionMessage();
      AddToLog(
          QStringLiteral("Error to load the label for preview in Open Label dialog: ") + loadError_,
          lmtError);
    }
  }
  if (label.IsLabelMissing()) {
    // The reason stands where the label would: a damaged or unreadable file shows as such.
    const QString reason =
        QStringLiteral("The label cannot be shown: ") +
        (loadError_.isEmpty() ? QStringLiteral("the file could not be read.") : loadError_);
    ShowText(reason);
    pboxPreview->SetPicture({});
    return reason;
  }
  try {
    // Null means that the label is drawn without dynamic data. When such data is wanted but no
    // record was given, the empty record takes its place.
    const TDataRec* data = nullptr;
    if (ShowDynamicDataInLabel) data = PreviewDataRec ? PreviewDataRec : EmptyDataRec.get();
    bool sampleShown = false;
    const TImportSettings* settings = ImportSettingsOf(label);
    const QString connection = FirstConnection(settings);
    if (connection.contains(kSamplesMacro)) {
      // The samples are kept as long as the connection leads to the same place. Comparing after
      // the macros are expanded lets two labels that write the path differently share one import.
      if (!PredefinedImportContext ||
          ExpandFolderMacros(connection)
                  .compare(ExpandFolderMacros(
                               FirstConnection(PredefinedImportContext->ImportSettings.get())),
                           Qt::CaseInsensitive) != 0)
        LoadSampleData();
      const TDataRecords* records = PredefinedImportContext->PrintData.get();
      if (records && records->Count() > 0) {
        // Sample records take precedence over the record from SetPreviewData and switch dynamic
        // data on, whatever the button said before.
        ShowDynamicDataInLabel = true;
        UpdateDynamicDataButton();
        // Steps forward on each full load and wraps at the end: with 3 records, index 2 becomes 3
        // and then 0. The index carries over to the next label, and the same test brings it back
        // into range when that one has fewer records.
        if (++PredefinedDRIndex >= records->Count()) PredefinedDRIndex = 0;
        data = records->Items[std::size_t(PredefinedDRIndex)].get();
        sampleShown = true;
      }
    }
    // Has to come before drawing and before the script is evaluated, as both read the record back
    // through DynamicData.
    label.SetDynamicData(data);
    const TDateTime modified = label.ModifiedDate();
    lblModifiedDateTime->setText(DateTimeText(modified));
    const TTemplateType type = label.TemplateType();
    if (type == ttNormal || type == ttPrinterLanguage) {
      // Without a modification date neither the box nor the buttons appear, and DrawLabelPreview
      // then returns at once.
      const bool dated = modified > 0;
      panPreviewActions->setVisible(dated);
      pboxPreview->setVisible(dated);
      // The two buttons exclude each other: with sample data there is nothing to switch off, so
      // the button for the next record is shown instead.
      btnShowDynamicDataInLabel->setVisible(dated && !sampleShown);
      btnShowNextSampleData->setVisible(dated && sampleShown);
      // Lets the pending layout work run, so that the widgets take their new sizes. User input
      // stays queued, because a click handled here could start a second load inside this one.
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    if (type == ttNormal) {
      lblLabelCaption->hide();
      ShowDescription();
      if (label.Designs().Count() > 1) {
        if (CurrentDesignIndex < 0) {
          cbDesigns->clear();
          for (const TDesign* design : label.Designs()) cbDesigns->addItem(design->Name());
          cbDesigns->setCurrentIndex(0);
        }
        // CurrentDesignIndex is not changed to 0, so a later click on the picture or a new load
        // still takes the full path. std::max(-1, 0) selects the first design.
        label.SetDesignIndex(std::max(CurrentDesignIndex, 0));
        cbDesigns->show();
      }
      // The description and the design list have taken height from the box since the last pass,
      // and DrawLabelPreview needs the size that is left.
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      DrawLabelPreview();
    } else if (type == ttPrinterLanguage) {
      const TVisualDesign* design = label.GetDesign();
      const QString script = design && design->Source ? design->Source->PrinterScript() : QString();
      TResult evaluation;
      // Stands in when the label has no dynamic data, so the script is evaluated against an empty
      // record instead of null.
      TDataRec noRecord;
      EvaluateContent(script, label.DynamicData() ? label.DynamicData() : &noRecord, nullptr,
                      GetContentTypeOfText(script), nullptr, nullptr, evaluation);
      // A script that fails shows its error text in the place of the result.
      ShowText(LangConst("cTemplateType_printerLanguage") + QStringLiteral("\n\n") +
               (evaluation.IsOk() ? evaluation.Val.toString() : evaluation.ErrS));
      ShowDescription();
    } else {
      ShowText(LangConst("cTemplateType_meta") + QStringLiteral("\n\n") +
               DescribeMetaLabelStructure(label.MetaLabelStructure()));
      panPreviewActions->hide();
    }
  } catch (...) {
    // A label that cannot be previewed leaves the window usable; the log keeps why.
    AddToLog(QStringLiteral("Error to show the label preview of ") + location +
                 QStringLiteral(": ") + CurrentExceptionMessage(),
             lmtError);
  }
  return {};
}

void TCatalogPreview::DrawLabelPreview() {
  // isHidden asks about the box itself, not whether its window is on screen, so a picture can be
  // prepared before the window opens.
  if (pboxPreview->isHidden() || Location.isEmpty() || PreviewVisualLabel->IsLabelMissing()) return;
  const QSize size = pboxPreview->size();
  if (size.isEmpty()) return;
  const qreal ratio = pboxPreview->devicePixelRatioF();
  // The image has physical pixels while the drawing uses logical units: a box of 300 x 200 at
  // ratio 2 gets 600 x 400 pixels and is still addressed as 300 x 200.
  QImage picture(size * ratio, QImage::Format_ARGB32_Premultiplied);
  picture.setDevicePixelRatio(ratio);
  const QColor background = palette().color(QPalette::Window);
  picture.fill(background);
  // The margin grows with the screen resolution: 4 units at 96 dpi, 6 at 144 dpi.
  const float margins = static_cast<float>(4 * logicalDpiX() / 96.0);
  PreviewVisualLabel->RenderLabelPreviewOnCanvas(picture, size.width(), size.height(),
                                                 PreviewVisualLabel->DynamicData(),
                                                 ToTColor(background), true, true, margins);
  pboxPreview->SetPicture(picture);
}

// Unlike a label, a layout is read again on every call, also after a resize. A load error is
// returned before anything is drawn.
QString TCatalogPreview::LoadStockLayoutPreview(const QString& location) {
  lblModifiedDateTime->clear();
  Location = location;
  if (location.isEmpty()) {
    pboxPreview->SetPicture({});
    return {};
  }
  const TWaitCursor wait;
  TStockLayout layout;
  const QString error = layout.LoadFromFile(location);
  if (!error.isEmpty()) return error;
  // The drawing is made from print settings that ApplyStockLayout fills from the same file. The
  // layout object loaded above supplies the error text and the date.
  TPrintSettings settings;
  ApplyStockLayout(location, settings);
  const TStockLayoutPreviewData data = SheetPreviewDataOf(settings);
  // No widget is shown or hidden on this path, so the size can be read without running the layout
  // first.
  const QSize size = pboxPreview->size();
  const qreal ratio = pboxPreview->devicePixelRatioF();
  QImage picture(size * ratio, QImage::Format_ARGB32_Premultiplied);
  picture.setDevicePixelRatio(ratio);
  const QColor background = palette().color(QPalette::Window);
  picture.fill(background);
  DrawStockLayoutPreview(picture, QSizeF(size), ToTColor(background), data);
  pboxPreview->SetPicture(picture);
  lblModifiedDateTime->setText(DateTimeText(layout.ModifiedDate));
  return {};
}

}  // namespace kp
