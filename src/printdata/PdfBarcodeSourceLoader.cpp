#include "printdata/PdfBarcodeSourceLoader.h"

#include "foundation/LogSaver.h"
#include "foundation/Result.h"
#include "foundation/UserInteraction.h"
#include "model/data/AllFieldsMain.h"
#include "printdata/ImportContext.h"
#include "printdata/ImportDataSource.h"
#include "printdata/MsiPlesseyReader.h"

#include <QFile>
#include <QImage>
#include <QPainter>

#include <ZXing/ReadBarcode.h>
#include <poppler-qt6.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace kp {

namespace {

// Pages are drawn at four times 72 pixels per inch, never wider or taller than this, with a
// white quiet zone around them for codes that touch the page's edge.
constexpr double kRenderScale = 4.0;
constexpr double kMaxRenderSidePx = 10000.0;
constexpr int kQuietZonePx = 20;

// The reader's formats for a recognition kind: 0 every kind, otherwise the bits of the
// recognition catalogue. MSI (131072) and Plessey (262144) are read by our own reader: none
// for them alone.
std::optional<ZXing::DecodeHints> RecognitionHints(int kind) {
  using ZXing::BarcodeFormat;
  ZXing::DecodeHints hints;
  hints.setTryHarder(true);
  hints.setTryRotate(true);
  if (kind == 0) {
    hints.setFormats(BarcodeFormat::Any);
    return hints;
  }
  struct TBit {
    int bit;
    ZXing::BarcodeFormats formats;
  };
  const TBit bits[] = {
      {1, BarcodeFormat::Aztec},
      {2, BarcodeFormat::Codabar},
      {4, BarcodeFormat::Code39},
      {8, BarcodeFormat::Code93},
      {16, BarcodeFormat::Code128},
      {32, BarcodeFormat::DataMatrix},
      {64, BarcodeFormat::EAN8},
      {128, BarcodeFormat::EAN13},
      {256, BarcodeFormat::ITF},
      {512, BarcodeFormat::MaxiCode},
      {1024, BarcodeFormat::PDF417},
      {2048, BarcodeFormat::QRCode},
      {4096, BarcodeFormat::DataBar},
      {8192, BarcodeFormat::DataBarExpanded},
      {16384, BarcodeFormat::UPCA},
      {32768, BarcodeFormat::UPCE},
      {65536,
       BarcodeFormat::EAN8 | BarcodeFormat::EAN13 | BarcodeFormat::UPCA | BarcodeFormat::UPCE},
  };
  ZXing::BarcodeFormats formats;
  for (const TBit& b : bits)
    if (kind & b.bit) formats |= b.formats;
  // The extension alone: only codes that carry an add-on symbol.
  if (kind == 65536) hints.setEanAddOnSymbol(ZXing::EanAddOnSymbol::Require);
  if (formats.empty()) return std::nullopt;
  hints.setFormats(formats);
  return hints;
}

// Whether the file begins as a PDF: its marker within the first kilobyte, as readers allow.
bool StartsAsPdf(const QString& path, QString& error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    error = QStringLiteral("Cannot open the PDF file \"%1\": %2").arg(path, file.errorString());
    return false;
  }
  return file.read(1024).contains("%PDF-");
}

// The page in shades of grey on white, with the quiet zone; null when it cannot be drawn.
QImage RenderPage(Poppler::Page& page) {
  const QSizeF points = page.pageSizeF();
  if (points.width() <= 0 || points.height() <= 0) return {};
  const double scale = std::min(
      {kRenderScale, kMaxRenderSidePx / points.width(), kMaxRenderSidePx / points.height()});
  const QImage drawn = page.renderToImage(72.0 * scale, 72.0 * scale);
  if (drawn.isNull()) return {};
  QImage gray(drawn.width() + 2 * kQuietZonePx, drawn.height() + 2 * kQuietZonePx,
              QImage::Format_Grayscale8);
  if (gray.isNull()) return {};
  gray.fill(Qt::white);
  QPainter painter(&gray);
  painter.drawImage(kQuietZonePx, kQuietZonePx, drawn);
  painter.end();
  return gray;
}

