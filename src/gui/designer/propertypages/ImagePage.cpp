/*
 * Edits the static background picture of a label element, together with its fill, flip, opacity,
 * margins and dynamic-image switch. LoadFrom copies the element into fImage, the SVG editor and
 * the controls, where edits stay until ApplyTo writes them to an element. The raster picture and
 * the SVG text are held side by side, and text that is not blank wins in the preview. A change of
 * the SVG text refreshes swatches and preview through the editor's signal, whereas code that
 * changes fImage has to call DrawPreview itself.
 */
#include "gui/designer/propertypages/ImagePage.h"

#include "foundation/Images.h"
#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "foundation/Result.h"
#include "foundation/UserInteraction.h"
#include "gui/designer/propertydialog/ElementProperties.h"
#include "gui/designer/propertydialog/ElementPropertyPage.h"
#include "gui/designer/propertypages/ColorSwatch.h"
#include "render/ImageSources.h"
#include "render/VisualLabelElement.h"
#include "template/LabelElement.h"
#include "template/LabelImage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kp {

namespace {

// AddPicture recognises the kind of source by these prefixes and takes the rest of the answer as
// the path or link, so a replacement for SelectSource has to use the same ones.
const QString kFromFile = QStringLiteral("LoadImage_FromFile");
const QString kFromClipboard = QStringLiteral("LoadImage_FromClipboard");
const QString kByLink = QStringLiteral("LoadImage_ByLink");
constexpr TColor kPreviewBackground = 0xF0F0F0;

// The rotate-flip values by item of "Flip:".
const int kFlipValues[] = {0, 4, 6, 2};

// Inverse of kFlipValues for showing a stored value: 6 gives item 2, "Flip vertical". A value
// missing from the table, such as 5, gives item 0, and the next ApplyTo then writes 0.
int FlipItem(int value) {
  for (int i = 0; i < 4; ++i)
    if (kFlipValues[i] == value) return i;
  return 0;
}

// Asks whether the picture comes from a file, the clipboard or a link.
QString AskImageSource(QString& source) {
  // The answer is the index of the chosen item. 1 and 2 return from their own branches, so 0 goes
  // on to the file dialog at the end.
  int choice = 0;
  if (ShowSelectQuestion(QStringLiteral("Add an image"), QStringLiteral("Load the image from:"),
                         {QStringLiteral("A file"), QStringLiteral("The clipboard"),
                          QStringLiteral("A link (URL or path)")},
                         choice) != mrOk)
    return kOperationCanceledByUser;
  if (choice == 1) {
    source = kFromClipboard;
    return {};
  }
  if (choice == 2) {
    QString link;
    // A blank link counts as a cancelled question, so the caller does not get the bare prefix
    // without an address.
    if (ShowInputQuestion(QStringLiteral("Image link"), link,
                          QStringLiteral("The address or path of the image:")) != mrOk ||
        link.trimmed().isEmpty())
      return kOperationCanceledByUser;
    source = kByLink + link.trimmed();
    return {};
  }
  QString file;
  if (!UserInteraction().SelectFileToOpen(
          QString(), QString(),
          QStringLiteral("Pictures|*.png;*.jpg;*.jpeg;*.bmp;*.gif;*.tif;*.tiff;*.webp;*.svg;*.pdf|"
                         "All files|*.*"),
          0, file) ||
      file.isEmpty())
    return kOperationCanceledByUser;
  source = kFromFile + file;
  return {};
}

}  // namespace

