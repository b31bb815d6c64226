/*
 * Converts between the text of the page field and page numbers. Parsing resolves "*" to the last
 * page and skips items it cannot read instead of reporting them. Formatting sorts the list, joins
 * neighbouring pages into runs and writes the last page back as "*".
 */
#include "model/settings/PageRanges.h"

#include <QStringList>

#include <algorithm>

namespace kp {

namespace {

// "*" is the last page; anything that is no number counts as -1.
int PageOf(const QString& part, int lastPage) {
  if (part == u'*') return lastPage;
  bool ok = false;
  const int page = part.toInt(&ok);
  return ok ? page : -1;
}

QString PageText(int page, int lastPage) {
  return page == lastPage ? QStringLiteral("*") : QString::number(page);
}

}  // namespace

QList<int> ParsePageRanges(const QString& text, int lastPage) {
  QString compact = text;
  compact.remove(u' ');
  QList<int> pages;
  for (const QString& item : compact.split(u',')) {
    if (item.isEmpty()) continue;
    if (item.contains(u'-')) {
      const QStringList ends = item.split(u'-');
      if (ends.size() != 2) continue;
      const int first = PageOf(ends[0], lastPage);
      const int last = PageOf(ends[1], lastPage);
      // Drops reversed ranges such as "5-3" and ranges with an unreadable end: "-5" splits into an
      // empty part and "5", and the empty part counts as -1. The loop counts in qint64 because an
      // int would overflow after a range ending at the largest int.
      if (first < 0 || last < first) continue;
      // A range typed as 1-999999999 must not exhaust memory.
      for (qint64 page = first; page <= last && pages.size() < kMaxParsedPages; ++page)
        pages.append(static_cast<int>(page));
      continue;
    }
    const int page = PageOf(item, lastPage);
    if (page >= 0 && pages.size() < kMaxParsedPages) pages.append(page);
  }
  return pages;
}

QString PageListToRangeText(const QList<int>& pages, int lastPage) {
  if (pages.isEmpty()) return {};
  QList<int> sorted = pages;
  std::sort(sorted.begin(), sorted.end());
  QStringList items;
  qsizetype start = 0;
  // Each pass takes one run: pages 3, 1, 2, 9 with last page 9 give "1-3, *". A duplicate ends a
  // run, so 1, 1, 2 gives "1, 1-2".
  while (start < sorted.size()) {
    qsizetype end = start;
    while (end + 1 < sorted.size() && sorted[end + 1] == sorted[end] + 1) ++end;
    if (end == start)
      items.append(PageText(sorted[start], lastPage));
    else
      items.append(QStringLiteral("%1-%2").arg(PageText(sorted[start], lastPage),
                                               PageText(sorted[end], lastPage)));
    if (items.size() > 1000) return {};
    start = end + 1;
  }
  return items.join(QStringLiteral(", "));
}

}  // namespace kp
