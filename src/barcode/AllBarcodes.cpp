/*
 * Builds the two barcode catalogues and looks entries up in them. Each maker creates its entries
 * in number order, then sorts them by caption, so a position in the list is unrelated to the
 * barcode number. The program-wide accessors return whatever the barcode context holds and build
 * nothing themselves.
 */
#include "barcode/AllBarcodes.h"

#include "barcode/BarcodeContext.h"

#include "barcode/BarcodeTypes.h"
#include "barcode/GS1FieldList.h"

#include <algorithm>

namespace kp {

namespace {

constexpr int kLastSymbology = 146;

TBarcode MakeEntry(int barcodeType, const QString& caption) {
  TBarcode entry;
  entry.BarcodeType = barcodeType;
  entry.BarcodeCaption = caption;
  return entry;
}

}  // namespace

// The pointer leads into items, so sorting or changing the list afterwards makes it stale or lets
// it show another entry.
const TBarcode* TAllBarcodes::GetBarcodeByBarcodeType(int barcodeType) const {
  if (barcodeType < 0) return nullptr;
  for (const TBarcode& entry : items) {
    if (entry.BarcodeType == barcodeType) return &entry;
  }
  return nullptr;
}

const TBarcode* TAllBarcodes::GetBarcodeByIndex(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return &items[static_cast<size_t>(index)];
}

void TAllBarcodes::SortByCaption() {
  // Stable, so entries with equal captions stay in the order in which they were added.
  std::stable_sort(items.begin(), items.end(), [](const TBarcode& a, const TBarcode& b) {
    return a.BarcodeCaption < b.BarcodeCaption;
  });
}

std::unique_ptr<TAllBarcodes> MakeAllBarcodes() {
  auto catalogue = std::make_unique<TAllBarcodes>();

  // Added apart from the loop because its number, 1000, lies beyond kLastSymbology; its capability
  // flags keep their defaults.
  TBarcode automatic = MakeEntry(kBarcodeTypeAuto, GetBarcodeCaption(kBarcodeTypeAuto));
  FillBarcodeOptions(automatic);
  catalogue->items.push_back(std::move(automatic));

  for (int bt = 1; bt <= kLastSymbology; ++bt) {
    const QString caption = GetBarcodeCaption(bt);
    // An empty caption marks a number that gets no entry, so gaps in the numbering are allowed.
    if (caption.isEmpty()) continue;
    TBarcode entry = MakeEntry(bt, caption);
    entry.IsBarcodeCanGS1 = IsGS1CapableBarcodeType(bt);
    entry.IsBarcodeNaturalGS1 = IsNaturalGS1BarcodeType(bt);
    entry.IsBarcodeSupportsECI = IsBarcodeTypeWithECI(bt);
    entry.IsBarcodeComposite = IsCompositeBarcodeType(bt);
    entry.IsBarcodeHasDotSize = IsBarcodeTypeWithDotSize(bt);
    entry.IsBarcodeCanShowHumanReadableText = BarcodeTypeCanShowHumanReadableText(bt);
    entry.StretchableType = GetBarcodeStretchableType(bt);
    entry.SampleGS1Data_RoundBrackets = GetBarcodeGS1SampleData(bt, kAINotationRoundBrackets);
    entry.SampleGS1Data_SquareBrackets = GetBarcodeGS1SampleData(bt, kAINotationSquareBrackets);
    entry.SampleGS1Data_AsIs = GetBarcodeGS1SampleData(bt, kAINotationAsIs);
    FillBarcodeOptions(entry);
    catalogue->items.push_back(std::move(entry));
  }
  catalogue->SortByCaption();
  return catalogue;
}

const TAllBarcodes* AllBarcodes() { return BarcodeContext().AllBarcodes; }

std::unique_ptr<TAllBarcodes> MakeAllBarcodesForRecognition() {
  auto catalogue = std::make_unique<TAllBarcodes>();
  // 0 means any format.
  catalogue->items.push_back(MakeEntry(0, GetBarcodeCaption(kBarcodeTypeAuto)));
  const char* captions[] = {
      "Aztec",  "Codabar",      "Code 39", "Code 93",  "Code 128",          "Data Matrix",
      "EAN-8",  "EAN-13",       "ITF",     "Maxicode", "PDF 417",           "QR Code",
      "RSS 14", "RSS EXPANDED", "UPC A",   "UPC E",    "UPC EAN EXTENSION", "MSI",
      "Plessey"};
  // The position in captions decides the bit: Aztec is 1, Codabar 2, Code 39 4, and Plessey, the
  // 19th, 1 << 18 = 262144. Reordering or inserting a caption would change the numbers of those
  // after it.
  int bit = 1;
  for (const char* caption : captions) {
    catalogue->items.push_back(MakeEntry(bit, QLatin1String(caption)));
    bit <<= 1;
  }
  catalogue->SortByCaption();
  return catalogue;
}

const TAllBarcodes* AllBarcodesForRecognition() {
  return BarcodeContext().AllBarcodesForRecognition;
}

}  // namespace kp
