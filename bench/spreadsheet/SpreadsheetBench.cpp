// Reading a sheet of 1,000,000 cells (100,000 rows of 10) from .xlsx and .ods: time, and the
// peak memory the read adds (bounded in virtual mode, where no cell is kept).
#include "platform/spreadsheet/Workbook.h"
#include "platform/spreadsheet/ZipWriter.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 100000;
// Cells are lettered by adding the column to 'A', so at most 26 columns give valid references.
// With kRows this makes the 1,000,000 cells.
constexpr int kCols = 10;

// Even columns hold numbers and odd ones an index into the shared strings, so the reader must
// handle both kinds. In row 1, A1 is 0.5 and B1 is index (1 + 1) % 1000 = 2, shown as "Text 2".
QByteArray XlsxSheet() {
  QByteArray xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet "
      "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
  for (int r = 1; r <= kRows; ++r) {
    xml += "<row r=\"" + QByteArray::number(r) + "\">";
    for (int c = 0; c < kCols; ++c) {
      const QByteArray ref = QByteArray(1, static_cast<char>('A' + c)) + QByteArray::number(r);
      if (c % 2 == 0) {
        // QByteArray::number keeps six significant digits by default. The largest half here,
        // 50007.5 in row 99999, just fits; many more rows would round the values.
        xml += "<c r=\"" + ref + "\"><v>" + QByteArray::number(r * 0.5 + c) + "</v></c>";
      } else {
        xml += "<c r=\"" + ref + "\" t=\"s\"><v>" + QByteArray::number((r + c) % 1000) + "</v></c>";
      }
    }
    xml += "</row>";
  }
  return xml + "</sheetData></worksheet>";
}

// A string's position is its index, so the count here must match the modulo 1000 in XlsxSheet, or
// cells would point past the table.
QByteArray SharedStrings() {
  QByteArray xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst "
      "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
  for (int i = 0; i < 1000; ++i) xml += "<si><t>Text " + QByteArray::number(i) + "</t></si>";
  return xml + "</sst>";
}

QString WriteXlsx(const QString& path) {
  kp::TZipWriter zip;
  zip.Add("[Content_Types].xml",
          "<?xml version=\"1.0\"?><Types "
          "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>");
  zip.Add("_rels/.rels",
          "<?xml version=\"1.0\"?><Relationships "
          "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
          "Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
          "relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
  zip.Add("xl/workbook.xml",
          "<?xml version=\"1.0\"?><workbook "
          "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
          "<sheets><sheet name=\"Big\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
  // The ids tie the parts together: rId1 is the one the sheet element in workbook.xml names, and
  // rId2 leads to the shared strings.
  zip.Add("xl/_rels/workbook.xml.rels",
          "<?xml version=\"1.0\"?><Relationships "
          "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
          "2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
          "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
          "2006/relationships/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>");
  zip.Add("xl/sharedStrings.xml", SharedStrings());
  zip.Add("xl/worksheets/sheet1.xml", XlsxSheet());
  zip.WriteTo(path);
  return path;
}

// Holds the same values as the .xlsx sheet, but each text is written out in its own cell, since
// there is no shared table.
QString WriteOds(const QString& path) {
  QByteArray xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
      "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
      "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body>"
      "<office:spreadsheet><table:table table:name=\"Big\">";
  for (int r = 1; r <= kRows; ++r) {
    xml += "<table:table-row>";
    for (int c = 0; c < kCols; ++c) {
      if (c % 2 == 0) {
        const QByteArray v = QByteArray::number(r * 0.5 + c);
        xml += "<table:table-cell office:value-type=\"float\" office:value=\"" + v + "\"><text:p>" +
               v + "</text:p></table:table-cell>";
      } else {
        xml += "<table:table-cell office:value-type=\"string\"><text:p>Text " +
               QByteArray::number((r + c) % 1000) + "</text:p></table:table-cell>";
      }
    }
    xml += "</table:table-row>";
  }
  xml += "</table:table></office:spreadsheet></office:body></office:document-content>";
  kp::TZipWriter zip;
  // OpenDocument expects the mimetype entry first in the package, so keep this ahead of
  // content.xml.
  zip.Add("mimetype", "application/vnd.oasis.opendocument.spreadsheet", true);
  zip.Add("content.xml", xml);
  zip.WriteTo(path);
  return path;
}

// Both files are built on the first call, whichever is asked for, and kept until the process ends.
// The library may run a benchmark function several times, and the statics spare it the rebuilding.
const QString& Files(bool ods) {
  static QTemporaryDir dir;
  static const QString xlsx = WriteXlsx(dir.filePath("big.xlsx"));
  static const QString odsPath = WriteOds(dir.filePath("big.ods"));
  return ods ? odsPath : xlsx;
}

// The key includes its colon: "VmHWM:" on a line "VmHWM: 2048 kB" leaves "2048 kB", of which the
// first word gives 2048. An unreadable file or a missing key gives 0.
qint64 StatusKiB(const char* key) {
  QFile status("/proc/self/status");
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(key))
      return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLongLong();
  return 0;
}

// Resets the peak to the present size (Linux), so the peak afterwards is the read's own.
qint64 ResetPeak() {
  QFile refs("/proc/self/clear_refs");
  if (refs.open(QIODevice::WriteOnly)) refs.write("5");
  // The present size is the baseline that Report subtracts from the later peak.
  return StatusKiB("VmRSS:");
}

// Call it after the timed loop, when the peak covers the reads. A baseline of 51200 KiB and a peak
// of 61440 KiB report 10 MiB.
void Report(benchmark::State& state, qint64 cells, qint64 before) {
  state.counters["cells"] = static_cast<double>(cells);
  state.counters["peak_added_MiB"] = static_cast<double>(StatusKiB("VmHWM:") - before) / 1024.0;
}

void BM_ReadVirtual(benchmark::State& state) {
  // Fetched before ResetPeak and the loop, so that building the files is neither timed nor counted
  // in the peak.
  const QString& path = Files(state.range(0) == 1);
  qint64 cells = 0;
  kp::TVirtualModeHandler handler;
  handler.startReading = [](const QStringList&) { return 0; };
  handler.cellRead = [&](const kp::TWorkbook&, const kp::TVirtualCell&) { return ++cells > 0; };
  const qint64 before = ResetPeak();
  for (auto _ : state) {
    // Starts again for each pass, so the counter reports the cells of one read and not their sum.
    cells = 0;
    if (!kp::TWorkbook::ReadVirtual(path, {}, handler).IsOk()) state.SkipWithError("read failed");
  }
  Report(state, cells, before);
}
// Argument 0 reads the .xlsx file and 1 the .ods file.
BENCHMARK(BM_ReadVirtual)->Arg(0)->Arg(1)->ArgName("ods")->Unit(benchmark::kMillisecond);

void BM_ReadWorkbook(benchmark::State& state) {
  const QString& path = Files(state.range(0) == 1);
  qint64 cells = 0;
  const qint64 before = ResetPeak();
  for (auto _ : state) {
    // Made inside the loop, so each book is freed before the next is opened and the peak reflects
    // one workbook; freeing it is part of the measured time.
    kp::TWorkbook book;
    if (!book.Open(path).IsOk()) state.SkipWithError("read failed");
    cells = book.Sheet(0).CellCount();
  }
  Report(state, cells, before);
}
BENCHMARK(BM_ReadWorkbook)->Arg(0)->Arg(1)->ArgName("ods")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