// Builds the toolbar and tabs on the left and the settings on the right. SelectSource starts with
// the program's own dialogs; it is a public member, so a caller can put another function in its
// place.
TImagePage::TImagePage(TElementProperties* dialog, QWidget* parent)
    : TPropertyPageBase(dialog, parent), SelectSource(AskImageSource) {
  auto* bar = new QToolBar(this);
  bar->setObjectName(QStringLiteral("tbarImage"));
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  const auto button = [this, bar](const char* name, const QString& text) {
    auto* b = new QToolButton(bar);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    bar->addWidget(b);
    return b;
  };
  fAdd = button("btnAddPicture", QStringLiteral("Add image..."));
  fDelete = button("btnDelPicture", QStringLiteral("Delete image"));
  fSaveAs = button("btnSaveAsPicture", QStringLiteral("Save as..."));
  connect(fAdd, &QToolButton::clicked, this, [this] { AddPicture(); });
  connect(fDelete, &QToolButton::clicked, this, [this] { DeletePicture(); });
  connect(fSaveAs, &QToolButton::clicked, this, [this] { SaveAs(); });

  fTabs = new QTabWidget(this);
  fTabs->setObjectName(QStringLiteral("pctrlBackgroundImage"));
  auto* previewTab = new QWidget(fTabs);
  previewTab->setObjectName(QStringLiteral("tsPreview"));
  fPreview = new QLabel(previewTab);
  fPreview->setObjectName(QStringLiteral("imgBackground"));
  fPreview->setAlignment(Qt::AlignCenter);
  fPreview->setMinimumSize(240, 180);
  // The label's size hint follows its pixmap. Ignoring it keeps a drawn picture from pushing the
  // layout about; the minimum size still holds.
  fPreview->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  fPreview->setCursor(Qt::PointingHandCursor);
  // QLabel has no clicked signal, so clicks on the preview are caught in eventFilter.
  fPreview->installEventFilter(this);
  fInfo = new QLabel(QStringLiteral("Add an image"), previewTab);
  fInfo->setObjectName(QStringLiteral("lblPictureInfo"));
  fInfo->setAlignment(Qt::AlignCenter);
  // The note shares a grid cell with the preview and lies over it. Without this attribute it would
  // swallow the clicks meant for the preview.
  fInfo->setAttribute(Qt::WA_TransparentForMouseEvents);
  fSwatchPanel = new QWidget(previewTab);
  fSwatchPanel->setObjectName(QStringLiteral("panSVGColors"));
  auto* swatches = new QHBoxLayout(fSwatchPanel);
  swatches->setContentsMargins(0, 0, 0, 0);
  swatches->addWidget(new QLabel(QStringLiteral("Colors:"), fSwatchPanel));
  static const char* const kSwatchNames[] = {"shColor1", "shColor2", "shColor3",
                                             "shColor4", "shColor5", "shColor6",
                                             "shColor7", "shColor8", "shColor9"};
  for (int i = 0; i < 9; ++i) {
    fSwatches[i] = NewSwatch(kSwatchNames[i]);
    // NewSwatch makes the swatch a child of the page; inside the panel it is hidden along with it
    // when there is no SVG text.
    fSwatches[i]->setParent(fSwatchPanel);
    // Replaces the handler set by NewSwatch. The edit is still reported, because RecolorSwatch
    // changes the SVG text and the editor's signal leads to Edited.
    fSwatches[i]->OnColorChosen = [this, i] { RecolorSwatch(i, fSwatches[i]->Color()); };
    swatches->addWidget(fSwatches[i]);
  }
  swatches->addStretch(1);
  auto* previewLayout = new QGridLayout(previewTab);
  previewLayout->addWidget(fPreview, 0, 0);
  previewLayout->addWidget(fInfo, 0, 0);
  previewLayout->addWidget(fSwatchPanel, 1, 0);
  previewLayout->setRowStretch(0, 1);
  fSvg = new QPlainTextEdit(fTabs);
  fSvg->setObjectName(QStringLiteral("memoBackgroundImage_StaticSVG"));
  fSvg->setLineWrapMode(QPlainTextEdit::NoWrap);
  // Runs for typed text and for setPlainText alike. LoadFrom blocks this signal and calls
  // SvgTextChanged itself once everything is filled.
  connect(fSvg, &QPlainTextEdit::textChanged, this, [this] {
    SvgTextChanged();
    Edited(false);
  });
  fTabs->addTab(previewTab, QStringLiteral("Preview"));
  fTabs->addTab(fSvg, QStringLiteral("SVG"));

  // The item index is cast to and from TBackgroundFillType, so the items have to stay in the order
  // of its values.
  fFillType = NewComboBox("cboxBackgroundFillType",
                          {QStringLiteral("Fit"), QStringLiteral("Fit proportionally"),
                           QStringLiteral("Actual size"), QStringLiteral("Texture")});
  Watch(fFillType, &QComboBox::currentIndexChanged);
  // The items have to stay in the order of kFlipValues, which translates their indexes into stored
  // values.
  fFlip = NewComboBox(
      "cboxBackgroundRotateFlipType",
      {QStringLiteral("None"), QStringLiteral("Flip horizontal"), QStringLiteral("Flip vertical"),
       QStringLiteral("Flip horizontal and vertical")});
  Watch(fFlip, &QComboBox::currentIndexChanged);
  // NewSpinBox already watches its box, so unlike the combo boxes above this one needs no Watch
  // call.
  fOpacity = NewSpinBox("udBackgroundImageOpacity", 0, 100);
  auto* settings = new QGridLayout;
  AddRow(settings, NewLabel("lblBackgroundFillType", QStringLiteral("Fill type:")), fFillType);
  AddRow(settings, NewLabel("lblBackgroundRotateFlipType", QStringLiteral("Flip:")), fFlip);
  AddRow(settings, NewLabel("lblBackgroundImageOpacity", QStringLiteral("Opacity (%):")), fOpacity);
  for (QWidget* field : std::initializer_list<QWidget*>{fFillType, fFlip, fOpacity})
    field->setMinimumWidth(200);

  auto* margins = new QGroupBox(QStringLiteral("Margins (%)"), this);
  margins->setObjectName(QStringLiteral("gboxBackgroundImageMargins"));
  auto* marginGrid = new QGridLayout(margins);
  static const char* const kMarginNames[] = {
      "udBackgroundImageMargins_Left", "udBackgroundImageMargins_Top",
      "udBackgroundImageMargins_Right", "udBackgroundImageMargins_Bottom"};
  static const char* const kMarginCaptions[] = {"Left:", "Top:", "Right:", "Bottom:"};
  // The order left, top, right, bottom is relied on by LoadFrom and ApplyTo, which address the
  // boxes by index.
  for (int i = 0; i < 4; ++i) {
    fMargins[i] = NewSpinBox(kMarginNames[i], -100, 100);
    auto* label = new QLabel(QString::fromLatin1(kMarginCaptions[i]), margins);
    label->setBuddy(fMargins[i]);
    // Two margins share a row, each taking a label column and a box column: for i = 3 the label
    // goes to row 1, column 2 and the box to column 3.
    marginGrid->addWidget(label, i / 2, (i % 2) * 2);
    marginGrid->addWidget(fMargins[i], i / 2, (i % 2) * 2 + 1);
  }
  fFitToText = new QCheckBox(QStringLiteral("Fit size to displayed text"), this);
  fFitToText->setObjectName(QStringLiteral("chboxAutoFitBackgroundByTextSize"));
  // Copies the state to the matching box of the background page. Its signals are blocked
  // meanwhile, so the mirrored change is not announced there as a second edit.
  connect(fFitToText, &QCheckBox::clicked, this, [this](bool checked) {
    if (QCheckBox* other = BackgroundFitBox()) {
      const QSignalBlocker block(other);
      other->setChecked(checked);
    }
    Edited(false);
  });

  auto* dynamic = new QGroupBox(QStringLiteral("Dynamic image"), this);
  dynamic->setObjectName(QStringLiteral("gboxDynamicImage"));
  fLoadDynamic = new QCheckBox(QStringLiteral("Load dynamic image"), dynamic);
  fLoadDynamic->setObjectName(QStringLiteral("chbLoadDynamicImage"));
  Watch(fLoadDynamic, &QCheckBox::clicked, true);
  // The language text holds its line breaks as the four written characters \r\n, which are turned
  // into real ones here.
  fDynamicNote = new QLabel(
      LangConst("cMsg258").replace(QLatin1String("\\r\\n"), QLatin1String("\n")), dynamic);
  fDynamicNote->setObjectName(QStringLiteral("panFormulaToGetImageLink"));
  fDynamicNote->setWordWrap(true);
  auto* dynamicColumn = new QVBoxLayout(dynamic);
  dynamicColumn->addWidget(fLoadDynamic);
  dynamicColumn->addWidget(fDynamicNote);

  auto* right = new QVBoxLayout;
  right->addLayout(settings);
  right->addWidget(margins);
  right->addWidget(fFitToText);
  right->addWidget(dynamic);
  right->addStretch(1);
  auto* left = new QVBoxLayout;
  left->addWidget(bar);
  left->addWidget(fTabs, 1);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left, 3);
  layout->addLayout(right, 2);
}

