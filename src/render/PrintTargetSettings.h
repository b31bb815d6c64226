// What drawing reads of the print settings of its target (bleed, target metrics, label size,
// print offset). The printing layer extends the class with everything else; its factory is
// installed in the render context.
#pragma once

#include "render/DrawParams.h"
#include "template/ElementTypes.h"

#include <QString>

#include <memory>

namespace kp {

class TVisualLabel;

class TPrintTargetSettings {
 public:
  explicit TPrintTargetSettings(TVisualLabel* owner) : DrawParams(this), fOwner(owner) {}
  TPrintTargetSettings(const TPrintTargetSettings&) = delete;
  TPrintTargetSettings& operator=(const TPrintTargetSettings&) = delete;
  virtual ~TPrintTargetSettings() = default;

  TVisualLabel* Owner() const { return fOwner; }

  // How far the printed area reaches beyond each edge of the label, millimetres; 0: none.
  TRectF BleedOffset;
  // Metrics of the target; its back link is this object.
  TDrawParams DrawParams;
  // The label size of the settings, millimetres.
  float LabelSizeX = 0;
  float LabelSizeY = 0;
  // Shift of the printout on the page, millimetres.
  float PrintOffsetLeft = 0;
  float PrintOffsetTop = 0;
  // Resolution of image output, dots per inch; 0 when the target is no image output.
  int SaveAsImages_DPI = 0;

  float GetLabelSizeX() const { return LabelSizeX; }
  float GetLabelSizeY() const { return LabelSizeY; }
  // The display name of the printer the settings print to; empty here.
  virtual QString PrinterNameForShow() const { return QString(); }
  // Copies every setting; the owner stays.
  virtual void Assign(const TPrintTargetSettings& source);

 private:
  TVisualLabel* fOwner = nullptr;  // not owned
};

// New settings for a label, made by the factory of the render context (RenderContext.h); the
// plain class when none is installed.
std::unique_ptr<TPrintTargetSettings> CreatePrintTargetSettings(TVisualLabel* owner);

}  // namespace kp
