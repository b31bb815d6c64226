// A drawn document as the printer itself receives it: the PDF run through the queue's CUPS
// filter chain (its PPD's filters), so that a printer file holds the printer's own language.
#pragma once

#include "print/settings/CupsQueue.h"

#include <QByteArray>
#include <QString>

namespace kp {

// Replaces the PDF in `document` by what the queue's filters make of it, with the job's options.
// A queue without a PPD (a raw or driverless one) takes the PDF as it is and keeps it. Error
// text, empty on success; on failure the document is left as it was.
QString FilterToPrinterLanguage(const QString& queueName, const TJobOptions& options,
                                QByteArray& document);

}  // namespace kp
