// A sheet of labels as a vendor sells it (sheet size, labels across and down, label size,
// gaps, corner radii, margins), kept as a catalogue item, and applying it to print settings.
#pragma once

#include "model/settings/CatalogItem.h"
#include "model/settings/UnitOfLength.h"

namespace kp {

class IPageLayoutSettings;

// Lengths are in UnitOfLength and given for portrait orientation.
class TStockLayout : public TCatalogItem {
 public:
  TStockLayout() { TStockLayout::Clear(); }

  using TCatalogItem::FromJSON;
  using TCatalogItem::ToJSON;
  QString ToJSON(Json& obj) const override;
  // Every value read through its text, leniently: no number reads as 0 or false.
  QString FromJSON(const Json& obj) override;
  // The base values, the current user's unit of length and zero sizes.
  void Clear() override;

  QString VendorName;
  QString Number;
  TUnitOfLength UnitOfLength = uolMM;
  bool OrientationIsLandscape = false;
  int CountX = 0;
  int CountY = 0;
  double GapX = 0;
  double GapY = 0;
  double PageSizeX = 0;
  double PageSizeY = 0;
  double LabelSizeX = 0;
  double LabelSizeY = 0;
  double LabelRadiusX = 0;
  double LabelRadiusY = 0;
  double LabelMarginLeft = 0;
  double LabelMarginRight = 0;
  double LabelMarginTop = 0;
  double LabelMarginBottom = 0;
};

// Loads the stock layout (a load error leaves it cleared) and sets the page and label layout
// of the print settings from it in millimetres: counts, gaps, sheet size and margins turned
// for landscape, a right or bottom margin of 0 computed from the rest. Reports nothing.
void ApplyStockLayout(const QString& stockLayoutLocation, IPageLayoutSettings& printSettings);

}  // namespace kp
