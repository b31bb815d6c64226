// One CUPS queue as the print settings see it: the paper sizes, paper sources, resolutions,
// duplex and colour modes its server reports, with their defaults, read in one pass; and the
// device modes made from them.
#pragma once

#include "print/settings/DevMode.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

#include <vector>

namespace kp {

struct TQueueMedia {
  QString Keyword;  // the PWG media name the queue takes
  QString Name;     // for show
  float WidthMM = 0;
  float LengthMM = 0;
  int Index = 0;  // the paper number: position from 1 (DMPAPER_USER skipped)
};

struct TQueueSource {
  QString Keyword;  // the PWG media-source value
  QString Name;
  int ID = 0;  // well-known sources keep the bin numbers stored labels use, others 257 and up
};

struct TQueueResolution {
  int X = 0;  // dots per inch
  int Y = 0;
  bool operator==(const TQueueResolution&) const = default;
};

using TJobOptions = QList<QPair<QString, QString>>;

class TCupsQueue {
 public:
  // Reads the queue from the server libcups is pointed at (CUPS_SERVER, client.conf). Error
  // text: "The printer name is invalid." for a queue the server does not know, else the
  // server's error.
  static QString Open(const QString& printerName, TCupsQueue& queue);

  // The fields a device mode of this queue can carry.
  quint32 SupportedFields() const;
  // The queue's defaults.
  TDevMode DefaultDevMode() const;
  // The defaults with the destination's own options (lpoptions, server defaults) over them.
  TDevMode StoredDevMode() const;
  // Corrects what the queue does not take: unknown paper numbers and sources, resolutions it
  // lacks (the nearest one), duplex and colour modes it does not offer.
  void Validate(TDevMode& devMode) const;
  // The job options that carry a device mode to the queue (media, media-source,
  // printer-resolution, sides, print-color-mode); copies and orientation are not among them.
  TJobOptions JobOptions(const TDevMode& devMode) const;

  const TQueueMedia* FindMedia(int index) const;
  const TQueueMedia* FindMediaByKeyword(const QString& keyword) const;
  const TQueueSource* FindSource(int id) const;

  QString Name;
  bool IsRemote = false;  // a queue of another server
  QString DeviceURI;
  QString MakeAndModel;
  std::vector<TQueueMedia> Media;  // in the queue's order
  QString DefaultMedia;
  std::vector<TQueueSource> Sources;
  QString DefaultSource;
  std::vector<TQueueResolution> Resolutions;
  TQueueResolution DefaultResolution;
  QStringList Sides;
  QString DefaultSides;
  QStringList ColorModes;
  QString DefaultColorMode;
  bool DefaultLandscape = false;
  int DefaultCopies = 1;
  QMap<QString, QString> Options;  // the destination's own options
};

// The queues of the server libcups is pointed at, instances as "name/instance"; the error
// text of a server that does not answer goes to `error`.
QStringList CupsPrinterNames(QString* error = nullptr);

// The media-source ID of a source keyword at a position of the queue's list.
int PaperSourceID(const QString& keyword, int position);
// A name for show made from a PWG media name ("iso_a4_210x297mm" gives "A4",
// "na_index-4x6_4x6in" "4 x 6 in").
QString MediaNameForShow(const QString& keyword);

}  // namespace kp
