#include "barcode/QrMaskChoice.h"

#include <zint.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

namespace kp {

namespace {

constexpr int kMinSize = 21;   // version 1
constexpr int kMaxSize = 177;  // version 40
constexpr int kMasks = 8;
constexpr int kMaskShift = 8;  // option_3 holds mask + 1 from this bit; 0 lets libzint choose

// Set bits of a word; inline, where std::popcount calls a library routine on CPUs without the
// instruction (the baseline of the distribution's builds).
inline int CountBits(std::uint64_t v) {
  v = v - ((v >> 1) & 0x5555555555555555u);
  v = (v & 0x3333333333333333u) + ((v >> 2) & 0x3333333333333333u);
  v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return static_cast<int>((v * 0x0101010101010101u) >> 56);
}

// A row or column of up to W * 64 modules, bit x for module x; bits past the symbol are 0.
template <int W>
struct TBits {
  std::array<std::uint64_t, W> w{};

  // Bit i of the result is bit i + k (k < 64): shifted towards bit 0, 0 coming in from the end.
  TBits Down(int k) const {
    TBits r;
    for (int i = 0; i < W; ++i) {
      r.w[i] = w[i] >> k;
      if (i + 1 < W) r.w[i] |= w[i + 1] << (64 - k);
    }
    return r;
  }
  // Bit i of the result is bit i - k (k < 64), 0 coming in below bit 0.
  TBits Up(int k) const {
    TBits r;
    for (int i = 0; i < W; ++i) {
      r.w[i] = w[i] << k;
      if (i > 0) r.w[i] |= w[i - 1] >> (64 - k);
    }
    return r;
  }
  TBits operator&(const TBits& o) const {
    TBits r;
    for (int i = 0; i < W; ++i) r.w[i] = w[i] & o.w[i];
    return r;
  }
  TBits operator|(const TBits& o) const {
    TBits r;
    for (int i = 0; i < W; ++i) r.w[i] = w[i] | o.w[i];
    return r;
  }
  TBits operator^(const TBits& o) const {
    TBits r;
    for (int i = 0; i < W; ++i) r.w[i] = w[i] ^ o.w[i];
    return r;
  }
  TBits operator~() const {
    TBits r;
    for (int i = 0; i < W; ++i) r.w[i] = ~w[i];
    return r;
  }
  int Count() const {
    int n = 0;
    for (int i = 0; i < W; ++i) n += CountBits(w[i]);
    return n;
  }
  bool Get(int x) const { return (w[x >> 6] >> (x & 63)) & 1; }
  void Flip(int x) { w[x >> 6] ^= std::uint64_t{1} << (x & 63); }
  void Set(int x) { w[x >> 6] |= std::uint64_t{1} << (x & 63); }
  void Reset(int x) { w[x >> 6] &= ~(std::uint64_t{1} << (x & 63)); }

