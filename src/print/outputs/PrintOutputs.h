// The one table from the kind of printer a page's template prints to (a printer, the PDF,
// Excel and images outputs) to the output that writes such pages. The next output is one
// output class and one row.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

namespace kp {

class IOutputJob;
enum TAPIPrinterType : std::uint8_t;

// An output is shared by every job that prints at the same time: it keeps no state of its own
// between calls.
class IPrintOutput {
 public:
  virtual ~IPrintOutput() = default;

  // Writes the pages (indexes into the job's pages, in output order; a page may come again for
  // a copy). The files it finishes are appended to savedFilePathList in the order they were
  // finished. Error text, empty on success.
  virtual QString Print(IOutputJob& job, const QList<int>& pages,
                        QStringList& savedFilePathList) const = 0;
};

// The output of the kind; none for printUnknown.
std::shared_ptr<const IPrintOutput> PrintOutput(TAPIPrinterType kind);
// None restores the built-in output of the kind.
void RegisterPrintOutput(TAPIPrinterType kind, std::shared_ptr<const IPrintOutput> output);

}  // namespace kp
