// The design surface with a 200 × 100 mm label of 500 elements (texts and filled rectangles in a
// 25 × 20 grid): the time of a repaint at 100 % and 400 % zoom, with the label already prepared
// and after a change (prepared again), and the time from a mouse-move event to the repainted
// frame while one element is dragged (the target is one frame at 60 Hz, 16 ms). Usage:
//   QT_QPA_PLATFORM=offscreen kp_editors_bench [--repeats N]
#include "gui/designer/surface/LabelDesigner.h"
#include "foundation/Fonts.h"
#include "render/VisualLabel.h"
#include "support/PlainLabel.h"
#include "support/TestCoreObjects.h"
#include "template/Design.h"
#include "template/LabelElement.h"
#include "template/LabelElements.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace kp {
namespace {

// Measures how fast the design surface repaints a crowded label. MakeLabel builds the label; Run
// shows it in a window and passes each kind of repaint to Measure, which times every call on its
// own and returns the average and the maximum. Both zoom levels come before the drag, which goes
// back to 100 %. The font named here serves the elements and the program's defaults alike.
const QString kFont = QStringLiteral("Liberation Sans");

std::unique_ptr<TVisualLabel> MakeLabel() {
  auto label = std::make_unique<TVisualLabel>();
  TLabelPrintSettings& settings = label->Designs().First()->ActualPrintSettings();
  settings.SetWidth(200);
  settings.SetHeight(100);
  TDesign& design = *label->Designs().First();
  for (int i = 0; i < 500; ++i) {
    // Cells of 8 by 5 mm fill the 200 by 100 mm exactly, and elements of 7 by 4 mm leave 1 mm
    // between neighbours. Element 262 falls in column 12, row 10, at 96 and 50 mm.
    const float left = static_cast<float>(i % 25) * 8;
    const float top = static_cast<float>(i / 25) * 5;
    auto element = test::NewPlainElement(design, eltPolygon, left, top, 7, 4, kFont);
    if (i % 2 == 0) {
      element->SetText(QStringLiteral("T%1").arg(i));
    } else {
      element->SetBrushType(ebtSolid);
      element->SetBrushColor1(0xC08040);
    }
    design.Elements().Add(std::move(element));
  }
  label->CreateVisualDesigns();
  return label;
}

struct TStats {
  double averageMs = 0;
  double maxMs = 0;
};

// step gets the number of the repetition, from 0. repeats must be at least 1, since an empty list
// has no maximum to read; main sees to that.
template <class F>
TStats Measure(int repeats, F&& step) {
  std::vector<double> times;
  for (int i = 0; i < repeats; ++i) {
    const auto start = std::chrono::steady_clock::now();
    step(i);
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  }
  TStats stats;
  for (double t : times) stats.averageMs += t / static_cast<double>(times.size());
  stats.maxMs = *std::max_element(times.begin(), times.end());
  return stats;
}

int Run(int repeats) {
  SetDefaultFontName(kFont);
  SetDefaultFontFamily(kFont);
  test::TTestCoreObjects objects;
  auto label = MakeLabel();
  TLabelDesigner surface;
  surface.resize(1280, 800);
  surface.SetVisualLabel(label.get());
  surface.show();
  if (!QTest::qWaitForWindowExposed(&surface)) return 1;

  for (const double zoom : {1.0, 4.0}) {
    label->GetDesign()->SetZoom(zoom);
    // Left out of the timing, so that work caused by the new zoom doesn't fall on the first
    // measured repaint.
    surface.repaint();
    const TStats cached = Measure(repeats, [&](int) { surface.repaint(); });
    const TStats prepared = Measure(repeats, [&](int) {
      label->IsPreparedForRender = false;
      surface.repaint();
    });
    // The renderer's share: the label alone drawn into the same rectangle.
    QImage image(surface.size(), QImage::Format_ARGB32_Premultiplied);
    const QRectF rect = surface.GetLabelScreenRect();
    const TStats renderer = Measure(repeats, [&](int) {
      QPainter painter(&image);
      label->Print(painter, rect, QPointF(), nullptr, true, QPointF(), TLabelRotateData());
    });
    std::printf(
        "repaint at %3.0f %%: %.2f ms (max %.2f), prepared again %.2f ms (max %.2f), "
        "of which the label alone %.2f ms\n",
        zoom * 100, cached.averageMs, cached.maxMs, prepared.averageMs, prepared.maxMs,
        renderer.averageMs);
  }

  label->GetDesign()->SetZoom(1);
  surface.repaint();
  // By MakeLabel's numbering this is the text T262 near the middle of the label, which leaves the
  // drag room on each side.
  TVisualLabelElement* element = label->GetDesign()->VisualElements->Items(262);
  const QPoint start = surface.GetElementScreenRect(element).center().toPoint();
  QTest::mousePress(&surface, Qt::LeftButton, {}, start);
  const TStats drag = Measure(repeats, [&](int i) {
    // The offset runs from 1 to 40 pixels across and from 0 to 6 down and differs from one step to
    // the next, so each step is a real move: i = 39 gives (40, 4), i = 40 gives (1, 5).
    QTest::mouseMove(&surface, start + QPoint(1 + i % 40, i % 7));
    surface.repaint();
  });
  QTest::mouseRelease(&surface, Qt::LeftButton, {}, start);
  std::printf("drag of one element, mouse move to frame: %.2f ms (max %.2f), target 16 ms\n",
              drag.averageMs, drag.maxMs);
  return 0;
}

}  // namespace
}  // namespace kp

int main(int argc, char** argv) {
  int repeats = 30;
  // The bound keeps argv[i + 1] inside the arguments: a trailing --repeats without a value is
  // ignored and 30 stays.
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--repeats") == 0) repeats = std::max(1, std::atoi(argv[i + 1]));
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  return kp::Run(repeats);
}
