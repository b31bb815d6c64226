// Print requests: a JSON body of either API version (or detected from the body), and start
// request files with their request path.
#include "FuzzSupport.h"

#include "model/requests/APIParams.h"
#include "model/requests/StartRequest.h"
#include "support/TestCoreObjects.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kp::fuzz::InitFuzzing(false);
  // Never destroyed, as the application object is not; held where the leak check sees it.
  static auto* objects = new kp::test::TTestCoreObjects;
  objects->Fields();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString text = kp::fuzz::Text(data, size);
  for (const int version : {0, 1, 2}) {
    kp::TAPIParams request;
    request.APIVersion = version;
    request.FromJSONText(text);
  }
  kp::TAPIParams request;
  kp::RunStartRequestJSON(text, request);
  return 0;
}