QString TImagePage::Caption() const { return QStringLiteral("Image"); }

// Finds the box by its object name, so renaming it on the background page would silently end the
// mirroring. The result is null without a dialog, page or box, and callers have to test for that.
QCheckBox* TImagePage::BackgroundFitBox() const {
  if (Dialog() == nullptr) return nullptr;
  TElementPropertyPage* page = Dialog()->Page(QString::fromLatin1(PropertyPageIds::Background));
  return page ? page->findChild<QCheckBox*>(QStringLiteral("chboxAutoFitBackgroundByTextSize2"))
              : nullptr;
}

void TImagePage::LoadFrom(const TVisualLabelElement& element) {
  const TLabelElement& e = *element.Source();
  // Filling the boxes below emits their change signals; while this is set, Edited ignores them.
  fLoading = true;
  fElementId = e.ID();
  fImage = e.BackgroundImage_StaticBinary().GPImage();
  {
    // Keeps SvgTextChanged from running halfway through the load; the call at the end does that
    // work once.
    const QSignalBlocker block(fSvg);
    fSvg->setPlainText(e.BackgroundImage_StaticSVG());
  }
  fLoadDynamic->setChecked(e.BackgroundImage_LoadDynamicImage());
  const int fill = static_cast<int>(e.BackgroundImageFillType());
  // A stored value beyond the last item is shown as the first one, "Fit".
  fFillType->setCurrentIndex(fill < fFillType->count() ? fill : 0);
  fFlip->setCurrentIndex(FlipItem(e.BackgroundImageRotateFlipType()));
  SetOpacity(fOpacity, e.BackgroundImageOpacity());
  const TRectF m = e.BackgroundImageMargins();
  const float margins[] = {m.Left, m.Top, m.Right, m.Bottom};
  // The boxes hold whole percents, so 12.7 is shown as 12, and the box limits a value to -100 to
  // 100.
  for (int i = 0; i < 4; ++i) fMargins[i]->setValue(static_cast<int>(margins[i]));
  fFitToText->setChecked(e.FitBackgroundImageToTextSize());
  if (QCheckBox* other = BackgroundFitBox()) {
    // A click there sets this page's box, which alone is written.
    static const char* const kHooked = "mirroredByImagePage";
    // LoadFrom can run many times on one page. The mark on the other box makes sure the connection
    // is made once instead of piling up a handler per load.
    if (!other->property(kHooked).toBool()) {
      other->setProperty(kHooked, true);
      connect(other, &QCheckBox::clicked, this, [this](bool checked) {
        const QSignalBlocker block(fFitToText);
        fFitToText->setChecked(checked);
      });
    }
  }
  // One picture and one element ID are held here, so saving is off when the dialog has several
  // elements or none selected.
  fSaveAs->setEnabled(Dialog() == nullptr || Dialog()->LabelElements().size() == 1);
  fLoading = false;
  // Fills the swatches and draws the preview for the new element; it does not report an edit.
  SvgTextChanged();
}

