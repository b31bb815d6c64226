/*
 * Compares, copies and lists page formats and finds one by its size in millimetres. The list owns
 * its formats, so copying duplicates them, and a found format is a pointer that ends with its
 * entry.
 */
#include "model/settings/PageFormat.h"

#include <cmath>

namespace kp {

bool TPageFormat::IsTheSame(const TPageFormat& other) const {
  return Name == other.Name && Caption == other.Caption && SizeMMX == other.SizeMMX &&
         SizeMMY == other.SizeMMY && Index == other.Index;
}

void TPageFormats::Assign(const TPageFormats& source, bool dontClear) {
  // Without this test, clearing would empty the source before it is copied.
  if (&source == this) return;
  if (!dontClear) Clear();
  for (const auto& format : source.Items) Items.push_back(std::make_unique<TPageFormat>(*format));
}

QStringList TPageFormats::DisplayNames() const {
  QStringList names;
  for (const auto& format : Items)
    names << (format->Caption.isEmpty() ? format->Name : format->Caption);
  return names;
}

bool TPageFormats::IsTheSame(const TPageFormats& other) const {
  if (Items.size() != other.Items.size()) return false;
  for (std::size_t i = 0; i < Items.size(); ++i)
    if (!Items[i]->IsTheSame(*other.Items[i])) return false;
  return true;
}

const TPageFormat* TPageFormats::FindPageFormatBySize(QPointF sizeMM, bool isLandscape,
                                                      bool returnNilIfSizeNotExists) const {
  constexpr double kTolerance = 0.0005;
  for (const auto& format : Items) {
    const double width = format->SizeMMX;
    const double height = format->SizeMMY;
    // The sides are divisors below, so a format lacking one is left out.
    if (width == 0 || height == 0) continue;
    // The tolerance is relative: 0.105 mm for a side of 210 mm. In landscape the sides are
    // swapped, so 297 x 210 matches a 210 x 297 format.
    const double dx = isLandscape ? std::fabs(sizeMM.x() - height) / height
                                  : std::fabs(sizeMM.x() - width) / width;
    const double dy = isLandscape ? std::fabs(sizeMM.y() - width) / width
                                  : std::fabs(sizeMM.y() - height) / height;
    if (dx < kTolerance && dy < kTolerance) return format.get();
  }
  if (returnNilIfSizeNotExists || Items.empty()) return nullptr;
  return Items.front().get();
}

}  // namespace kp
