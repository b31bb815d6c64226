/*
 * Collects sheets of text, numbers and PNG pictures in memory and turns them into an .xls file: a
 * BIFF8 record stream inside a compound file. The setters check and store values under the sheet
 * index that AddSheet returned; no file bytes are made until Build. Build first numbers the
 * formats, strings and pictures of every sheet, because the workbook-wide records stand ahead of
 * the sheets that refer to them by index. It then appends the sheets, fills their offsets back
 * into the globals and has CompoundFileWithStream wrap the stream, which Save writes to disk.
 */
#include "print/outputs/Biff8Writer.h"

#include "foundation/SafeFile.h"
#include "platform/spreadsheet/XlsxWriter.h"

#include <QCryptographicHash>
#include <QImage>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

namespace kp {

namespace {

// Little-endian record bytes.
class TBytes {
 public:
  void U8(quint32 v) { data.append(static_cast<char>(v & 0xFF)); }
  // Bits above the sixteenth are dropped without notice, so callers keep counts and indexes in
  // range.
  void U16(quint32 v) {
    U8(v);
    U8(v >> 8);
  }
  void U32(quint32 v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  void F64(double v) {
    // The bit pattern goes through an integer, so the byte order comes from the shifts in U8 to
    // U32 and not from the machine.
    quint64 bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    U32(static_cast<quint32>(bits));
    U32(static_cast<quint32>(bits >> 32));
  }
  void Utf16(const QString& s) {
    for (const QChar c : s) U16(c.unicode());
  }
  // XLUnicodeString: 16-bit count, flags (always UTF-16), characters.
  void LongString(const QString& s) {
    U16(static_cast<quint32>(s.size()));
    U8(1);
    Utf16(s);
  }
  // ShortXLUnicodeString: 8-bit count.
  void ShortString(const QString& s) {
    // The count is one byte, so the text may have at most 255 characters. The callers pass a font
    // name and sheet names, which Excel limits to 31.
    U8(static_cast<quint32>(s.size()));
    U8(1);
    Utf16(s);
  }
  void Bytes(const QByteArray& b) { data.append(b); }
  QByteArray data;
};

// The BIFF8 limit for the data of one record; the four bytes of type and length in front of it are
// not counted.
constexpr int kMaxRecordData = 8224;

enum : quint16 {
  rtEOF = 0x000A,
  rtHorizontalPageBreaks = 0x001B,
  rtDateMode = 0x0022,
  rtLeftMargin = 0x0026,
  rtRightMargin = 0x0027,
  rtTopMargin = 0x0028,
  rtBottomMargin = 0x0029,
  rtFont = 0x0031,
  rtWindow1 = 0x003D,
  rtContinue = 0x003C,
  rtCodePage = 0x0042,
  rtObj = 0x005D,
  rtColInfo = 0x007D,
  rtBoundSheet = 0x0085,
  rtSetup = 0x00A1,
  rtXF = 0x00E0,
  rtMsoDrawingGroup = 0x00EB,
  rtMsoDrawing = 0x00EC,
  rtSST = 0x00FC,
  rtLabelSst = 0x00FD,
  rtDimensions = 0x0200,
  rtNumber = 0x0203,
  rtDefaultRowHeight = 0x0225,
  rtWindow2 = 0x023E,
  rtStyle = 0x0293,
  rtFormat = 0x041E,
  rtBOF = 0x0809,
};

// A record; data beyond the record size goes on in CONTINUE records.
void Record(QByteArray& out, quint16 type, const QByteArray& data) {
  // The loop body runs at least once, so empty data still gives a record, as EOF needs. 10000
  // bytes become a record of 8224 and a CONTINUE of 1776; exactly 8224 bytes get no CONTINUE.
  qsizetype at = 0;
  quint16 recordType = type;
  do {
    const qsizetype n = std::min<qsizetype>(kMaxRecordData, data.size() - at);
    TBytes head;
    head.U16(recordType);
    head.U16(static_cast<quint32>(n));
    out.append(head.data);
    out.append(data.constData() + at, n);
    at += n;
    recordType = rtContinue;
  } while (at < data.size());
}

// The start of a substream. Build passes 0x0005 for the workbook globals and 0x0010 for a
// worksheet.
QByteArray BofData(quint16 kind) {
  TBytes b;
  b.U16(0x0600);  // BIFF8
  b.U16(kind);
  b.U16(0x0DBB);  // build and year of the writing application, as Excel 97 wrote them
  b.U16(0x07CC);
  b.U32(0);
  b.U32(0x06);  // lowest BIFF version that can read all records
  return b.data;
}

// Excel's built-in number formats that a format code maps to; others get numbers from 164.
int BuiltInFormat(const QString& code) {
  static const std::pair<const char*, int> builtIns[] = {
      {"General", 0}, {"0", 1},      {"0.00", 2},      {"#,##0", 3}, {"#,##0.00", 4},
      {"0%", 9},      {"0.00%", 10}, {"0.00E+00", 11}, {"@", 49}};
  // A number cell without a format code counts as General.
  if (code.isEmpty()) return 0;
  for (const auto& [text, index] : builtIns)
    if (code == QLatin1String(text)) return index;
  // Tells xfFor that the code needs a FORMAT record and a number of its own.
  return -1;
}

// SST: strings in UTF-16; a string's characters split over a CONTINUE record repeat the flags
// byte at the start of that record, and a string's head is never split.
void WriteSst(QByteArray& out, const std::vector<QString>& strings, quint32 total) {
  // Does its own splitting because Record cuts at any byte, which could fall inside a string's
  // head or a character and would leave out the repeated flags byte. The two leading numbers are
  // the uses in cells and the distinct strings; without strings an eight-byte SST with two zeros
  // is written.
  TBytes first;
  first.U32(total);
  first.U32(static_cast<quint32>(strings.size()));
  QByteArray current = first.data;
  quint16 type = rtSST;
  // Writes what has gathered as one record; whatever follows the first one is a CONTINUE.
  const auto flush = [&] {
    TBytes head;
    head.U16(type);
    head.U16(static_cast<quint32>(current.size()));
    out.append(head.data);
    out.append(current);
    current.clear();
    type = rtContinue;
  };
  for (const QString& s : strings) {
    // Three bytes of head and two for a first character must still fit, so that a head is never
    // the last thing in a record that its characters do not share.
    if (current.size() + 3 + 2 > kMaxRecordData) flush();
    TBytes head;
    head.U16(static_cast<quint32>(s.size()));
    head.U8(1);
    current.append(head.data);
    qsizetype at = 0;
    while (at < s.size()) {
      // Counted in whole characters of two bytes, so an odd byte left at the end of a record stays
      // unused and no character is cut in half.
      qsizetype room = (kMaxRecordData - current.size()) / 2;
      // Reached only while characters are left. A string that ends exactly at the record's end
      // therefore causes no stray flags byte; the next string's check starts the new record.
      if (room <= 0) {
        flush();
        current.append('\x01');
        // One byte has gone to the flags, which leaves room for 8223 / 2 = 4111 characters.
        room = (kMaxRecordData - 1) / 2;
      }
      const qsizetype n = std::min(room, s.size() - at);
      TBytes chars;
      chars.Utf16(s.mid(at, n));
      current.append(chars.data);
      at += n;
    }
  }
  flush();
}

// OfficeArt record header: version and instance, type, length of what follows.
QByteArray ArtHeader(quint16 version, quint16 instance, quint16 type, quint32 length) {
  TBytes b;
  // The version takes the low four bits and the instance the twelve above: version 2 with instance
  // 75 gives 0x04B2. Containers have version 0xF.
  b.U16(static_cast<quint32>((version & 0xF) | (instance << 4)));
  b.U16(type);
  b.U32(length);
  return b.data;
}

// Excel's rules for sheet names, and no two alike in letter case.
QString ValidSheetName(const QString& name, const std::vector<QString>& taken) {
  const QString valid = TXlsxWriter::ValidSheetName(name);
  // The base is shortened to make room for the suffix, so the name stays within 31 characters: 29
  // of them before "_2", 28 before "_10". Each try starts from the valid name again, so suffixes
  // do not pile up.
  QString unique = valid;
  for (int n = 2;
       std::any_of(taken.begin(), taken.end(),
                   [&](const QString& t) { return !t.compare(unique, Qt::CaseInsensitive); });
       ++n)
    unique = valid.left(31 - 1 - QString::number(n).size()) + u'_' + QString::number(n);
  return unique;
}

}  // namespace

// Lays the file out as a 512-byte header, then the FAT sectors, DIFAT sectors, one directory
// sector and the data. Sector numbers start after the header, so sector 0 lies at file offset 512.
// The padding counts as part of the stream's recorded size.
QByteArray CompoundFileWithStream(const QString& streamName, const QByteArray& stream) {
  constexpr quint32 kSector = 512;
  constexpr quint32 kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFatSect = 0xFFFFFFFD,
                    kDifatSect = 0xFFFFFFFC;
  // Streams below 4096 bytes would belong in the mini stream: the stream is padded up to it.
  QByteArray content = stream;
  if (content.size() < 4096) content.append(QByteArray(4096 - content.size(), '\0'));
  const quint32 dataSectors = static_cast<quint32>((content.size() + kSector - 1) / kSector);
  // The FAT also has to list its own sectors and the DIFAT's, so its size depends on itself and
  // the loop repeats until the numbers hold. With 127 data sectors the first round has a total of
  // 129 and needs two FAT sectors; the second has 130, still two, and stops.
  quint32 fatSectors = 1, difatSectors = 0;
  while (true) {
    const quint32 total = fatSectors + difatSectors + 1 + dataSectors;
    // A FAT sector holds 128 entries of four bytes.
    const quint32 needFat = (total + 127) / 128;
    // The header has places for 109 FAT sector numbers. Each DIFAT sector adds 127, its last entry
    // being the link to the next one.
    const quint32 needDifat = needFat > 109 ? (needFat - 109 + 126) / 127 : 0;
    if (needFat == fatSectors && needDifat == difatSectors) break;
    fatSectors = needFat;
    difatSectors = needDifat;
  }
  const quint32 dirSector = fatSectors + difatSectors;
  const quint32 firstData = dirSector + 1;
  const quint32 total = firstData + dataSectors;

  // One entry per sector, holding the number of the sector that follows it in its chain. Entries
  // past the last sector stay marked free.
  std::vector<quint32> fat(static_cast<size_t>(fatSectors) * 128, kFree);
  for (quint32 i = 0; i < fatSectors; ++i) fat[i] = kFatSect;
  for (quint32 i = 0; i < difatSectors; ++i) fat[fatSectors + i] = kDifatSect;
  // The directory is a chain of one sector, enough for its four entries of 128 bytes.
  fat[dirSector] = kEnd;
  // The data sectors lie in sequence, so each points to its neighbour and the last ends the chain.
  for (quint32 i = firstData; i < total; ++i) fat[i] = i + 1 < total ? i + 1 : kEnd;

  TBytes header;
  header.Bytes(QByteArray::fromHex("D0CF11E0A1B11AE1"));
  header.Bytes(QByteArray(16, '\0'));
  header.U16(0x003E);
  header.U16(0x0003);
  // The byte order mark for little-endian.
  header.U16(0xFFFE);
  header.U16(9);  // 512-byte sectors
  header.U16(6);  // 64-byte mini sectors
  header.Bytes(QByteArray(6, '\0'));
  header.U32(0);  // directory sectors: not counted in version 3
  header.U32(fatSectors);
  header.U32(dirSector);
  header.U32(0);
  // Streams shorter than this size belong in the mini stream, which is why the content was padded
  // to at least 4096 bytes.
  header.U32(4096);
  header.U32(kEnd);  // no mini FAT
  header.U32(0);
  header.U32(difatSectors ? fatSectors : kEnd);
  header.U32(difatSectors);
  // Together with these 109 numbers the header comes to exactly 512 bytes, which the sector
  // positions rely on.
  for (quint32 i = 0; i < 109; ++i) header.U32(i < fatSectors ? i : kFree);

  TBytes body;
  for (const quint32 entry : fat) body.U32(entry);
  for (quint32 d = 0; d < difatSectors; ++d) {
    for (quint32 i = 0; i < 127; ++i) {
      const quint32 fatIndex = 109 + d * 127 + i;
      body.U32(fatIndex < fatSectors ? fatIndex : kFree);
    }
    body.U32(d + 1 < difatSectors ? fatSectors + d + 1 : kEnd);
  }
  // One directory entry of 128 bytes. The name is cut to 31 characters so that a closing zero fits
  // in its 64 bytes.
  const auto entry = [&](const QString& name, quint8 type, quint32 child, quint32 start,
                         quint32 size) {
    TBytes e;
    const QString n = name.left(31);
    e.Utf16(n);
    e.Bytes(QByteArray(64 - 2 * n.size(), '\0'));
    // The length is in bytes and includes the closing zero: 18 for "Workbook". An unused entry has
    // 0.
    e.U16(name.isEmpty() ? 0 : static_cast<quint32>(2 * (n.size() + 1)));
    e.U8(type);
    e.U8(1);  // black
    // No left or right sibling: the stream is the root's single child, so the tree needs no links.
    e.U32(kFree);
    e.U32(kFree);
    e.U32(child);
    e.Bytes(QByteArray(16 + 4 + 16, '\0'));
    e.U32(start);
    e.U32(size);
    e.U32(0);
    return e.data;
  };
  // The child number 1 is the position of the stream's entry, which must therefore come directly
  // after the root. The root has no start sector because there is no mini stream.
  body.Bytes(entry(QStringLiteral("Root Entry"), 5, 1, kEnd, 0));
  body.Bytes(entry(streamName, 2, kFree, firstData, static_cast<quint32>(content.size())));
  // Two unused entries fill the directory sector to 512 bytes; without them the data would not
  // begin at firstData.
  body.Bytes(entry(QString(), 0, kFree, 0, 0));
  body.Bytes(entry(QString(), 0, kFree, 0, 0));
  body.Bytes(content);
  // Zeros fill up the last data sector: content of 5000 bytes takes ten sectors, so 120 are added.
  body.Bytes(QByteArray(static_cast<qsizetype>(total) * kSector - body.data.size(), '\0'));
  return header.data + body.data;
}

// None for an index out of range, which the setters turn into false or no effect. The pointer goes
// into sheets_, so it must not be kept across AddSheet, which can move the sheets.
TBiff8Writer::TSheet* TBiff8Writer::Sheet(int sheet) {
  return sheet >= 0 && sheet < SheetCount() ? &sheets_[static_cast<size_t>(sheet)] : nullptr;
}

// The name may be changed to a valid and unique one, so callers go on with the returned index, not
// with the name.
int TBiff8Writer::AddSheet(const QString& name) {
  std::vector<QString> taken;
  for (const TSheet& s : sheets_) taken.push_back(s.name);
  TSheet sheet;
  sheet.name = ValidSheetName(name, taken);
  sheets_.push_back(std::move(sheet));
  return SheetCount() - 1;
}

// Returns false and changes nothing when the sheet or the position is out of range. Text that is
// too long is cut and still counts as success; a second value for the same cell replaces the
// first, whatever its kind.
bool TBiff8Writer::SetText(int sheet, int row, int col, const QString& text) {
  TSheet* s = Sheet(sheet);
  if (!s || row < 0 || row >= kMaxRows || col < 0 || col >= kMaxColumns) return false;
  TCell cell;
  cell.isText = true;
  cell.text = text.left(kMaxTextLength);
  s->cells[{row, col}] = std::move(cell);
  return true;
}

// Infinity and NaN are refused because a NUMBER record has no form for them. The format code is
// just stored; Build gives it its number.
bool TBiff8Writer::SetNumber(int sheet, int row, int col, double value,
                             const QString& numberFormat) {
  TSheet* s = Sheet(sheet);
  if (!s || row < 0 || row >= kMaxRows || col < 0 || col >= kMaxColumns || !std::isfinite(value))
    return false;
  TCell cell;
  cell.number = value;
  cell.format = numberFormat;
  s->cells[{row, col}] = std::move(cell);
  return true;
}

// The upper limit also keeps the width within the 16 bits of COLINFO, where it is stored times
// 256: 255 gives 65280.
void TBiff8Writer::SetColumnWidth(int sheet, int col, double characters) {
  if (TSheet* s = Sheet(sheet); s && col >= 0 && col < kMaxColumns)
    s->columnWidths[col] = std::clamp(characters, 0.0, 255.0);
}

// A height of zero or less is ignored, which matters because Build divides by the row height to
// place pictures.
void TBiff8Writer::SetDefaultRowHeight(int sheet, double points) {
  if (TSheet* s = Sheet(sheet); s && points > 0) {
    s->rowHeightPt = std::min(points, 409.0);
    s->customRowHeight = true;
  }
}

void TBiff8Writer::SetLandscape(int sheet, bool landscape) {
  if (TSheet* s = Sheet(sheet)) s->landscape = landscape;
}

void TBiff8Writer::SetMargins(int sheet, double leftInch, double rightInch, double topInch,
                              double bottomInch) {
  if (TSheet* s = Sheet(sheet)) {
    // The order left, right, top, bottom is the one that marginRecords in Build expects.
    s->margins[0] = leftInch;
    s->margins[1] = rightInch;
    s->margins[2] = topInch;
    s->margins[3] = bottomInch;
  }
}

// Row 0 is refused, as nothing stands before it. Rows may come in any order and more than once;
// Build sorts them and drops repeats.
void TBiff8Writer::AddPageBreakBeforeRow(int sheet, int row) {
  if (TSheet* s = Sheet(sheet); s && row > 0 && row < kMaxRows) s->breaks.push_back(row);
}

// Returns an empty text on success, otherwise the reason. Position and size are in points from the
// sheet's top left corner; a negative position becomes 0 and a size below one point becomes 1.
QString TBiff8Writer::AddPicture(int sheet, const QByteArray& png, double leftPt, double topPt,
                                 double widthPt, double heightPt) {
  TSheet* s = Sheet(sheet);
  if (!s) return QStringLiteral("There is no sheet %1.").arg(sheet + 1);
  QImage image;
  // The picture is decoded just to check it; the PNG bytes are stored and written as given.
  if (!png.startsWith("\x89PNG") || !image.loadFromData(png, "PNG"))
    return QStringLiteral("The picture is not a PNG.");
  s->pictures.push_back({png, std::max(0.0, leftPt), std::max(0.0, topPt), std::max(1.0, widthPt),
                         std::max(1.0, heightPt)});
  return {};
}

int TBiff8Writer::PictureCount(int sheet) const {
  return sheet >= 0 && sheet < SheetCount() ? static_cast<int>(sheets_[sheet].pictures.size()) : 0;
}

// Excel's default width of 8.43 characters gives 59 + 5 = 64 pixels, or 48 points. A width of 0 is
// a hidden column and takes no space, not even the padding.
double TBiff8Writer::ColumnWidthPt(int sheet, int col) const {
  double characters = 8.43;
  if (sheet >= 0 && sheet < SheetCount()) {
    const auto found = sheets_[sheet].columnWidths.find(col);
    if (found != sheets_[sheet].columnWidths.end()) characters = found->second;
  }
  // Arial 10's digits are 7 pixels wide at 96 dpi; Excel adds 5 pixels of padding.
  return characters > 0 ? (std::trunc(characters * 7 + 0.5) + 5) * 0.75 : 0;
}

QByteArray TBiff8Writer::Build() const {
  // Works on a copy, so the writer itself stays unchanged and can be added to and built again. A
  // workbook needs at least one sheet, so an empty writer gets one here.
  std::vector<TSheet> sheets = sheets_;
  if (sheets.empty()) {
    sheets.emplace_back();
    sheets.back().name = QStringLiteral("Sheet1");
  }

  // Number formats and cell formats (XF): the 16 style XFs and XF 15 (General) come first.
  std::map<QString, int> customFormats;
  std::map<int, int> xfOfFormat{{0, 15}};
  std::vector<int> cellXfFormats;  // format index of the XFs from 16
  // Gives the XF index for a format code, adding a format and an XF when the code is new. Starting
  // with "0.00", the built-in format 2 gets XF 16; a custom code then gets format 164 and XF 17;
  // "0.00" again returns 16.
  const auto xfFor = [&](const QString& code) {
    int format = BuiltInFormat(code);
    if (format < 0) {
      auto [it, added] = customFormats.emplace(code, 164 + static_cast<int>(customFormats.size()));
      format = it->second;
    }
    auto found = xfOfFormat.find(format);
    if (found != xfOfFormat.end()) return found->second;
    cellXfFormats.push_back(format);
    return xfOfFormat[format] = 15 + static_cast<int>(cellXfFormats.size());
  };
  // Shared strings.
  std::map<QString, quint32> stringIndex;
  std::vector<QString> strings;
  quint32 stringUses = 0;
  // Per cell the XF index and the shared string index, kept for writing the sheets later. Number
  // cells leave the second at 0, unused.
  std::vector<std::map<std::pair<int, int>, std::pair<int, quint32>>> cellRefs(sheets.size());
  for (size_t i = 0; i < sheets.size(); ++i) {
    for (const auto& [at, cell] : sheets[i].cells) {
      if (cell.isText) {
        // Equal texts share one entry, numbered in the order of first appearance, while stringUses
        // counts each cell.
        auto [it, added] = stringIndex.emplace(cell.text, static_cast<quint32>(strings.size()));
        if (added) strings.push_back(cell.text);
        ++stringUses;
        cellRefs[i][at] = {15, it->second};
      } else {
        cellRefs[i][at] = {xfFor(cell.format), 0};
      }
    }
  }

  // Pictures: one blip store for the workbook, one drawing per sheet with pictures.
  QByteArray blipStore;
  int blipCount = 0;
  std::vector<int> firstBlip(sheets.size(), 0);
  for (size_t i = 0; i < sheets.size(); ++i) {
    // Blip numbers start at 1 and run on through the workbook: with two pictures on the first
    // sheet, the second sheet's start at 3.
    firstBlip[i] = blipCount + 1;
    for (const TPicture& picture : sheets[i].pictures) {
      const QByteArray uid = QCryptographicHash::hash(picture.png, QCryptographicHash::Md5);
      // The length covers the 16-byte hash, one tag byte and the PNG.
      const QByteArray blip = ArtHeader(0, 0x6E0, 0xF01E, 17 + picture.png.size()) + uid +
                              QByteArray(1, '\xFF') + picture.png;
      TBytes bse;
      bse.U8(6);  // PNG for Windows and Mac
      bse.U8(6);
      bse.Bytes(uid);
      bse.U16(0xFF);
      // Counts the blip with its own eight-byte header. Each picture gets an entry of its own with
      // one reference, even when the same PNG was added before.
      bse.U32(static_cast<quint32>(blip.size()));
      bse.U32(1);
      bse.U32(0);
      bse.U32(0);  // unused, no name, unused, unused
      blipStore += ArtHeader(2, 6, 0xF007, static_cast<quint32>(bse.data.size() + blip.size())) +
                   bse.data + blip;
      ++blipCount;
    }
  }
  // A sheet's place in this list plus one is its drawing number, both in the drawing group below
  // and in the sheet's own drawing.
  std::vector<int> drawingSheets;
  for (size_t i = 0; i < sheets.size(); ++i)
    if (!sheets[i].pictures.empty()) drawingSheets.push_back(static_cast<int>(i));

  QByteArray globals;
  Record(globals, rtBOF, BofData(0x0005));
  {
    TBytes b;
    b.U16(1200);  // UTF-16
    Record(globals, rtCodePage, b.data);
  }
  {
    TBytes b;
    b.U16(0);
    b.U16(0);
    b.U16(0x4000);
    b.U16(0x2000);
    b.U16(0x0038);
    b.U16(0);
    b.U16(0);
    b.U16(1);
    b.U16(0x0258);
    Record(globals, rtWindow1, b.data);
  }
  {
    TBytes b;
    b.U16(0);  // days counted from 1899-12-31 (the 1900 date system)
    Record(globals, rtDateMode, b.data);
  }
  for (int i = 0; i < 5; ++i) {  // font 4 does not exist for Excel: five fonts give 0 to 3 and 5
    TBytes b;
    // 200 twentieths of a point: 10 pt. ColumnWidthPt counts with the digit width of this font, so
    // the two have to change together.
    b.U16(200);
    b.U16(0);
    b.U16(0x7FFF);
    b.U16(400);
    b.U16(0);
    b.U8(0);
    b.U8(0);
    b.U8(0);
    b.U8(0);
    b.ShortString(QStringLiteral("Arial"));
    Record(globals, rtFont, b.data);
  }
  // This runs in the order of the codes, not of their numbers, which is fine since each record
  // carries its number.
  for (const auto& [code, index] : customFormats) {
    TBytes b;
    b.U16(static_cast<quint32>(index));
    b.LongString(code);
    Record(globals, rtFormat, b.data);
  }
  // An XF has no number in its record: its index is its place among the XF records, so the order
  // of these calls has to match what xfFor gave out.
  const auto xf = [&](bool style, int format) {
    TBytes b;
    b.U16(0);
    b.U16(static_cast<quint32>(format));
    b.U16(style ? 0xFFF5 : 0x0001);
    b.U8(0x20);  // bottom aligned
    b.U8(0);
    b.U8(0);
    b.U8(style ? 0 : 0xFC);
    b.U32(0);
    b.U32(0);
    b.U16(0x20C0);  // automatic pattern colours
    Record(globals, rtXF, b.data);
  };
  // These take the indexes 0 to 14, the next call makes 15 for General and text cells, and
  // cellXfFormats goes on from 16.
  for (int i = 0; i < 15; ++i) xf(true, 0);
  xf(false, 0);
  for (const int format : cellXfFormats) xf(false, format);
  {
    TBytes b;
    b.U16(0x8000);  // built-in style "Normal" on XF 0
    b.U8(0);
    b.U8(0xFF);
    Record(globals, rtStyle, b.data);
  }
  std::vector<qsizetype> boundSheetAt;
  for (const TSheet& sheet : sheets) {
    // Skips the record's four-byte head, so this is the place of the offset field itself. It has
    // to be taken before the record is appended.
    boundSheetAt.push_back(globals.size() + 4);
    TBytes b;
    b.U32(0);  // the sheet's BOF, filled in below
    b.U16(0);
    b.ShortString(sheet.name);
    Record(globals, rtBoundSheet, b.data);
  }
  if (blipCount > 0) {
    TBytes dgg;
    quint32 shapes = 0;
    // Each drawing has one group shape besides its pictures.
    for (const int i : drawingSheets) shapes += 1 + static_cast<quint32>(sheets[i].pictures.size());
    const quint32 clusters = static_cast<quint32>(drawingSheets.size());
    const int last = drawingSheets.back();
    // Shape ids come in blocks of 1024, one block per drawing, and this is one past the highest id
    // used. With two drawings and three pictures on the last, the ids there are 2048 to 2051 and
    // the value is 2052.
    dgg.U32(clusters * 1024 + static_cast<quint32>(sheets[last].pictures.size()) + 1);
    dgg.U32(clusters + 1);
    dgg.U32(shapes);
    dgg.U32(clusters);
    for (size_t n = 0; n < drawingSheets.size(); ++n) {
      dgg.U32(static_cast<quint32>(n + 1));
      dgg.U32(1 + static_cast<quint32>(sheets[drawingSheets[n]].pictures.size()) + 1);
    }
    const QByteArray fdgg =
        ArtHeader(0, 0, 0xF006, static_cast<quint32>(dgg.data.size())) + dgg.data;
    const QByteArray store = ArtHeader(0xF, static_cast<quint16>(blipCount), 0xF001,
                                       static_cast<quint32>(blipStore.size())) +
                             blipStore;
    // The picture bytes are in this record, which therefore usually runs on through CONTINUE
    // records.
    Record(
        globals, rtMsoDrawingGroup,
        ArtHeader(0xF, 0, 0xF000, static_cast<quint32>(fdgg.size() + store.size())) + fdgg + store);
  }
  WriteSst(globals, strings, stringUses);
  Record(globals, rtEOF, {});

  QByteArray book = globals;
  for (size_t i = 0; i < sheets.size(); ++i) {
    const TSheet& sheet = sheets[i];
    const quint32 bof = static_cast<quint32>(book.size());
    // The offset counts from the start of the Workbook stream. The globals are the first part of
    // book, so positions noted in them are still right here.
    qToLittleEndian<quint32>(bof, book.data() + boundSheetAt[i]);
    QByteArray s;
    Record(s, rtBOF, BofData(0x0010));
    {
      TBytes b;
      b.U16(sheet.customRowHeight ? 1 : 0);
      // In twentieths of a point.
      b.U16(static_cast<quint32>(std::lround(sheet.rowHeightPt * 20)));
      Record(s, rtDefaultRowHeight, b.data);
    }
    if (!sheet.breaks.empty()) {
      // The set puts the rows in ascending order without repeats. At most 1026 breaks are written,
      // six bytes each, so they fit in one record; later ones are left out.
      std::set<int> rows(sheet.breaks.begin(), sheet.breaks.end());
      TBytes b;
      const size_t count = std::min<size_t>(rows.size(), 1026);
      b.U16(static_cast<quint32>(count));
      size_t n = 0;
      for (const int row : rows) {
        if (n++ == count) break;
        b.U16(static_cast<quint32>(row));
        b.U16(0);
        b.U16(255);
      }
      Record(s, rtHorizontalPageBreaks, b.data);
    }
    const quint16 marginRecords[] = {rtLeftMargin, rtRightMargin, rtTopMargin, rtBottomMargin};
    for (int m = 0; m < 4; ++m) {
      TBytes b;
      b.F64(sheet.margins[m]);
      Record(s, marginRecords[m], b.data);
    }
    {
      TBytes b;
      b.U16(0);    // paper size: the printer's own
      b.U16(100);  // scale
      b.U16(1);
      b.U16(1);
      b.U16(1);
      // The set bit means portrait.
      b.U16(sheet.landscape ? 0 : 2);
      b.U16(600);
      b.U16(600);
      // The header and footer margins, in inches.
      b.F64(0.3);
      b.F64(0.3);
      b.U16(1);
      Record(s, rtSetup, b.data);
    }
    for (const auto& [col, characters] : sheet.columnWidths) {
      TBytes b;
      b.U16(static_cast<quint32>(col));
      b.U16(static_cast<quint32>(col));
      // In 1/256 of a character: a width of 10 is stored as 2560.
      b.U16(static_cast<quint32>(std::lround(characters * 256)));
      b.U16(15);
      b.U16(0x0002);  // user-set width
      b.U16(0);
      Record(s, rtColInfo, b.data);
    }
    {
      // The end row and column are one past the last used, and an empty sheet gives four zeros.
      // Cells at row 2, column 1 and row 6, column 3 give rows 2 to 7 and columns 1 to 4. The
      // cells are sorted by row first, so the rows come from the two ends but the columns need a
      // scan.
      int lastRow = -1, firstRow = 0, firstCol = 0, lastCol = -1;
      if (!sheet.cells.empty()) {
        firstRow = sheet.cells.begin()->first.first;
        lastRow = sheet.cells.rbegin()->first.first;
        firstCol = kMaxColumns;
        for (const auto& entry : sheet.cells) {
          firstCol = std::min(firstCol, entry.first.second);
          lastCol = std::max(lastCol, entry.first.second);
        }
      }
      TBytes b;
      b.U32(static_cast<quint32>(firstRow));
      b.U32(static_cast<quint32>(lastRow + 1));
      b.U16(static_cast<quint32>(firstCol));
      b.U16(static_cast<quint32>(lastCol + 1));
      b.U16(0);
      Record(s, rtDimensions, b.data);
    }
    // The map's order gives the cells row by row and by column within a row.
    for (const auto& [at, cell] : sheet.cells) {
      const auto [xfIndex, sst] = cellRefs[i][at];
      TBytes b;
      b.U16(static_cast<quint32>(at.first));
      b.U16(static_cast<quint32>(at.second));
      b.U16(static_cast<quint32>(xfIndex));
      if (cell.isText) {
        b.U32(sst);
        Record(s, rtLabelSst, b.data);
      } else {
        b.F64(cell.number);
        Record(s, rtNumber, b.data);
      }
    }
    if (!sheet.pictures.empty()) {
      const auto drawing = std::find(drawingSheets.begin(), drawingSheets.end(), int(i));
      // The same number as in the drawing group, so the shape ids fall into the block announced
      // there.
      const quint32 dgId = static_cast<quint32>(drawing - drawingSheets.begin() + 1);
      const quint32 firstSpid = dgId * 1024;
      // Every picture's shape, then the group shape that holds them.
      std::vector<QByteArray> shapes;
      const double rowPt = sheet.rowHeightPt;
      for (size_t p = 0; p < sheet.pictures.size(); ++p) {
        const TPicture& picture = sheet.pictures[p];
        // Walks the columns to the one that holds the point and gives the offset in 1/1024 of its
        // width. With default columns of 48 points, 60 points is column 1, offset 256. A point on
        // a border belongs to the next column, and hidden columns are passed over.
        const auto colAt = [&](double xPt, quint32& col, quint32& offset) {
          col = 0;
          double start = 0;
          while (col < kMaxColumns - 1 && start + ColumnWidthPt(int(i), int(col)) <= xPt) {
            start += ColumnWidthPt(int(i), int(col));
            ++col;
          }
          // ColumnWidthPt reads sheets_, not the copy; the indexes agree because the sheet added
          // for an empty writer has no pictures. A width of 0 can be met here only in the last
          // column, where the walk stops in any case.
          const double width = ColumnWidthPt(int(i), int(col));
          offset = static_cast<quint32>(
              std::clamp(std::lround((xPt - start) / (width > 0 ? width : 1) * 1024), 0l, 1023l));
        };
        // Rows share one height, so a division finds the row; the offset is in 1/256 of it. At 15
        // points a row, 37.5 points is row 2, offset 128. The tiny addition keeps a point on a
        // border from falling into the row above through rounding.
        const auto rowAt = [&](double yPt, quint32& row, quint32& offset) {
          const double exact = yPt / rowPt;
          row = static_cast<quint32>(std::min<double>(std::floor(exact + 1e-9), kMaxRows - 1));
          offset = static_cast<quint32>(std::clamp(std::lround((exact - row) * 256), 0l, 255l));
        };
        quint32 colL, dxL, rwT, dyT, colR, dxR, rwB, dyB;
        colAt(picture.leftPt, colL, dxL);
        colAt(picture.leftPt + picture.widthPt, colR, dxR);
        rowAt(picture.topPt, rwT, dyT);
        rowAt(picture.topPt + picture.heightPt, rwB, dyB);
        TBytes fsp;
        fsp.U32(firstSpid + 1 + static_cast<quint32>(p));
        fsp.U32(0x0A00);  // has an anchor and a shape type
        TBytes opt;
        opt.U16(0x4104);  // the picture: an index into the blip store
        opt.U32(static_cast<quint32>(firstBlip[i] + int(p)));
        TBytes anchor;
        anchor.U16(0x0002);  // moves with the cells, keeps its size
        anchor.U16(colL);
        anchor.U16(dxL);
        anchor.U16(rwT);
        anchor.U16(dyT);
        anchor.U16(colR);
        anchor.U16(dxR);
        anchor.U16(rwB);
        anchor.U16(dyB);
        // The lengths 8, 6 and 18 are the sizes of fsp, opt and anchor and must follow any change
        // to them. The last header is empty: its data is the OBJ record written after the shape.
        const QByteArray inner =
            ArtHeader(2, 75, 0xF00A, 8) + fsp.data + ArtHeader(3, 1, 0xF00B, 6) + opt.data +
            ArtHeader(0, 0, 0xF010, 18) + anchor.data + ArtHeader(0, 0, 0xF011, 0);
        shapes.push_back(ArtHeader(0xF, 0, 0xF004, static_cast<quint32>(inner.size())) + inner);
      }
      TBytes group;
      group.Bytes(QByteArray(16, '\0'));
      TBytes groupFsp;
      // The group takes the first id of the block and the pictures the ones after it.
      groupFsp.U32(firstSpid);
      groupFsp.U32(0x0005);  // the group that holds the sheet's shapes
      const QByteArray groupInner =
          ArtHeader(1, 0, 0xF009, 16) + group.data + ArtHeader(2, 0, 0xF00A, 8) + groupFsp.data;
      const QByteArray groupShape =
          ArtHeader(0xF, 0, 0xF004, static_cast<quint32>(groupInner.size())) + groupInner;
      qsizetype shapesSize = groupShape.size();
      for (const QByteArray& shape : shapes) shapesSize += shape.size();
      TBytes fdg;
      fdg.U32(static_cast<quint32>(shapes.size() + 1));
      fdg.U32(firstSpid + static_cast<quint32>(shapes.size()));
      // The last header announces the bytes of the group and the picture shapes together, although
      // they are added afterwards and spread over several records.
      const QByteArray dgInner = ArtHeader(0, static_cast<quint16>(dgId), 0xF008, 8) + fdg.data +
                                 ArtHeader(0xF, 0, 0xF003, static_cast<quint32>(shapesSize));
      const QByteArray head =
          ArtHeader(0xF, 0, 0xF002, static_cast<quint32>(dgInner.size() + shapesSize)) + dgInner +
          groupShape;
      // Each picture needs its drawing record directly followed by its OBJ record. The first
      // drawing record also carries the headers and the group shape, whose lengths span the later
      // ones.
      for (size_t p = 0; p < shapes.size(); ++p) {
        Record(s, rtMsoDrawing, p == 0 ? head + shapes[p] : shapes[p]);
        TBytes obj;
        obj.U16(0x15);  // common object data
        obj.U16(18);
        obj.U16(8);  // a picture
        // Object numbers start at 1 on each sheet.
        obj.U16(static_cast<quint32>(p + 1));
        obj.U16(0x6011);  // locked, printed, filled automatically
        obj.Bytes(QByteArray(12, '\0'));
        obj.U16(0x07);  // clipboard format: neither metafile nor bitmap
        obj.U16(2);
        obj.U16(0xFFFF);
        obj.U16(0x08);  // picture flags
        obj.U16(2);
        obj.U16(0);
        obj.U32(0);  // end
        Record(s, rtObj, obj.data);
      }
    }
    {
      TBytes b;
      b.U16(i == 0 ? 0x06B6 : 0x00B6);  // grid, headings, zeros; the first sheet is shown
      b.U16(0);
      b.U16(0);
      b.U16(64);
      b.U16(0);
      b.U16(0);
      b.U16(0);
      b.U32(0);
      Record(s, rtWindow2, b.data);
    }
    Record(s, rtEOF, {});
    book += s;
  }
  // Excel looks for BIFF8 data under this stream name.
  return CompoundFileWithStream(QStringLiteral("Workbook"), book);
}

// The file is built completely in memory before writing starts; the returned text is the one from
// WriteFileSafely.
QString TBiff8Writer::Save(const QString& path) const { return WriteFileSafely(path, Build()); }

}  // namespace kp
