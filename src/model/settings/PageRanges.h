// The page field of the print and preview dialogs: "1-3, 5, 7-*", where "*" is the last page.
#pragma once

#include <QList>
#include <QString>

namespace kp {

// The pages in the order written (duplicates kept); blanks ignored, items that are no page or
// range ignored. At most kMaxParsedPages pages are taken.
QList<int> ParsePageRanges(const QString& text, int lastPage);
// Sorted runs of consecutive pages as "a-b" items joined by ", ", the last page as "*"; empty
// for an empty list or more than 1000 items.
QString PageListToRangeText(const QList<int>& pages, int lastPage);

inline constexpr int kMaxParsedPages = 1000000;

}  // namespace kp