// Writes all settings of the page to the element, changed or not. Nothing is validated, so the
// returned text is empty in every case.
QString TImagePage::ApplyTo(TVisualLabelElement& element) {
  TLabelElement& e = *element.Source();
  TLabelImage& image = e.BackgroundImage_StaticBinary();
  // Cleared first, so that an empty fImage removes the element's old picture.
  image.Clear();
  if (!fImage.isNull()) image.SetGPImage(fImage);
  e.SetBackgroundImage_StaticSVG(fSvg->toPlainText().trimmed());
  e.SetBackgroundImage_LoadDynamicImage(fLoadDynamic->isChecked());
  // A combo box without a selection has index -1; the element then keeps its fill type.
  if (fFillType->currentIndex() >= 0)
    e.SetBackgroundImageFillType(static_cast<TBackgroundFillType>(fFillType->currentIndex()));
  // Here index -1 is raised to 0 and writes "None"; item 2, "Flip vertical", writes 6.
  e.SetBackgroundImageRotateFlipType(kFlipValues[std::max(0, fFlip->currentIndex())]);
  e.SetBackgroundImageOpacity(fOpacity->value());
  e.SetBackgroundImageMargins(
      TRectF{static_cast<float>(fMargins[0]->value()), static_cast<float>(fMargins[1]->value()),
             static_cast<float>(fMargins[2]->value()), static_cast<float>(fMargins[3]->value())});
  e.SetFitBackgroundImageToTextSize(fFitToText->isChecked());
  return {};
}