  // Bits 0 to n - 1.
  static TBits First(int n) {
    TBits r;
    for (int i = 0; i < W; ++i) {
      const int bits = n - i * 64;
      r.w[i] = bits >= 64 ? ~std::uint64_t{0} : bits > 0 ? (std::uint64_t{1} << bits) - 1 : 0;
    }
    return r;
  }
};

// libzint's mask patterns, y the row and x the column.
bool MaskInverts(int mask, int y, int x) {
  switch (mask) {
    case 0:
      return ((y + x) & 1) == 0;
    case 1:
      return (y & 1) == 0;
    case 2:
      return x % 3 == 0;
    case 3:
      return (y + x) % 3 == 0;
    case 4:
      return (((y / 2) + (x / 3)) & 1) == 0;
    case 5:
      return (y * x) % 6 == 0;
    case 6:
      return ((((y * x) & 1) + ((y * x) % 3)) & 1) == 0;
    default:
      return ((((y + x) & 1) + ((y * x) % 3)) & 1) == 0;
  }
}

// The 15 format bits of 5 bits of data (error correction level and mask): BCH code, then the
// fixed mask of the standard.
constexpr int FormatBits(int data) {
  int rest = data << 10;
  for (int bit = 14; bit >= 10; --bit)
    if ((rest >> bit) & 1) rest ^= 0x537 << (bit - 10);
  return ((data << 10) | rest) ^ 0x5412;
}

// Where the format bits lie, as libzint places them: {row, column, bit}, both copies.
struct TFormatModule {
  int y;
  int x;
  int bit;
};

std::vector<TFormatModule> FormatModules(int size) {
  std::vector<TFormatModule> modules;
  for (int i = 0; i < 6; ++i) modules.push_back({i, 8, i});
  for (int i = 0; i < 8; ++i) modules.push_back({8, size - i - 1, i});
  for (int i = 0; i < 6; ++i) modules.push_back({8, 5 - i, i + 9});
  for (int i = 0; i < 7; ++i) modules.push_back({size - 7 + i, 8, i + 8});
  modules.push_back({7, 8, 6});
  modules.push_back({8, 8, 7});
  modules.push_back({8, 7, 8});
  return modules;
}

// Centres of the alignment patterns of a version, on either axis.
std::vector<int> AlignmentCentres(int version) {
  if (version < 2) return {};
  const int count = version / 7 + 2;
  const int step = version == 32 ? 26 : (version * 4 + count * 2 + 1) / (count * 2 - 2) * 2;
  std::vector<int> centres(static_cast<size_t>(count));
  centres[0] = 6;
  for (int i = count - 1, position = version * 4 + 10; i >= 1; --i, position -= step)
    centres[static_cast<size_t>(i)] = position;
  return centres;
}

// The rows or the columns of a symbol.
template <int W>
using TLines = std::array<TBits<W>, static_cast<size_t>(W) * 64>;

// What a version's symbols share: which modules each mask inverts (the data modules only),
// by rows and by columns, and where the format bits lie.
template <int W>
struct TLayout {
  int size = 0;
  std::array<TLines<W>, kMasks> maskRows{};
  std::array<TLines<W>, kMasks> maskColumns{};
  std::vector<TFormatModule> format;

  explicit TLayout(int version) : size(17 + 4 * version), format(FormatModules(size)) {
    std::vector<char> function(static_cast<size_t>(size * size), 0);
    const auto mark = [&](int y0, int x0, int rows, int columns) {
      for (int y = y0; y < y0 + rows; ++y)
        for (int x = x0; x < x0 + columns; ++x)
          if (y >= 0 && y < size && x >= 0 && x < size)
            function[static_cast<size_t>(y * size + x)] = 1;
    };
    // Finder patterns with their separators, timing patterns, format information (with the
    // dark module), version information.
    mark(0, 0, 8, 8);
    mark(0, size - 8, 8, 8);
    mark(size - 8, 0, 8, 8);
    mark(6, 0, 1, size);
    mark(0, 6, size, 1);
    mark(8, 0, 1, 9);
    mark(0, 8, 9, 1);
    mark(8, size - 8, 1, 8);
    mark(size - 8, 8, 8, 1);
    if (version >= 7) {
      mark(size - 11, 0, 3, 6);
      mark(0, size - 11, 6, 3);
    }
    const std::vector<int> centres = AlignmentCentres(version);
    for (const int cy : centres) {
      for (const int cx : centres) {
        const bool onFinder =
            (cy == 6 && cx == 6) || (cy == 6 && cx == size - 7) || (cy == size - 7 && cx == 6);
        if (!onFinder) mark(cy - 2, cx - 2, 5, 5);
      }
    }
    for (int mask = 0; mask < kMasks; ++mask) {
      auto& rows = maskRows[static_cast<size_t>(mask)];
      auto& columns = maskColumns[static_cast<size_t>(mask)];
      for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
          if (!function[static_cast<size_t>(y * size + x)] && MaskInverts(mask, y, x)) {
            rows[static_cast<size_t>(y)].Set(x);
            columns[static_cast<size_t>(x)].Set(y);
          }
        }
      }
    }
  }
};

