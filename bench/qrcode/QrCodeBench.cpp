// QR Codes of the bench label's kind ("KP-00001-7") and a longer one (a web address with a
// query, version 6) encoded to vectors: by libzint alone, which scores all eight masks itself,
// and by TQrMaskChoice, which has libzint encode with one mask and scores them on bit rows.
#include "barcode/QrMaskChoice.h"

#include <benchmark/benchmark.h>
#include <zint.h>

#include <string>
#include <vector>

namespace kp {
namespace {

std::vector<std::string> Codes(bool longer) {
  std::vector<std::string> codes;
  for (int i = 0; i < 1000; ++i) {
    std::string number = std::to_string(i);
    number.insert(0, 5 - number.size(), '0');
    codes.push_back(longer ? "https://labels.example.org/item?id=" + number +
                                 "&lot=" + std::to_string(i * 7) + "&site=warehouse-north"
                           : "KP-" + number + "-" + std::to_string(i * 7));
  }
  return codes;
}

void Encode(benchmark::State& state, bool fast, bool longer) {
  const std::vector<std::string> codes = Codes(longer);
  zint_symbol* symbol = ZBarcode_Create();
  size_t i = 0;
  for (auto _ : state) {
    ZBarcode_Clear(symbol);
    symbol->symbology = BARCODE_QRCODE;
    symbol->input_mode = UNICODE_MODE;
    const std::string& code = codes[i++ % codes.size()];
    const auto* data = reinterpret_cast<const unsigned char*>(code.data());
    const int length = static_cast<int>(code.size());
    const int result = fast ? TQrMaskChoice::EncodeQrCode(*symbol, data, length, 0, true)
                            : ZBarcode_Encode_and_Buffer_Vector(symbol, data, length, 0);
    if (result >= ZINT_ERROR) {
      state.SkipWithError(symbol->errtxt);
      break;
    }
  }
  ZBarcode_Delete(symbol);
  state.SetItemsProcessed(state.iterations());
}

void BM_LibzintMask(benchmark::State& state) { Encode(state, false, false); }
void BM_BitRowMask(benchmark::State& state) { Encode(state, true, false); }
void BM_LibzintMaskVersion6(benchmark::State& state) { Encode(state, false, true); }
void BM_BitRowMaskVersion6(benchmark::State& state) { Encode(state, true, true); }
BENCHMARK(BM_LibzintMask)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BitRowMask)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibzintMaskVersion6)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BitRowMaskVersion6)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kp