void TImagePage::UpdateControls() { fDynamicNote->setVisible(fLoadDynamic->isChecked()); }

// Shows the note while no picture is drawn. It reads fPreviewShown and the label's pixmap, so it
// has to be called again after either changes.
void TImagePage::UpdatePictureNote() {
  const QPixmap shown = fPreview->pixmap();
  fInfo->setVisible(!fPreviewShown || shown.width() <= 0);
  fAdd->setProperty("imageIndex", fPreviewShown ? 19 : 0);
}

// Starts from a cleared label and sets fPreviewShown only after a successful draw, so every other
// outcome ends with the note visible.
void TImagePage::DrawPreview() {
  UpdatePictureNote();
  fPreview->clear();
  fPreviewShown = false;
  const QString svg = fSvg->toPlainText().trimmed();
  // With a dialog that has no elements selected, nothing is drawn even if a picture is still held.
  // A page without a dialog draws normally.
  const bool noElements = Dialog() && Dialog()->LabelElements().empty();
  if (!noElements && (!fImage.isNull() || !svg.isEmpty())) {
    // Keeps the canvas valid when the label is tiny: 300 by 5 becomes 300 by 16.
    const QSize box = fPreview->size().expandedTo(QSize(16, 16));
    const QImage picture = !svg.isEmpty() ? GetImageFromSVG(svg, QSizeF(box)) : fImage;
    QImage canvas(box, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    if (!picture.isNull() && DrawGPImageFitted(picture, &canvas, clNone, false, nullptr,
                                               kPreviewBackground, box.height(), box.width())) {
      fPreview->setPixmap(QPixmap::fromImage(canvas));
      fPreviewShown = true;
    }
  }
  UpdatePictureNote();
}

// The preview pixmap is made for one label size, so it is drawn anew when the page is resized.
void TImagePage::resizeEvent(QResizeEvent* event) {
  TPropertyPageBase::resizeEvent(event);
  DrawPreview();
}

// A mouse release on the preview acts like the "Add image..." button. Returning true keeps the
// event from reaching the label too.
bool TImagePage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == fPreview && event->type() == QEvent::MouseButtonRelease) {
    AddPicture();
    return true;
  }
  return TPropertyPageBase::eventFilter(watched, event);
}

// Text of nothing but white space counts as no SVG, matching ApplyTo, which stores the text
// trimmed.
void TImagePage::SvgTextChanged() {
  const bool hasSvg = !fSvg->toPlainText().trimmed().isEmpty();
  fSwatchPanel->setVisible(hasSvg);
  if (hasSvg) FillSwatches();
  DrawPreview();
}

void TImagePage::FillSwatches() {
  const QList<TColor> colors = GetSVGColors(fSvg->toPlainText());
  if (colors.isEmpty()) return;
  // Entry i is the colour swatch i stands for, and RecolorSwatch looks it up as the colour to
  // replace. Colours after the ninth get no swatch; with three colours, swatches 0 to 2 are shown
  // and the other six hidden.
  fSvgColors = colors.mid(0, 9);
  for (int i = 0; i < 9; ++i) {
    fSwatches[i]->setVisible(i < fSvgColors.size());
    if (i < fSvgColors.size()) fSwatches[i]->SetColor(fSvgColors[i]);
  }
}

// The old colour comes from fSvgColors because the swatch itself already holds the new one when
// its handler runs.
void TImagePage::RecolorSwatch(int index, TColor newColor) {
  if (index < 0 || index >= fSvgColors.size()) return;
  QString svg = fSvg->toPlainText();
  RecolorSVG(svg, 0, fSvgColors[index], newColor);
  // Emits textChanged, which rebuilds fSvgColors and the swatches, redraws the preview and reports
  // the edit.
  fSvg->setPlainText(svg.trimmed());
}