// The layouts by version, each made once on first use by any thread.
template <int W>
const TLayout<W>& LayoutOf(int version) {
  static std::array<std::once_flag, 40> made;
  static std::array<std::unique_ptr<TLayout<W>>, 40> layouts;
  const auto index = static_cast<size_t>(version - 1);
  std::call_once(made[index], [&] { layouts[index] = std::make_unique<TLayout<W>>(version); });
  return *layouts[index];
}

// libzint's N1 (runs of 5 or more of one colour: length - 2 each) and N3 (1:1:3:1:1 with 4
// light modules before or after it, the symbol's edge counting as light: 40 once each) of one
// line of n modules.
template <int W>
int LinePenalty(const TBits<W>& line, const TBits<W>& firstNMinus1) {
  const TBits<W> same = ~(line ^ line.Down(1)) & firstNMinus1;  // module i equals module i + 1
  const TBits<W> fives = same & same.Down(1) & same.Down(2) & same.Down(3);
  const TBits<W> runStarts = fives & ~same.Up(1);
  int penalty = fives.Count() + 2 * runStarts.Count();

  const TBits<W> finderLike = line & ~line.Down(1) & line.Down(2) & line.Down(3) & line.Down(4) &
                              ~line.Down(5) & line.Down(6);
  const TBits<W> lightBefore = ~(line.Up(1) | line.Up(2) | line.Up(3) | line.Up(4));
  const TBits<W> lightAfter = ~(line.Down(7) | line.Down(8) | line.Down(9) | line.Down(10));
  penalty += 40 * (finderLike & (lightBefore | lightAfter)).Count();
  return penalty;
}

// libzint 2.11's penalty of one masked symbol.
template <int W>
int SymbolPenalty(const TLines<W>& rows, const TLines<W>& columns, int size) {
  const TBits<W> firstNMinus1 = TBits<W>::First(size - 1);
  int penalty = 0;
  int dark = 0;
  for (int i = 0; i < size; ++i) {
    const auto& row = rows[static_cast<size_t>(i)];
    penalty +=
        LinePenalty(row, firstNMinus1) + LinePenalty(columns[static_cast<size_t>(i)], firstNMinus1);
    dark += row.Count();
    if (i + 1 < size) {
      // N2: each 2 x 2 block of one colour, 3.
      const auto& next = rows[static_cast<size_t>(i + 1)];
      const TBits<W> vertical = ~(row ^ next);
      const TBits<W> blocks = vertical & vertical.Down(1) & ~(row ^ row.Down(1)) & firstNMinus1;
      penalty += 3 * blocks.Count();
    }
  }
  // N4: 10 for each whole 5 % the dark share lies away from half.
  const double percentage = (100.0 * dark) / (size * size);
  penalty += 10 * static_cast<int>(std::fabs(percentage - 50.0) / 5.0);
  return penalty;
}

// The symbol's modules unmasked: rows and columns with the data as before masking and the
// format bits light; and the error correction bits and mask its format information holds.
template <int W>
struct TUnmasked {
  TLines<W> rows{};
  TLines<W> columns{};
  int eccBits = 0;  // the format data's level bits, shifted into place
  int mask = 0;
};

int Version(const zint_symbol& symbol) {
  const int size = symbol.rows;
  if (symbol.width != size || size < kMinSize || size > kMaxSize || (size - 17) % 4 != 0) return 0;
  return (size - 17) / 4;
}

