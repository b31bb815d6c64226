#include "printdata/MsiPlesseyReader.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kp {

namespace {

// Widths of the runs of one scan line: index 0 is white (maybe empty), then bar, space, ...
using TRuns = std::vector<int>;

constexpr int kDarkBelow = 128;
constexpr double kQuietUnits = 2.5;  // the clear space before and after a code, in modules
constexpr int kScanLines = 60;       // scan lines across the picture in each direction
constexpr int kAgreeingLines = 2;    // neighbouring lines that must read the same code

// A code on one scan line: its text and where it lies along the line (pixels).
struct TLineHit {
  QString text;
  int from = 0;
  int to = 0;
};

bool Narrow(int width, double unit) { return width < 2.0 * unit; }

// MSI: start bar 2 space 1; each digit four bits, high bit first, 0 = bar 1 space 2 and
// 1 = bar 2 space 1; stop bar 1 space 2 bar 1.
bool ReadMsiAt(const TRuns& runs, size_t start, TLineHit& hit, size_t& end) {
  if (start + 3 >= runs.size()) return false;
  // Bars print wider and spaces narrower by the same amount: a pair's sum keeps three
  // modules, and its bar is wide when longer than one and a half.
  const int bar = runs[start];
  const int space = runs[start + 1];
  double unit = (bar + space) / 3.0;
  if (bar < 1.7 * unit || space < 0.3 * unit) return false;
  if (runs[start - 1] < kQuietUnits * unit) return false;
  QString digits;
  size_t j = start + 2;
  for (;;) {
    if (j + 2 < runs.size() && !digits.isEmpty()) {
      const int b = runs[j], s = runs[j + 1], last = runs[j + 2];
      const bool quietAfter = j + 3 >= runs.size() || runs[j + 3] >= kQuietUnits * unit;
      if (b < 1.3 * (b + s) / 3.0 && Narrow(last, unit) && quietAfter &&
          std::abs(b + s - 3 * unit) < unit) {
        end = j + 2;
        hit.text = digits;
        return true;
      }
    }
    int value = 0;
    for (int bit = 0; bit < 4; ++bit, j += 2) {
      if (j + 1 >= runs.size()) return false;
      const int b = runs[j], s = runs[j + 1];
      const int sum = b + s;
      if (sum < 2.1 * unit || sum > 3.9 * unit) return false;
      const double pairUnit = sum / 3.0;
      if (std::abs(b - 1.5 * pairUnit) < 0.2 * pairUnit) return false;
      value = value * 2 + (b > 1.5 * pairUnit ? 1 : 0);
      unit = (unit * 3 + sum / 3.0) / 4;  // follows slow changes of the module width
    }
    if (value > 9) return false;
    digits += QChar(u'0' + value);
  }
}

// The Plessey check bits: the data bits divided by x^8 + x^7 + x^6 + x^5 + x^3 + 1.
std::array<int, 8> PlesseyCheck(const std::vector<int>& data) {
  static const int kPoly[9] = {1, 1, 1, 1, 0, 1, 0, 0, 1};
  std::vector<int> work(data);
  work.resize(data.size() + 8, 0);
  for (size_t i = 0; i < data.size(); ++i)
    if (work[i])
      for (int k = 0; k < 9; ++k) work[i + k] ^= kPoly[k];
  std::array<int, 8> check{};
  std::copy(work.end() - 8, work.end(), check.begin());
  return check;
}

// Plessey: start 3 1 3 1 1 3 3 1 (bar first); each hexadecimal digit four bits, low bit
// first, 0 = bar 1 space 3 and 1 = bar 3 space 1; eight check bits; stop beginning with a
// wide bar and a wide space.
bool ReadPlesseyAt(const TRuns& runs, size_t start, TLineHit& hit, size_t& end) {
  static const bool kStartWide[8] = {true, false, true, false, false, true, true, false};
  if (start + 8 >= runs.size()) return false;
  int total = 0;
  for (int k = 0; k < 8; ++k) total += runs[start + k];
  double unit = total / 16.0;
  if (runs[start - 1] < kQuietUnits * unit) return false;
  for (int k = 0; k < 8; ++k)
    if (Narrow(runs[start + k], unit) == kStartWide[k]) return false;
  std::vector<int> bits;
  size_t j = start + 8;
  for (;; j += 2) {
    if (j + 1 >= runs.size()) return false;
    const int b = runs[j], s = runs[j + 1];
    const bool wideBar = !Narrow(b, unit), wideSpace = !Narrow(s, unit);
    if (wideBar && wideSpace) break;  // the stop
    if (wideBar == wideSpace || std::abs(b + s - 4 * unit) > 1.2 * unit) return false;
    bits.push_back(wideBar ? 1 : 0);
    unit = (unit * 3 + (b + s) / 4.0) / 4;
  }
  // The rest of the stop: bar 1, space 3, bar 1, space 1, bar 3, space 1, bar 3, then clear.
  static const bool kStopWide[7] = {false, true, false, false, true, false, true};
  if (j + 9 > runs.size()) return false;
  for (int k = 0; k < 7; ++k)
    if (Narrow(runs[j + 2 + k], unit) == kStopWide[k]) return false;
  if (j + 9 < runs.size() && runs[j + 9] < kQuietUnits * unit) return false;
  if (bits.size() < 12 || bits.size() % 4 != 0) return false;
  const std::vector<int> data(bits.begin(), bits.end() - 8);
  const std::array<int, 8> check = PlesseyCheck(data);
  if (!std::equal(check.begin(), check.end(), bits.end() - 8)) return false;
  QString text;
  for (size_t d = 0; d < data.size(); d += 4) {
    const int value = data[d] | data[d + 1] << 1 | data[d + 2] << 2 | data[d + 3] << 3;
    text += QLatin1Char("0123456789ABCDEF"[value]);
  }
  hit.text = text;
  end = j + 8;
  return true;
}

// Every code on the line, read in the line's direction.
void ReadLine(const TRuns& runs, unsigned symbologies, std::vector<TLineHit>& hits) {
  std::vector<int> offsets(runs.size() + 1, 0);
  for (size_t k = 0; k < runs.size(); ++k) offsets[k + 1] = offsets[k] + runs[k];
  for (size_t i = 1; i < runs.size(); i += 2) {
    TLineHit hit;
    size_t end = 0;
    if (((symbologies & lsMsi) && ReadMsiAt(runs, i, hit, end)) ||
        ((symbologies & lsPlessey) && ReadPlesseyAt(runs, i, hit, end))) {
      hit.from = offsets[i];
      hit.to = offsets[end + 1];
      hits.push_back(hit);
      i = end;  // go on at the first bar after the code
    }
  }
}

TRuns RunsOf(const std::vector<bool>& dark) {
  TRuns runs{0};
  bool inBar = false;
  for (const bool d : dark) {
    if (d != inBar) {
      runs.push_back(0);
      inBar = d;
    }
    ++runs.back();
  }
  return runs;
}

// A code seen on neighbouring lines at about the same place.
struct TCluster {
  QString text;
  int lastLine = 0;
  int from = 0;
  int to = 0;
  int count = 0;
  long long lineSum = 0;
};

void AddHits(std::vector<TCluster>& clusters, const std::vector<TLineHit>& hits, int line,
             int step) {
  for (const TLineHit& hit : hits) {
    auto same = std::find_if(clusters.begin(), clusters.end(), [&](const TCluster& c) {
      return c.text == hit.text && line - c.lastLine <= 2 * step && hit.from < c.to &&
             c.from < hit.to;
    });
    if (same == clusters.end()) {
      clusters.push_back({hit.text, line, hit.from, hit.to, 1, line});
    } else {
      same->lastLine = line;
      same->from = std::min(same->from, hit.from);
      same->to = std::max(same->to, hit.to);
      ++same->count;
      same->lineSum += line;
    }
  }
}

}  // namespace