// Works in two steps, asking for the source and then loading it. The page is touched only after
// both succeed, and cancelling either one ends quietly without a message.
void TImagePage::AddPicture() {
  const auto report = [](const QString& error) {
    const QString text =
        QStringLiteral("Error load image: ") + error + QStringLiteral("\nTry use another image.");
    AddToLog(text, lmtError);
    ShowQuestion(QString(), text, {}, dbYes, 0, 0, dtError);
  };
  QString choice;
  // Calling an empty std::function would throw, so a missing SelectSource is treated as a
  // cancelled question.
  QString error = SelectSource ? SelectSource(choice) : kOperationCanceledByUser;
  if (error == kOperationCanceledByUser) return;
  if (!error.isEmpty()) {
    report(error);
    return;
  }
  // An answer without a known prefix is taken whole as a file path.
  QString source = choice;
  TImageSourceKind kind = iskFile;
  if (choice.startsWith(kFromClipboard)) {
    source.clear();
    kind = iskClipboard;
  } else if (choice.startsWith(kByLink)) {
    source = choice.mid(kByLink.size());
    kind = iskLink;
  } else if (choice.startsWith(kFromFile)) {
    source = choice.mid(kFromFile.size());
  }
  QImage image;
  QStringList svgLines;
  error = LoadGPImage(source, kind, image, svgLines);
  if (error == kOperationCanceledByUser) return;
  if (!error.isEmpty()) {
    report(error);
    return;
  }
  // LoadGPImage hands back SVG as lines of text and other pictures in image. Setting the text
  // redraws the preview through its signal; fImage has none, hence the direct call.
  if (!svgLines.isEmpty()) {
    fSvg->setPlainText(svgLines.join(u'\n'));
  } else {
    fImage = image;
    DrawPreview();
  }
  Changed();
}

void TImagePage::DeletePicture() {
  // Emptied before the SVG text, so that the redraw caused by clearing the editor no longer finds
  // the raster picture.
  fImage = QImage();
  fSvg->clear();
  DrawPreview();
  Changed();
}

// Has no extension; for element 12 the name ends in "_12".
QString TImagePage::FileBaseName() const {
  return LangConst("cMsg176") + u'_' + QString::number(fElementId);
}

// The open tab decides the format: the SVG text is written as it stands from the "SVG" tab, and
// otherwise a PNG is made.
void TImagePage::SaveAs() {
  const QString svg = fSvg->toPlainText().trimmed();
  if (fImage.isNull() && svg.isEmpty()) return;
  const QString title = QStringLiteral("Save static image as");
  if (fTabs->currentWidget() == fSvg && !svg.isEmpty()) {
    QString file;
    if (UserInteraction().SelectFileToSave(QString(), FileBaseName() + QStringLiteral(".svg"),
                                           QStringLiteral("SVG|*.svg"), QStringLiteral(".svg"),
                                           title, 0, file) != mrOk ||
        file.isEmpty())
      return;
    QFile out(file);
    // QFile::write returns -1 on failure, so a file that cannot be opened and one that cannot be
    // written share the same message.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        out.write(fSvg->toPlainText().toUtf8()) < 0) {
      const QString message =
          QStringLiteral("The image could not be saved to \"%1\": %2").arg(file, out.errorString());
      AddToLog(message, lmtError);
      ShowQuestion(QString(), message, {}, dbYes, 0, 0, dtError);
    }
    return;
  }
  TSaveImageStruct request;
  // The raster picture is preferred; SVG is rendered only when there is none, at the current size
  // of the preview.
  request.Image = !fImage.isNull() ? fImage : GetImageFromSVG(svg, QSizeF(fPreview->size()));
  request.ImageFormat = QStringLiteral("png");
  request.FileName = FileBaseName();
  // Returns an empty name when the dialog is not confirmed.
  request.SavePictureDialog = [title](const QString& filter, const QString& extension,
                                      const QString& suggested) {
    QString file;
    if (UserInteraction().SelectFileToSave(QString(), suggested, filter, extension, title, 0,
                                           file) != mrOk)
      return QString();
    return file;
  };
  const QString error = SaveImageToFile(request);
  // Cancelling has its own text here, different from kOperationCanceledByUser, and is not reported
  // as an error.
  if (!error.isEmpty() && error != QLatin1String("usercancel")) {
    AddToLog(QStringLiteral("Save image error. ") + error, lmtError);
    ShowQuestion(QString(), error, {}, dbYes, 0, 0, dtError);
  }
}

}  // namespace kp
