/*
 * Reads a whole workbook file into memory and pulls the workbook stream out of its compound file
 * by following sector chains. The stream's records are then walked in two stages: the global part
 * from offset 0 gives the date mode, format codes, XFs and worksheet offsets, and each offset then
 * starts a walk that maps that sheet's cells to XF numbers. The integer readers give 0 past the
 * end of the data, so truncated input mostly shortens the result.
 */
#include "XlsCellFormats.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace kp::xls_helper {

namespace {

constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint64_t kMaxFileBytes = 1ull << 30;

// Little-endian: the bytes 09 08 read as 0x0809.
uint16_t U16(const std::string& d, size_t at) {
  return at + 2 <= d.size() ? static_cast<uint16_t>(static_cast<uint8_t>(d[at]) |
                                                    static_cast<uint8_t>(d[at + 1]) << 8)
                            : 0;
}
uint32_t U32(const std::string& d, size_t at) {
  return at + 4 <= d.size() ? static_cast<uint32_t>(U16(d, at)) | uint32_t(U16(d, at + 2)) << 16
                            : 0;
}

// Three bytes suffice because callers pass at most 16-bit units; 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The compound file's stream of that name; empty when the file does not hold it in regular
// sectors (a workbook stream below 4096 bytes lives in the mini stream: then no formats).
std::string ReadStream(const std::string& file, const char* const names[], int nameCount) {
  if (file.size() < 512 || file.compare(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") != 0) return {};
  const uint16_t shift = U16(file, 30);
  if (shift != 9 && shift != 12) return {};
  const size_t sector = size_t(1) << shift;
  // Rounded up so that a cut-off last sector still counts: 1000 bytes with 512-byte sectors give
  // (488 + 511) / 512 = 1.
  const size_t sectorCount = (file.size() - 512 + sector - 1) / sector;
  const auto sectorAt = [&](uint32_t id) { return 512 + size_t(id) * sector; };
  // The FAT: the header's 109 sector ids, then the DIFAT chain.
  std::vector<uint32_t> fatSectors;
  // The ids fill the header to its end: 76 + 4 * 109 = 512.
  for (int i = 0; i < 109; ++i) fatSectors.push_back(U32(file, 76 + 4 * i));
  uint32_t difat = U32(file, 68);
  // The end marker is larger than any sector id and stops the loop; the guard stops a chain that
  // loops back on itself.
  for (size_t guard = 0; difat < sectorCount && guard < sectorCount; ++guard) {
    // The last four bytes of the sector link to the next one, so a 512-byte sector holds 127 ids.
    for (size_t i = 0; i + 1 < sector / 4; ++i)
      fatSectors.push_back(U32(file, sectorAt(difat) + 4 * i));
    difat = U32(file, sectorAt(difat) + sector - 4);
  }
  std::vector<uint32_t> fat;
  for (const uint32_t id : fatSectors) {
    if (id >= sectorCount) continue;
    for (size_t i = 0; i < sector / 4; ++i) fat.push_back(U32(file, sectorAt(id) + 4 * i));
  }
  // Copies whole sectors, then cuts the excess: 5000 bytes take ten 512-byte sectors, 5120 bytes
  // cut to 5000. Keeping start below sectorCount also keeps append's position inside the file,
  // where it would otherwise throw.
  const auto chain = [&](uint32_t start, uint64_t size) {
    std::string out;
    for (size_t guard = 0;
         start < sectorCount && start < fat.size() && guard < sectorCount && out.size() < size;
         ++guard) {
      out.append(file, sectorAt(start), sector);
      start = fat[start];
    }
    if (out.size() > size) out.resize(size);
    return out;
  };
  const std::string directory = chain(U32(file, 48), kMaxFileBytes);
  for (size_t at = 0; at + 128 <= directory.size(); at += 128) {
    const uint16_t nameBytes = U16(directory, at + 64);
    // Type 2 is a stream. The name length counts bytes with the closing null, so "Workbook" has
    // 18.
    if (directory[at + 66] != 2 || nameBytes < 2 || nameBytes > 64) continue;
    std::string name;
    // Keeps the low byte of each UTF-16 unit and leaves out the null.
    for (size_t i = 0; i + 2 < nameBytes; i += 2) name += static_cast<char>(directory[at + i]);
    for (int n = 0; n < nameCount; ++n) {
      if (name != names[n]) continue;
      const uint32_t size = U32(directory, at + 120);
      if (size < 4096) return {};
      return chain(U32(directory, at + 116), size);
    }
  }
  return {};
}

// The records from the offset to the next EOF; the callback gets type and data.
template <typename F>
void Records(const std::string& stream, size_t at, F&& record) {
  while (at + 4 <= stream.size()) {
    const uint16_t type = U16(stream, at);
    const uint16_t size = U16(stream, at + 2);
    // A record that runs past the stream ends the walk; those before it have already been
    // delivered.
    if (at + 4 + size > stream.size()) return;
    if (type == 0x000A) return;  // EOF
    record(type, stream.substr(at + 4, size));
    at += 4 + size;
  }
}

}  // namespace

// Results are added to formats without clearing it, so pass a fresh one. It is untouched when the
// result is false.
bool ReadCellFormats(const std::string& path, TCellFormats& formats) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string file;
  file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (file.size() > kMaxFileBytes) return false;
  const char* const names[] = {"Workbook", "Book"};
  const std::string stream = ReadStream(file, names, 2);
  // The stream must open with a BOF record (0x0809) of version 0x0600, which is BIFF8.
  if (stream.size() < 8 || U16(stream, 0) != 0x0809 || U16(stream, 4) != 0x0600) return false;

  std::vector<uint32_t> sheetOffsets;
  Records(stream, 0, [&](uint16_t type, const std::string& d) {
    if (type == 0x0022 && d.size() >= 2) {
      formats.date1904 = U16(d, 0) == 1;
    } else if (type == 0x041E && d.size() >= 5) {  // FORMAT
      const size_t count = U16(d, 2);
      // Bit 0 of the flags selects two-byte characters; otherwise each byte is one character.
      const bool wide = d[4] & 1;
      std::string code;
      for (size_t i = 0; i < count; ++i) {
        const size_t at = 5 + (wide ? 2 * i : i);
        if (at + (wide ? 2 : 1) > d.size()) break;
        AppendUtf8(code, wide ? U16(d, at) : static_cast<uint8_t>(d[at]));
      }
      formats.formatCodes[U16(d, 0)] = code;
    } else if (type == 0x00E0 && d.size() >= 4) {  // XF
      // The position in this list is the XF number that cell records refer to.
      formats.xfFormats.push_back(U16(d, 2));
    } else if (type == 0x0085 && d.size() >= 6) {  // BOUNDSHEET: worksheets only
      if (static_cast<uint8_t>(d[5]) == 0) sheetOffsets.push_back(U32(d, 0));
    }
  });
  for (const uint32_t offset : sheetOffsets) {
    // Added before the offset check, so a sheet with a bad offset keeps its place and later sheets
    // keep their index.
    auto& cells = formats.cellXfs.emplace_back();
    if (offset >= stream.size()) continue;
    // Starts after the sheet's own BOF record: 4 header bytes plus its data size.
    Records(stream, offset + 4 + U16(stream, offset + 2), [&](uint16_t type, const std::string& d) {
      switch (type) {
        case 0x0203:  // NUMBER
        case 0x027E:  // RK
        case 0x00FD:  // LABELSST
        case 0x0204:  // LABEL
        case 0x0205:  // BOOLERR
        case 0x0006:  // FORMULA
          if (d.size() >= 6) cells[{U16(d, 0), U16(d, 2)}] = U16(d, 4);
          break;
        case 0x00BD:  // MULRK: row, first column, (XF, RK) pairs, last column
          // The extra 2 keeps the closing last-column field from being read as a pair: 18 bytes
          // hold two cells, at 4 and 10.
          for (size_t at = 4, col = U16(d, 2); at + 6 + 2 <= d.size(); at += 6, ++col)
            cells[{U16(d, 0), static_cast<unsigned>(col)}] = U16(d, at);
          break;
        default:
          break;
      }
    });
  }
  return true;
}

}  // namespace kp::xls_helper