std::vector<TLinearCode> ReadMsiPlesseyCodes(const QImage& picture, unsigned symbologies) {
  std::vector<TLinearCode> codes;
  if (picture.isNull() || symbologies == 0) return codes;
  const QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
  const int width = gray.width();
  const int height = gray.height();
  // Rows (codes drawn across) and columns (codes turned by a quarter), each both ways.
  for (const bool columns : {false, true}) {
    const int lines = columns ? width : height;
    const int length = columns ? height : width;
    const int step = std::max(2, lines / kScanLines);
    std::vector<TCluster> clusters;
    std::vector<bool> dark(static_cast<size_t>(length));
    for (int line = step / 2; line < lines; line += step) {
      for (int k = 0; k < length; ++k) {
        const int x = columns ? line : k;
        const int y = columns ? k : line;
        dark[static_cast<size_t>(k)] = gray.constScanLine(y)[x] < kDarkBelow;
      }
      std::vector<TLineHit> hits;
      ReadLine(RunsOf(dark), symbologies, hits);
      // The other way along the line: positions counted from the same end.
      std::vector<TLineHit> back;
      ReadLine(RunsOf(std::vector<bool>(dark.rbegin(), dark.rend())), symbologies, back);
      for (TLineHit& hit : back) {
        const int from = length - hit.to;
        hit.to = length - hit.from;
        hit.from = from;
        hits.push_back(hit);
      }
      AddHits(clusters, hits, line, step);
    }
    for (const TCluster& c : clusters) {
      if (c.count < kAgreeingLines) continue;
      const int across = static_cast<int>(c.lineSum / c.count);
      const int along = (c.from + c.to) / 2;
      codes.push_back({c.text, columns ? QPoint(across, along) : QPoint(along, across)});
    }
  }
  return codes;
}

}  // namespace kp