template <int W>
std::optional<TUnmasked<W>> Unmask(const zint_symbol& symbol, const TLayout<W>& layout) {
  const int size = layout.size;
  TUnmasked<W> result;
  // libzint keeps a row's modules as bits, module x in bit x % 8 of byte x / 8.
  for (int y = 0; y < size; ++y) {
    TBits<W>& row = result.rows[static_cast<size_t>(y)];
    const unsigned char* bytes = symbol.encoded_data[y];
    for (int x = 0; x < size; x += 8) row.w[x >> 6] |= std::uint64_t{bytes[x >> 3]} << (x & 63);
    row = row & TBits<W>::First(size);
    for (int i = 0; i < W; ++i) {
      for (std::uint64_t v = row.w[i]; v != 0; v &= v - 1)
        result.columns[static_cast<size_t>(i * 64 + std::countr_zero(v))].Set(y);
    }
  }
  // Both copies of the format information must hold one valid word: the first lies around the
  // top left finder, the second by the other two.
  int first = 0;
  int second = 0;
  for (const TFormatModule& m : layout.format) {
    const bool nearCorner = m.x <= 8 && m.y <= 8;
    if (result.rows[static_cast<size_t>(m.y)].Get(m.x)) (nearCorner ? first : second) |= 1 << m.bit;
  }
  if (first != second) return std::nullopt;
  int data = -1;
  for (int d = 0; d < 32; ++d)
    if (FormatBits(d) == first) data = d;
  if (data < 0) return std::nullopt;
  result.eccBits = data & 0x18;
  result.mask = data & 7;
  const auto& maskRows = layout.maskRows[static_cast<size_t>(result.mask)];
  const auto& maskColumns = layout.maskColumns[static_cast<size_t>(result.mask)];
  for (int i = 0; i < size; ++i) {
    result.rows[static_cast<size_t>(i)] =
        result.rows[static_cast<size_t>(i)] ^ maskRows[static_cast<size_t>(i)];
    result.columns[static_cast<size_t>(i)] =
        result.columns[static_cast<size_t>(i)] ^ maskColumns[static_cast<size_t>(i)];
  }
  for (const TFormatModule& m : layout.format) {
    result.rows[static_cast<size_t>(m.y)].Reset(m.x);
    result.columns[static_cast<size_t>(m.x)].Reset(m.y);
  }
  return result;
}

// The symbol masked with mask: into rows and columns.
template <int W>
void Masked(const TUnmasked<W>& unmasked, const TLayout<W>& layout, int mask, TLines<W>& rows,
            TLines<W>& columns) {
  const int size = layout.size;
  const auto& maskRows = layout.maskRows[static_cast<size_t>(mask)];
  const auto& maskColumns = layout.maskColumns[static_cast<size_t>(mask)];
  for (int i = 0; i < size; ++i) {
    rows[static_cast<size_t>(i)] =
        unmasked.rows[static_cast<size_t>(i)] ^ maskRows[static_cast<size_t>(i)];
    columns[static_cast<size_t>(i)] =
        unmasked.columns[static_cast<size_t>(i)] ^ maskColumns[static_cast<size_t>(i)];
  }
  const int format = FormatBits(unmasked.eccBits | mask);
  for (const TFormatModule& m : layout.format) {
    if ((format >> m.bit) & 1) {
      rows[static_cast<size_t>(m.y)].Set(m.x);
      columns[static_cast<size_t>(m.x)].Set(m.y);
    }
  }
}

// The penalty of each mask of the unmasked symbol.
template <int W>
std::array<int, 8> ScoreMasks(const TUnmasked<W>& unmasked, const TLayout<W>& layout) {
  std::array<int, 8> penalties{};
  TLines<W> rows;
  TLines<W> columns;
  for (int mask = 0; mask < kMasks; ++mask) {
    Masked(unmasked, layout, mask, rows, columns);
    penalties[static_cast<size_t>(mask)] = SymbolPenalty(rows, columns, layout.size);
  }
  return penalties;
}

template <int W>
std::optional<std::array<int, 8>> PenaltiesOf(const zint_symbol& symbol, int version) {
  const TLayout<W>& layout = LayoutOf<W>(version);
  const std::optional<TUnmasked<W>> unmasked = Unmask(symbol, layout);
  if (!unmasked) return std::nullopt;
  return ScoreMasks(*unmasked, layout);
}

