// Shared counters: a start number per counter name held by a counter service outside the
// program, so that several computers number labels without overlap. The service is reached
// over HTTP at a configurable base address:
//   GET  <base>/counters/<name>                          -> {"startNumber": n}
//   PUT  <base>/counters/<name>          {"startNumber": n} -> {"startNumber": n}
//   POST <base>/counters/<name>/reserve  {"range": r}    -> {"startNumber": previous}
// A failure answers a status other than 2xx with {"error": "text"}.
#pragma once

#include <QString>

namespace kp {

// The base address of the counter service ("http://host:port/path"); empty until set.
QString SharedCounterServiceAddress();
void SetSharedCounterServiceAddress(const QString& baseAddress);

// Set off: reads the start number. Set on with a range above 0: reserves the range (the start
// number becomes the service's number before it advanced by the range). Set on otherwise:
// stores startNumber. Logs as the counter's editor and the print job expect. Error text.
QString SetSharedCounterStartNumber(const QString& counterName, qint64& startNumber, bool set,
                                    qint64 range);

}  // namespace kp
