// QR Code symbols encoded with libzint's mask choice at a fraction of its cost: libzint encodes
// with a fixed mask, the mask is scored and swapped here on rows of bits, libzint draws the result.
#pragma once

#include <array>
#include <optional>

struct zint_symbol;

namespace kp {

class TQrMaskChoice {
 public:
  // Whether EncodeQrCode takes the symbol: a QR Code (not Micro QR, rMQR or UPNQR) whose
  // third option asks for no mask of its own.
  static bool Takes(const zint_symbol& symbol);

  // Encodes the data as libzint's ZBarcode_Encode_and_Buffer_Vector (isVector) or
  // ZBarcode_Encode_and_Buffer does, with the same result code, modules, error text and output.
  // A symbol Takes refuses, a symbol still holding an earlier encoding (libzint adds to it),
  // and any symbol whose modules are not the QR Code matrix expected here are encoded by
  // libzint's own path. usedFastPath, when given, says whether the mask was chosen here.
  static int EncodeQrCode(zint_symbol& symbol, const unsigned char* data, int length, int angle,
                          bool isVector, bool* usedFastPath = nullptr);

  // The penalties libzint 2.11 gives each of the eight masks of the encoded symbol's data
  // (N1 to N4 of the standard as libzint counts them, on the whole symbol with each mask's
  // format information); none when the modules are no QR Code matrix with a readable format.
  static std::optional<std::array<int, 8>> Penalties(const zint_symbol& symbol);

  // Rewrites the encoded symbol's modules to the mask libzint would choose (the lowest
  // penalty, the lowest mask of equal ones) and returns it; none, with the symbol unchanged,
  // as for Penalties.
  static std::optional<int> Remask(zint_symbol& symbol);
};

}  // namespace kp