template <int W>
std::optional<int> RemaskOf(zint_symbol& symbol, int version) {
  const TLayout<W>& layout = LayoutOf<W>(version);
  const std::optional<TUnmasked<W>> unmasked = Unmask(symbol, layout);
  if (!unmasked) return std::nullopt;
  // The first of the lowest: the lowest mask of equal penalties.
  const std::array<int, 8> penalties = ScoreMasks(*unmasked, layout);
  const int best =
      static_cast<int>(std::min_element(penalties.begin(), penalties.end()) - penalties.begin());
  if (best != unmasked->mask) {
    TLines<W> rows;
    TLines<W> columns;
    Masked(*unmasked, layout, best, rows, columns);
    const int size = layout.size;
    for (int y = 0; y < size; ++y) {
      unsigned char* bytes = symbol.encoded_data[y];
      const TBits<W>& row = rows[static_cast<size_t>(y)];
      for (int x = 0; x < size; x += 8) {
        const int count = std::min(8, size - x);
        const auto keep = static_cast<unsigned char>(0xFF << count);
        const auto value = static_cast<unsigned char>((row.w[x >> 6] >> (x & 63)) & ~keep);
        bytes[x >> 3] = static_cast<unsigned char>((bytes[x >> 3] & keep) | value);
      }
    }
  }
  return best;
}

int LibzintEncode(zint_symbol& symbol, const unsigned char* data, int length, int angle,
                  bool isVector) {
  return isVector ? ZBarcode_Encode_and_Buffer_Vector(&symbol, data, length, angle)
                  : ZBarcode_Encode_and_Buffer(&symbol, data, length, angle);
}

}  // namespace

bool TQrMaskChoice::Takes(const zint_symbol& symbol) {
  return symbol.symbology == BARCODE_QRCODE && (symbol.option_3 >> kMaskShift) == 0;
}

int TQrMaskChoice::EncodeQrCode(zint_symbol& symbol, const unsigned char* data, int length,
                                int angle, bool isVector, bool* usedFastPath) {
  if (usedFastPath) *usedFastPath = false;
  // libzint adds the modules of an encoding to those left in the symbol: a symbol holding an
  // encoding not cleared since is libzint's alone, whatever comes of it.
  const bool clean = symbol.rows == 0 && symbol.width == 0;
  if (!Takes(symbol) || !clean) return LibzintEncode(symbol, data, length, angle, isVector);
  // Encoded with mask 0 given, which skips libzint's own scoring of all eight. The mask takes
  // no part before the modules are placed: failures and warnings are those of libzint's path.
  const int option3 = symbol.option_3;
  symbol.option_3 = option3 | (1 << kMaskShift);
  const int encoded = ZBarcode_Encode(&symbol, data, length);
  symbol.option_3 = option3;
  if (encoded >= ZINT_ERROR) return encoded;
  if (!Remask(symbol)) {
    ZBarcode_Clear(&symbol);
    return LibzintEncode(symbol, data, length, angle, isVector);
  }
  if (usedFastPath) *usedFastPath = true;
  const int drawn =
      isVector ? ZBarcode_Buffer_Vector(&symbol, angle) : ZBarcode_Buffer(&symbol, angle);
  return drawn ? drawn : encoded;
}

std::optional<std::array<int, 8>> TQrMaskChoice::Penalties(const zint_symbol& symbol) {
  const int version = Version(symbol);
  if (version == 0) return std::nullopt;
  if (symbol.rows <= 64) return PenaltiesOf<1>(symbol, version);
  if (symbol.rows <= 128) return PenaltiesOf<2>(symbol, version);
  return PenaltiesOf<3>(symbol, version);
}

std::optional<int> TQrMaskChoice::Remask(zint_symbol& symbol) {
  const int version = Version(symbol);
  if (version == 0) return std::nullopt;
  if (symbol.rows <= 64) return RemaskOf<1>(symbol, version);
  if (symbol.rows <= 128) return RemaskOf<2>(symbol, version);
  return RemaskOf<3>(symbol, version);
}

}  // namespace kp
