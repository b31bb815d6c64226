// Workbook packages (.xlsx, .ods) built from the input's parts, so that the fuzzer mutates the
// XML (workbook, relationships, styles, shared strings, sheets, drawings, content, settings)
// rather than the zip around it. The input is a list of entries, each a name and its content,
// every one ended by a zero byte; the package is detected from the names as it is from a file.
// The workbook is read whole and in virtual mode, and its cells are shown.
#include "FuzzSupport.h"

#include "platform/spreadsheet/Workbook.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <vector>

namespace {

std::uint32_t Crc32(const QByteArray& bytes) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char byte : bytes)
    crc = table[(crc ^ static_cast<std::uint8_t>(byte)) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

void Put16(QByteArray& out, std::uint32_t value) {
  const quint16 little = qToLittleEndian(static_cast<quint16>(value));
  out.append(reinterpret_cast<const char*>(&little), 2);
}
void Put32(QByteArray& out, std::uint32_t value) {
  const quint32 little = qToLittleEndian(static_cast<quint32>(value));
  out.append(reinterpret_cast<const char*>(&little), 4);
}

struct TEntry {
  QByteArray name;
  QByteArray data;
};

// A zip archive of stored (uncompressed) entries.
QByteArray StoredZip(const std::vector<TEntry>& entries) {
  QByteArray out;
  QByteArray directory;
  for (const TEntry& entry : entries) {
    const std::uint32_t crc = Crc32(entry.data);
    const auto offset = static_cast<std::uint32_t>(out.size());
    const auto size = static_cast<std::uint32_t>(entry.data.size());
    const auto nameSize = static_cast<std::uint32_t>(entry.name.size());
    Put32(out, 0x04034b50);
    Put16(out, 20);  // version needed
    Put16(out, 0);   // flags
    Put16(out, 0);   // stored
    Put32(out, 0);   // time, date
    Put32(out, crc);
    Put32(out, size);
    Put32(out, size);
    Put16(out, nameSize);
    Put16(out, 0);
    out += entry.name;
    out += entry.data;

    Put32(directory, 0x02014b50);
    Put16(directory, 20);
    Put16(directory, 20);
    Put16(directory, 0);
    Put16(directory, 0);
    Put32(directory, 0);
    Put32(directory, crc);
    Put32(directory, size);
    Put32(directory, size);
    Put16(directory, nameSize);
    Put32(directory, 0);  // extra and comment lengths
    Put32(directory, 0);  // disk, internal attributes
    Put32(directory, 0);  // external attributes
    Put32(directory, offset);
    directory += entry.name;
  }
  const auto directoryOffset = static_cast<std::uint32_t>(out.size());
  out += directory;
  Put32(out, 0x06054b50);
  Put32(out, 0);
  Put16(out, static_cast<std::uint32_t>(entries.size()));
  Put16(out, static_cast<std::uint32_t>(entries.size()));
  Put32(out, static_cast<std::uint32_t>(directory.size()));
  Put32(out, directoryOffset);
  Put16(out, 0);
  return out;
}

// Name, content, name, content ... split at zero bytes; empty and repeated names are dropped.
std::vector<TEntry> Entries(const QByteArray& input) {
  const QList<QByteArray> parts = input.split('\0');
  std::vector<TEntry> entries;
  for (qsizetype i = 0; i + 1 < parts.size() && entries.size() < 64; i += 2) {
    const QByteArray& name = parts[i];
    if (name.isEmpty() || name.size() > 200) continue;
    if (std::any_of(entries.begin(), entries.end(), [&](const TEntry& e) {
          return e.name.compare(name, Qt::CaseInsensitive) == 0;
        }))
      continue;
    entries.push_back({name, parts[i + 1]});
  }
  return entries;
}

void ShowCells(const kp::TWorkbook& book) {
  for (int sheet = 0; sheet < book.SheetCount(); ++sheet) {
    const int rows = std::min(book.Sheet(sheet).RowCount(), 64);
    for (int row = 0; row < rows; ++row) {
      for (int col = 0; col < 16; ++col) {
        book.DisplayText(sheet, row, col);
        book.HorizontalAlignment(sheet, row, col);
        book.HtmlFull(sheet, row, col);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kp::fuzz::InitFuzzing(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<TEntry> entries = Entries(kp::fuzz::Bytes(data, size));
  if (entries.empty()) return 0;
  const QByteArray package = StoredZip(entries);
  {
    kp::TWorkbook book;
    if (book.OpenData(package).IsOk()) ShowCells(book);
  }
  kp::TVirtualModeHandler handler;
  handler.startReading = [](const QStringList& names) { return names.isEmpty() ? -1 : 0; };
  handler.cellRead = [](const kp::TWorkbook& book, const kp::TVirtualCell& cell) {
    book.FormatValue(cell.value, cell.styleIndex);
    return true;
  };
  kp::TWorkbook::ReadVirtualData(package, {}, handler);
  return 0;
}
