// Shared set-up of the drawing tests: the packaged fonts, labels with one design, preparing
// and drawing them at a resolution without the render pipeline, a clipboard of the test's own
// and checks of drawn pixels.
#pragma once

#include "barcode/AllBarcodes.h"
#include "foundation/Fonts.h"
#include "foundation/UserInteraction.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/DataRec.h"
#include "model/data/DownloadedImagesCache.h"
#include "render/VisualLabel.h"
#include "scripting/formula/FormulaFunctionsMain.h"
#include "support/PlainLabel.h"
#include "support/ScopedEnvironment.h"
#include "support/TestCoreObjects.h"
#include "template/Design.h"
#include "template/LabelElement.h"
#include "template/TemplateServices.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <vector>

namespace kp {

inline const QString kTestFont = QStringLiteral("Liberation Sans");

// Colours as elements store them (0xBBGGRR).
inline constexpr TColor kBlue = 0xFF0000;
inline constexpr TColor kRed = 0x0000FF;

// Records every report that reaches the label's handlers.
struct TRecorder {
  void OnChange(TLabelTemplate*, TLabelChangeTypes changes) { reports.push_back(changes); }
  int VisualReports() const {
    int count = 0;
    for (const TLabelChangeTypes& r : reports)
      if (r.testFlag(lctVisual)) ++count;
    return count;
  }
  std::vector<TLabelChangeTypes> reports;
};

// Readable QString values in test failures.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

// The plain clipboard the designer would have, and scripted answers to input questions.
class TTestInteraction : public THeadlessUserInteraction {
 public:
  QString GetClipboardText() override { return clipboard; }
  bool SetClipboardText(const QString& text) override {
    clipboard = text;
    return true;
  }
  int ExecuteQuestion(std::unique_ptr<TQRecord>& record) override {
    ++questions;
    if (record->DlgInputType == ditInput) {
      lastQuestionText = record->Txt;
      record->Txt = inputAnswer;
      return inputButton;
    }
    return THeadlessUserInteraction::ExecuteQuestion(record);
  }

  QImage GetClipboardImage() override { return clipboardPicture; }
  bool SetClipboardImage(const QByteArray& png) override {
    clipboardImage = png;
    return true;
  }

  QString clipboard;
  QByteArray clipboardImage;
  QImage clipboardPicture;
  QString inputAnswer;
  int inputButton = mrOk;
  QString lastQuestionText;
  int questions = 0;
};

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDefaultFontName(kTestFont);
    SetDefaultFontFamily(kTestFont);
    auto owned = std::make_unique<TTestInteraction>();
    interaction = owned.get();
    objects.UserInteraction(std::move(owned));
  }

  // A label whose one design is widthMm × heightMm.
  static std::unique_ptr<TVisualLabel> MakeLabel(float widthMm = 50, float heightMm = 30) {
    auto label = std::make_unique<TVisualLabel>();
    TLabelPrintSettings& settings = label->Designs().First()->ActualPrintSettings();
    settings.SetWidth(widthMm);
    settings.SetHeight(heightMm);
    label->CreateVisualDesigns();
    return label;
  }

  // A template element appended to the current design with the next ID, its visual element
  // built with it; no border and no fill unless the test sets them.
  static TVisualLabelElement* AddElement(TVisualLabel& label, TElementType type, float left,
                                         float top, float width, float height) {
    TVisualDesign& design = *label.GetDesign();
    auto element = test::NewPlainElement(*design.Source, type, left, top, width, height, kTestFont);
    TLabelElement* added = design.Source->Elements().Add(std::move(element));
    return design.VisualElements->Add(std::make_unique<TVisualLabelElement>(added, &design, false));
  }

  static void SolidFill(TVisualLabelElement& element, TColor color) {
    element.Source()->SetBrushType(ebtSolid);
    element.Source()->SetBrushColor1(color);
  }

  // What the render pipeline does before drawing, for the current design at one resolution:
  // the label rectangle, each element's text as its content, place, size and fit.
  static void Prepare(TVisualLabel& label, double dpi) {
    label.Dpi = TDpi(dpi, dpi);
    const TLabelPrintSettings& settings = label.GetDesign()->Source->ActualPrintSettings();
    label.SetBounds(
        QRectF(0, 0, MmToPixels(settings.Width(), dpi), MmToPixels(settings.Height(), dpi)));
    for (TVisualLabelElement* element : *label.GetDesign()->VisualElements) {
      if (element->OutputText.isEmpty()) element->OutputText = element->Source()->Text();
      element->PrepareForRender();
    }
    for (TVisualLabelElement* element : *label.GetDesign()->VisualElements)
      element->ChangeSizeAndPositionByFitToText();
  }

  // An image of the label's size at the resolution (white), with every element drawn.
  static QImage Draw(TVisualLabel& label, double dpi, const TLabelRotateData& turn = {}) {
    Prepare(label, dpi);
    QImage image = NewImage(label.Bounds().size().toSize(), dpi);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (TVisualLabelElement* element : *label.GetDesign()->VisualElements)
      element->Render(painter, label.StartPoint, label.ElementsOffset, turn);
    painter.end();
    return image;
  }

  static QImage NewImage(const QSize& size, double dpi) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    const int dotsPerMeter = qRound(dpi / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    return image;
  }

  // True when the pixel is within `tolerance` of the colour on each channel.
  static bool IsColor(const QImage& image, int x, int y, const QColor& expected,
                      int tolerance = 40) {
    const QColor c = image.pixelColor(x, y);
    return std::abs(c.red() - expected.red()) <= tolerance &&
           std::abs(c.green() - expected.green()) <= tolerance &&
           std::abs(c.blue() - expected.blue()) <= tolerance;
  }

  // The smallest rectangle holding every pixel that is not near white.
  static QRect InkBounds(const QImage& image, const QRect& within = QRect()) {
    const QRect area = within.isNull() ? image.rect() : within.intersected(image.rect());
    QRect ink;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        if (!IsColor(image, x, y, Qt::white, 60)) ink |= QRect(x, y, 1, 1);
    return ink;
  }

  test::TTestCoreObjects objects;
  TTestInteraction* interaction = nullptr;
};

// Drawing with data: the formula and field catalogues, the barcode catalogue, the image cache
// and fixed number formats, fresh for every test.
class DataRenderTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    separators_.emplace(QLatin1Char('.'), QLatin1Char(','));
    fields = &objects.Fields();
    objects.FormulaFunctions();
    objects.Barcodes();
    objects.DownloadedImages();
  }
  void TearDown() override {
    separators_.reset();
    RenderTest::TearDown();
  }

  // A catalogue field (added when missing) with its value in the record.
  TFieldProps* SetField(TDataRec& record, const QString& name, const QVariant& value) {
    TFieldProps* field = fields->GetOrAddField(name, name, ptString, fptCatalogField);
    record.SetValue(field, value);
    return field;
  }

  // A label with the element's text evaluated for the record, prepared at 96 dpi.
  static void PrepareWith(TVisualLabel& label, const TDataRec* record, bool isPrinting = false,
                          double dpi = 96) {
    label.SetDynamicData(record);
    label.PrepareForRender(isPrinting, TDpi(dpi, dpi));
  }

  TAllFieldsMain* fields = nullptr;

 private:
  std::optional<test::ScopedSeparators> separators_;
};

}  // namespace kp