// The symbologies of our own reader for a recognition kind (0: every kind).
unsigned OwnSymbologies(int kind) {
  if (kind == 0) return lsMsi | lsPlessey;
  return ((kind & 131072) ? lsMsi : 0u) | ((kind & 262144) ? lsPlessey : 0u);
}

// The texts of the codes on the image, by rows of a twentieth of its height from the top and
// from the left within a row.
QStringList ReadCodes(const QImage& gray, const std::optional<ZXing::DecodeHints>& hints,
                      unsigned own) {
  struct TFound {
    int row;
    int x;
    QString text;
  };
  std::vector<TFound> found;
  const int rowHeight = std::max(1, gray.height() / 20);
  if (hints) {
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(),
                                ZXing::ImageFormat::Lum, static_cast<int>(gray.bytesPerLine()));
    for (const ZXing::Result& result : ZXing::ReadBarcodes(view, *hints)) {
      if (!result.isValid()) continue;
      const ZXing::Position& at = result.position();
      const int centreX = (at[0].x + at[1].x + at[2].x + at[3].x) / 4;
      const int centreY = (at[0].y + at[1].y + at[2].y + at[3].y) / 4;
      found.push_back({centreY / rowHeight, centreX, QString::fromStdString(result.text())});
    }
  }
  for (const TLinearCode& code : ReadMsiPlesseyCodes(gray, own))
    found.push_back({code.centre.y() / rowHeight, code.centre.x(), code.text});
  std::stable_sort(found.begin(), found.end(), [](const TFound& a, const TFound& b) {
    return a.row != b.row ? a.row < b.row : a.x < b.x;
  });
  QStringList texts;
  for (const TFound& f : found) texts.append(f.text);
  return texts;
}

}  // namespace

QString LoadPDFBarcodes(TImportContext& context, const QString& path) {
  TImportDataSource* source = context.GetDataSource();
  if (!source) return QStringLiteral("No data source to read.");
  source->DataFieldsLoadedFromSource.clear();
  source->FieldIndexesToSkip.clear();
  if (!AllFieldsMain()) return QStringLiteral("The field catalogue is missing.");

  const std::optional<ZXing::DecodeHints> hints = RecognitionHints(source->Recognition_BarcodeType);
  const unsigned own = OwnSymbologies(source->Recognition_BarcodeType);
  if (!hints && own == 0)
    return QStringLiteral("Barcodes of the recognition kind %1 cannot be read.")
        .arg(source->Recognition_BarcodeType);
  QString error;
  if (!StartsAsPdf(path, error)) {
    if (error.isEmpty())
      AddToLog(QStringLiteral("\"%1\" is no PDF file: no barcodes read.").arg(path), lmtWarn);
    return error;
  }
  const std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
  if (!document)
    return QStringLiteral("The PDF file \"%1\" is damaged and cannot be read.").arg(path);
  if (document->isLocked())
    return QStringLiteral("The PDF file \"%1\" is protected by a password.").arg(path);

  const QString fieldName = source->DataFields.empty()
                                ? QStringLiteral("UniqueCode")
                                : source->DataFields.front()->TemplateVarName();
  TFieldProps* field =
      AllFieldsMain()->GetOrAddField(fieldName, fieldName, ptString, fptCatalogField);
  source->DataFieldsLoadedFromSource.push_back(field);

  const int pages = document->numPages();
  Progress::SetMaxMinPos(pages, 0, true);
  for (int i = 0; i < pages; ++i) {
    if (ProgressCancelRequested()) return kOperationCanceledByUser;
    const std::unique_ptr<Poppler::Page> page = document->page(i);
    const QImage image = page ? RenderPage(*page) : QImage();
    if (image.isNull()) {
      AddToLog(QStringLiteral("Page %1 of \"%2\" cannot be drawn: no barcodes read from it.")
                   .arg(i + 1)
                   .arg(path),
               lmtWarn);
    } else {
      for (const QString& code : ReadCodes(image, hints, own)) {
        auto record = std::make_unique<TDataRec>();
        record->SetValue(field, code.trimmed());
        context.PrintData->Add(std::move(record));
      }
    }
    Progress::IncPos(1);
  }
  return {};
}

QString TPdfBarcodeSourceLoader::Load(TImportContext& context, TImportDataSource& source) const {
  return LoadPDFBarcodes(context, source.LoadPath);
}

}  // namespace kp
