/*
 * Keeps a list of font requests searched from the front; Add asks Contains first, and both trim
 * and lower-case the name so that keys compare equal.
 */
#include "foundation/UnresolvedFontsCache.h"

namespace kp {

bool TUnresolvedFontsCache::Contains(const QString& name, int style, float size) const {
  const QString key = name.trimmed().toLower();
  for (const TUnresolvedFontCacheItem& item : fItems) {
    if (item.Name != key) continue;
    if (size != 0 && item.Size != size) continue;
    if (style != 0 && item.Style != style) continue;
    return true;
  }
  return false;
}

void TUnresolvedFontsCache::Add(const QString& name, int style, float size) {
  // Size 0 also matches a stored 12, so nothing is appended then.
  if (Contains(name, style, size)) return;
  fItems.push_back({name.trimmed().toLower(), size, style});
}

}  // namespace kp
