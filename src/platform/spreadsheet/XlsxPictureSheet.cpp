/*
 * Builds a one-sheet .xlsx that carries pictures at given places. AddPicture checks each PNG,
 * stores it in a temporary file and works out its row, offset and scale; the workbook itself is
 * made only in Save, through WriteWorkbook. The picture files have to live until workbook_close
 * has read them, and they are dropped right after, so a further Save holds no pictures unless they
 * are added again. Methods that can fail return the error text, empty on success.
 */
#include "platform/spreadsheet/XlsxPictureSheet.h"

#include "foundation/SafeFile.h"
#include "platform/spreadsheet/XlsxWriter.h"

#include <xlsxwriter.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryFile>

#include <cmath>
#include <vector>

namespace kp {

namespace {

constexpr double kPixelsPerPoint = 96.0 / 72.0;  // Excel places objects in 96-dpi pixels

// The resolution libxlsxwriter reads from a PNG's pHYs chunk (96 without one).
double PngDpi(int dotsPerMeter) { return dotsPerMeter > 0 ? dotsPerMeter * 0.0254 : 96.0; }

}  // namespace

struct TXlsxPictureSheet::TState {
  QString sheetName;
  bool landscape = false;
  double rowHeightPt = 15;
  QString pictureTemplate;
  struct TPicture {
    // libxlsxwriter reads the file again when the workbook is written.
    std::unique_ptr<QTemporaryFile> file;
    int row = 0;
    double xOffsetPx = 0;
    double yOffsetPx = 0;
    double xScale = 1;
    double yScale = 1;
  };
  std::vector<TPicture> pictures;
  std::vector<lxw_row_t> breaks;
};

TXlsxPictureSheet::TXlsxPictureSheet(const QString& sheetName, bool landscape, double rowHeightPt,
                                     const QString& pictureFolder, const QString& pictureNamePrefix)
    : fState(std::make_unique<TState>()) {
  fState->sheetName = TXlsxWriter::ValidSheetName(sheetName);
  fState->landscape = landscape;
  // AddPicture divides by this height, so zero or less falls back to 15 points.
  fState->rowHeightPt = rowHeightPt > 0 ? rowHeightPt : 15;
  const QString folder = pictureFolder.isEmpty() ? QDir::tempPath() : pictureFolder;
  fState->pictureTemplate =
      QDir(folder).filePath(pictureNamePrefix + QStringLiteral("_XXXXXX_tmp.png"));
}

TXlsxPictureSheet::~TXlsxPictureSheet() = default;

int TXlsxPictureSheet::PictureCount() const { return static_cast<int>(fState->pictures.size()); }

QString TXlsxPictureSheet::AddPicture(const QByteArray& png, double leftPt, double topPt,
                                      double widthPt, double heightPt) {
  QImage image;
  // Decoding serves as the check and gives the pixel size and resolution; the temporary file gets
  // the original bytes.
  if (!image.loadFromData(png, "PNG") || image.isNull())
    return QStringLiteral("The picture is not a PNG.");
  TState::TPicture picture;
  picture.file = std::make_unique<QTemporaryFile>(fState->pictureTemplate);
  // Asking for the name gives the file one at once; an unnamed file would vanish when closed.
  if (!picture.file->open() || picture.file->fileName().isEmpty() ||
      picture.file->write(png) != png.size() || !picture.file->flush())
    return QStringLiteral("Cannot write the temporary picture \"%1\": %2")
        .arg(picture.file->fileName(), picture.file->errorString());
  picture.file->close();
  // Anchored to the row it starts in, as every row has the same height in points.
  picture.row = static_cast<int>(std::floor(topPt / fState->rowHeightPt + 1e-9));
  // With rows of 15 pt a top of 37.5 pt gives row 2 and (37.5 - 30) × 96 / 72 = 10 pixels. The
  // 1e-9 lifts a quotient that rounding left just below a whole number into the row it belongs to;
  // the tiny negative offset this can give rounds to 0 on writing.
  picture.yOffsetPx = (topPt - picture.row * fState->rowHeightPt) * kPixelsPerPoint;
  picture.xOffsetPx = leftPt * kPixelsPerPoint;
  // It sizes a picture as pixels × scale × 96 / the picture's resolution.
  picture.xScale =
      widthPt * kPixelsPerPoint * PngDpi(image.dotsPerMeterX()) / (96.0 * image.width());
  // A height of 72 pt is 96 pixels, so a picture 192 pixels high at 96 dpi gets 96 × 96 / (96 ×
  // 192) = 0.5.
  picture.yScale =
      heightPt * kPixelsPerPoint * PngDpi(image.dotsPerMeterY()) / (96.0 * image.height());
  fState->pictures.push_back(std::move(picture));
  return {};
}

// Row 0 is ignored: nothing comes before the first row to break from, and a 0 would end the list
// that WriteWorkbook passes on.
void TXlsxPictureSheet::AddPageBreakBeforeRow(int row) {
  if (row > 0) fState->breaks.push_back(static_cast<lxw_row_t>(row));
}

QString TXlsxPictureSheet::Save(const QString& path) {
  // The workbook replaces a link at the name rather than what it points to, always as 0644.
  TSafeFileOptions options;
  options.mode = 0644;
  options.noFollow = true;
  return WriteFileSafely(
      path,
      [&](const QString& temporaryFileName) { return WriteWorkbook(path, temporaryFileName); },
      options);
}

// Writes to fileName; path is only for the messages, so that they name the file the caller asked
// for.
QString TXlsxPictureSheet::WriteWorkbook(const QString& path, const QString& fileName) {
  const QByteArray tempName = QFile::encodeName(fileName);
  lxw_workbook_options options = {};
  options.use_zip64 = LXW_TRUE;
  lxw_workbook* workbook = workbook_new_opt(tempName.constData(), &options);
  if (!workbook) return QStringLiteral("Cannot create the workbook \"%1\".").arg(path);
  const QByteArray name = fState->sheetName.toUtf8();
  lxw_worksheet* sheet = workbook_add_worksheet(workbook, name.constData());
  // A missing sheet is recorded rather than returned at once, so that workbook_close still runs
  // and frees the workbook.
  lxw_error firstError = sheet ? LXW_NO_ERROR : LXW_ERROR_MEMORY_MALLOC_FAILED;
  if (sheet) {
    worksheet_set_margins(sheet, 0, 0, 0, 0);
    if (fState->landscape)
      worksheet_set_landscape(sheet);
    else
      worksheet_set_portrait(sheet);
    // Has to be the height AddPicture divided by, or the pictures move off their places.
    worksheet_set_default_row(sheet, fState->rowHeightPt, LXW_FALSE);
    // A copy, so that the closing 0 does not stay in the state.
    std::vector<lxw_row_t> breaks = fState->breaks;
    if (!breaks.empty()) {
      breaks.push_back(0);  // the list's end
      firstError = worksheet_set_h_pagebreaks(sheet, breaks.data());
    }
    char noDescription[] = "";
    for (const TState::TPicture& picture : fState->pictures) {
      if (firstError != LXW_NO_ERROR) break;
      lxw_image_options image = {};
      image.x_offset = static_cast<int32_t>(std::lround(picture.xOffsetPx));
      image.y_offset = static_cast<int32_t>(std::lround(picture.yOffsetPx));
      image.x_scale = picture.xScale;
      image.y_scale = picture.yScale;
      image.object_position = LXW_OBJECT_MOVE_DONT_SIZE;
      image.description = noDescription;
      const QByteArray file = QFile::encodeName(picture.file->fileName());
      firstError = worksheet_insert_image_opt(sheet, static_cast<lxw_row_t>(picture.row), 0,
                                              file.constData(), &image);
    }
  }
  // Runs after an error too, as it both writes the file and frees the workbook.
  const lxw_error closed = workbook_close(workbook);
  // Deletes the temporary pictures, so it must not come before workbook_close.
  fState->pictures.clear();
  if (firstError != LXW_NO_ERROR || closed != LXW_NO_ERROR)
    return QStringLiteral("Cannot write the workbook \"%1\": %2")
        .arg(path,
             QString::fromUtf8(lxw_strerror(firstError != LXW_NO_ERROR ? firstError : closed)));
  return {};
}

}  // namespace kp
