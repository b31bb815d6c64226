// One page recorded as a PDF content stream: a paint device of the page's size and resolution
// whose engine turns what is painted into PDF operators, with the fonts, pictures and opacities
// the stream refers to. What the engine cannot write as the page was painted marks the page
// unsupported, and it is then made by another writer.
#pragma once

#include "print/pdf/PdfFont.h"
#include "render/ShapedTextDevice.h"

#include <QByteArray>
#include <QPaintDevice>
#include <QSizeF>
#include <QString>

#include <map>
#include <memory>
#include <vector>

namespace kp {

class TPdfPaintEngine;

// The glyphs of one font that a page draws, and the text each stands for.
struct TPdfFontUse {
  std::shared_ptr<const TPdfFont> Font;
  std::vector<bool> Glyphs;
  std::map<unsigned, QString> Texts;
};

// A picture as an image XObject: its samples Flate-compressed, the alpha as a soft mask.
struct TPdfImage {
  QByteArray Key;  // the same picture has the same key
  int Width = 0;
  int Height = 0;
  bool Grey = false;
  bool Interpolate = false;
  QByteArray Samples;
  QByteArray Alpha;  // empty when opaque
};

struct TPdfPageRecord {
  QSizeF SizePt;
  QByteArray Content;                                    // Flate-compressed
  std::vector<TPdfFontUse> Fonts;                        // /F0, /F1, ...
  std::vector<std::shared_ptr<const TPdfImage>> Images;  // /Im0, /Im1, ...
  QByteArray ExtGStates;                                 // the entries of the page's /ExtGState
  QString Unsupported;                                   // why another writer must make the page
};

class TPdfPageDevice : public QPaintDevice, public TShapedTextDevice {
 public:
  // A page of sizePt points drawn in pixels of the resolution (per inch), from its top-left
  // corner.
  TPdfPageDevice(const QSizeF& sizePt, int resolution);
  ~TPdfPageDevice() override;
  TPdfPageDevice(const TPdfPageDevice&) = delete;
  TPdfPageDevice& operator=(const TPdfPageDevice&) = delete;

  QPaintEngine* paintEngine() const override;
  void NextShapedRun(const TShapedRun* run) override;
  // The page painted, once the painter has ended.
  TPdfPageRecord TakeRecord();

 protected:
  int metric(PaintDeviceMetric metric) const override;

 private:
  QSizeF sizePt_;
  int resolution_;
  std::unique_ptr<TPdfPaintEngine> engine_;
};

}  // namespace kp
