// Font families whose creation failed because they are not installed, so that each is
// replaced at once and reported once.
#pragma once

#include <QString>

#include <vector>

namespace kp {

struct TUnresolvedFontCacheItem {
  QString Name;    // trimmed, lower case
  float Size = 0;  // 0: any size
  int Style = 0;   // TFontStyleBits; 0: any style
};

// No lock of its own: the font creation guards the program's cache.
class TUnresolvedFontsCache {
 public:
  void Clear() { fItems.clear(); }
  // True when an entry has the name (trimmed, case ignored) and, when size or style is given
  // (not 0), the same size or style: "any" works on the query side only.
  bool Contains(const QString& name, int style = 0, float size = 0) const;
  // Appends an entry unless Contains finds one.
  void Add(const QString& name, int style = 0, float size = 0);
  int Count() const { return static_cast<int>(fItems.size()); }

 private:
  std::vector<TUnresolvedFontCacheItem> fItems;
};

}  // namespace kp
