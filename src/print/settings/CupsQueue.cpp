/*
 * Reads what a CUPS queue can do and translates between its keywords and the numeric fields of
 * TDevMode. Open fetches the destination, copies its options and fills the lists of media,
 * sources, resolutions, sides and colour modes, on which the other methods then work without
 * asking the server. DefaultDevMode builds the queue's own settings, and StoredDevMode lays the
 * saved options over them. Validate bends a mode to what the queue offers, and JobOptions turns a
 * mode back into CUPS options. SupportedFields decides for several of these steps which fields
 * count.
 */
#include "print/settings/CupsQueue.h"

#include <cups/cups.h>
#include <cups/pwg.h>

#include <QRegularExpression>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <utility>

namespace kp {

namespace {

// The bin numbers that stored labels and settings use for the sources every driver knows.
struct TKnownSource {
  const char* keyword;
  int id;
};
// Two keywords may share a number, as "main" and "top" do; FindSource then returns whichever the
// queue lists first.
const TKnownSource kKnownSources[] = {
    {"main", 1},   {"top", 1},      {"bottom", 2}, {"middle", 3},
    {"manual", 4}, {"envelope", 5}, {"auto", 7},   {"large-capacity", 11},
};
// Lies above the known numbers, so a source numbered by its position cannot collide with them.
constexpr int kFirstOtherSourceID = 257;

// cupsFreeDests needs the length of the array, so the deleter carries it along.
struct TDestsDeleter {
  int count;
  void operator()(cups_dest_t* dests) const { cupsFreeDests(count, dests); }
};
struct TDestInfoDeleter {
  void operator()(cups_dinfo_t* info) const { cupsFreeDestInfo(info); }
};

QString FromUtf8(const char* text) { return text ? QString::fromUtf8(text) : QString(); }

// Reads the last error CUPS kept for this thread, so it must be called before another CUPS request
// replaces it.
QString ServerError() {
  const QString text = FromUtf8(cupsLastErrorString());
  if (cupsLastError() == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || text.isEmpty()) {
    QString server = FromUtf8(cupsServer());
    // A server name that starts with a slash is a local socket path and has no port; otherwise the
    // result looks like "localhost:631".
    if (!server.startsWith(u'/')) server += u':' + QString::number(ippPort());
    return QStringLiteral("The print server %1 does not answer (%2).").arg(server, text);
  }
  return text;
}

QStringList Keywords(ipp_attribute_t* attribute) {
  QStringList values;
  // A missing attribute gives an empty list, which lets callers pass on the result of a lookup
  // unchecked.
  for (int i = 0; attribute && i < ippGetCount(attribute); ++i)
    values.append(FromUtf8(ippGetString(attribute, i, nullptr)));
  return values;
}

TQueueResolution ResolutionAt(ipp_attribute_t* attribute, int index) {
  ipp_res_t units = IPP_RES_PER_INCH;
  int y = 0;
  const int x = ippGetResolution(attribute, index, &y, &units);
  // Dots per centimetre become dots per inch: 118 * 2.54 is 299.72, rounded to 300.
  if (units == IPP_RES_PER_CM)
    return {static_cast<int>(std::lround(x * 2.54)), static_cast<int>(std::lround(y * 2.54))};
  return {x, y};
}

// "tray-1" gives "Tray 1", "large-capacity" "Large Capacity".
QString KeywordForShow(const QString& keyword) {
  QStringList words = keyword.split(u'-', Qt::SkipEmptyParts);
  // Skipping empty parts above guarantees that each word has a first letter to raise.
  for (QString& word : words) word[0] = word[0].toUpper();
  return words.join(u' ');
}

qint16 DuplexOfSides(const QString& sides) {
  if (sides == QLatin1String("two-sided-long-edge")) return DMDUP_VERTICAL;
  if (sides == QLatin1String("two-sided-short-edge")) return DMDUP_HORIZONTAL;
  // Anything else, an empty or unknown keyword included, counts as one-sided.
  return DMDUP_SIMPLEX;
}

QString SidesOfDuplex(qint16 duplex) {
  if (duplex == DMDUP_VERTICAL) return QStringLiteral("two-sided-long-edge");
  if (duplex == DMDUP_HORIZONTAL) return QStringLiteral("two-sided-short-edge");
  return QStringLiteral("one-sided");
}

bool IsColorMode(const QString& mode) {
  return mode == QLatin1String("color") || mode == QLatin1String("auto");
}

// A PWG media name for an option value: a PWG name, a legacy IPP name or a PPD page size.
QString MediaKeywordOf(const QString& value) {
  // The three tables are tried in turn: "iso-a4" is found as a legacy name and "A4" as a PPD size,
  // and both give iso_a4_210x297mm. A value in none of them comes back unchanged, and a later
  // search by keyword simply decides whether it matches.
  const QByteArray text = value.toUtf8();
  if (const pwg_media_t* media = pwgMediaForPWG(text.constData())) return FromUtf8(media->pwg);
  if (const pwg_media_t* media = pwgMediaForLegacy(text.constData())) return FromUtf8(media->pwg);
  if (const pwg_media_t* media = pwgMediaForPPD(text.constData())) return FromUtf8(media->pwg);
  return value;
}

TQueueResolution ParseResolution(const QString& text) {
  // "600dpi" gives 600 by 600 and "1200x600dpi" gives 1200 by 600. Other text gives a default
  // resolution, so callers test X before using it.
  static const QRegularExpression pattern(QStringLiteral("^(\\d+)(?:x(\\d+))?dpi$"));
  const auto match = pattern.match(text.trimmed().toLower());
  if (!match.hasMatch()) return {};
  const int x = match.captured(1).toInt();
  return {x, match.captured(2).isEmpty() ? x : match.captured(2).toInt()};
}

void ReadMedia(http_t* http, cups_dest_t* dest, cups_dinfo_t* info, TCupsQueue& queue) {
  int index = 0;
  for (const QString& keyword : Keywords(cupsFindDestSupported(http, dest, info, CUPS_MEDIA))) {
    // The bounds of custom sizes are no paper.
    if (keyword.startsWith(QLatin1String("custom_min_")) ||
        keyword.startsWith(QLatin1String("custom_max_")))
      continue;
    const QByteArray text = keyword.toUtf8();
    const pwg_media_t* media = pwgMediaForPWG(text.constData());
    // Without measures a medium cannot fill the width and length of a TDevMode, so it is skipped
    // and uses up no index.
    if (media == nullptr || media->width <= 0 || media->length <= 0) continue;
    ++index;
    // DMPAPER_USER marks a custom size in Validate, so no listed medium may carry that number. The
    // indexes follow the queue's order and can change when its list does.
    if (index == DMPAPER_USER) ++index;
    TQueueMedia entry;
    entry.Keyword = keyword;
    // PWG sizes are in hundredths of a millimetre: 21000 is 210 mm.
    entry.WidthMM = media->width / 100.0f;
    entry.LengthMM = media->length / 100.0f;
    entry.Index = index;
    cups_size_t size;
    const char* localized = nullptr;
    // The localized name is looked up by size, so the size has to be found first. If that fails,
    // the name comes from the keyword.
    if (cupsGetDestMediaByName(http, dest, info, text.constData(), CUPS_MEDIA_FLAGS_DEFAULT, &size))
      localized = cupsLocalizeDestMedia(http, dest, info, CUPS_MEDIA_FLAGS_DEFAULT, &size);
    // A localized name equal to the keyword is no translation, so the readable form is made here
    // instead.
    entry.Name = localized && keyword != FromUtf8(localized) ? FromUtf8(localized)
                                                             : MediaNameForShow(keyword);
    queue.Media.push_back(entry);
  }
  // The default is brought to its PWG name, because DefaultDevMode looks it up among the keywords
  // by exact comparison.
  if (ipp_attribute_t* def = cupsFindDestDefault(http, dest, info, CUPS_MEDIA))
    queue.DefaultMedia = MediaKeywordOf(FromUtf8(ippGetString(def, 0, nullptr)));
}

void ReadSources(http_t* http, cups_dest_t* dest, cups_dinfo_t* info, TCupsQueue& queue) {
  const QStringList keywords = Keywords(cupsFindDestSupported(http, dest, info, CUPS_MEDIA_SOURCE));
  for (qsizetype i = 0; i < keywords.size(); ++i) {
    const QByteArray text = keywords[i].toUtf8();
    const QString localized =
        FromUtf8(cupsLocalizeDestValue(http, dest, info, CUPS_MEDIA_SOURCE, text.constData()));
    // The position counts every keyword of the list, known ones included: an unknown source in
    // third place gets 257 + 2 = 259.
    queue.Sources.push_back(
        {keywords[i],
         localized.isEmpty() || localized == keywords[i] ? KeywordForShow(keywords[i]) : localized,
         PaperSourceID(keywords[i], static_cast<int>(i))});
  }
  if (ipp_attribute_t* def = cupsFindDestDefault(http, dest, info, CUPS_MEDIA_SOURCE))
    queue.DefaultSource = FromUtf8(ippGetString(def, 0, nullptr));
}

void ReadCapabilities(http_t* http, cups_dest_t* dest, cups_dinfo_t* info, TCupsQueue& queue) {
  ReadMedia(http, dest, info, queue);
  ReadSources(http, dest, info, queue);
  if (ipp_attribute_t* supported = cupsFindDestSupported(http, dest, info, "printer-resolution"))
    for (int i = 0; i < ippGetCount(supported); ++i)
      queue.Resolutions.push_back(ResolutionAt(supported, i));
  // The tag is checked before reading, since a default may come with a value of another type; the
  // field then keeps its initial value.
  if (ipp_attribute_t* def = cupsFindDestDefault(http, dest, info, "printer-resolution"))
    if (ippGetValueTag(def) == IPP_TAG_RESOLUTION) queue.DefaultResolution = ResolutionAt(def, 0);
  queue.Sides = Keywords(cupsFindDestSupported(http, dest, info, CUPS_SIDES));
  // value(0) gives an empty string when the queue names no default, which DuplexOfSides takes as
  // one-sided.
  queue.DefaultSides = Keywords(cupsFindDestDefault(http, dest, info, CUPS_SIDES)).value(0);
  queue.ColorModes = Keywords(cupsFindDestSupported(http, dest, info, CUPS_PRINT_COLOR_MODE));
  queue.DefaultColorMode =
      Keywords(cupsFindDestDefault(http, dest, info, CUPS_PRINT_COLOR_MODE)).value(0);
  // The two landscape values both count as landscape; the direction of the turn is not kept.
  if (ipp_attribute_t* def = cupsFindDestDefault(http, dest, info, CUPS_ORIENTATION))
    if (ippGetValueTag(def) == IPP_TAG_ENUM) {
      const int value = ippGetInteger(def, 0);
      queue.DefaultLandscape =
          value == IPP_ORIENT_LANDSCAPE || value == IPP_ORIENT_REVERSE_LANDSCAPE;
    }
  if (ipp_attribute_t* def = cupsFindDestDefault(http, dest, info, CUPS_COPIES))
    if (ippGetValueTag(def) == IPP_TAG_INTEGER) queue.DefaultCopies = ippGetInteger(def, 0);
}

}  // namespace

int PaperSourceID(const QString& keyword, int position) {
  for (const TKnownSource& known : kKnownSources)
    if (keyword == QLatin1String(known.keyword)) return known.id;
  return kFirstOtherSourceID + position;
}

QString MediaNameForShow(const QString& keyword) {
  const QByteArray text = keyword.toUtf8();
  const pwg_media_t* media = pwgMediaForPWG(text.constData());
  // PPD names that start with a digit, such as "4x6", say nothing of the unit, so the size is
  // taken from the keyword instead.
  if (media && media->ppd && !QChar(QLatin1Char(media->ppd[0])).isDigit())
    return FromUtf8(media->ppd);
  // The size part of the name: "4x6in" becomes "4 x 6 in".
  static const QRegularExpression size(QStringLiteral("_([0-9.]+)x([0-9.]+)(mm|in)$"));
  // A keyword without such an ending is shown as it stands.
  const auto match = size.match(keyword);
  if (match.hasMatch())
    return match.captured(1) + QStringLiteral(" x ") + match.captured(2) + u' ' + match.captured(3);
  return keyword;
}

QStringList CupsPrinterNames(QString* error) {
  cups_dest_t* dests = nullptr;
  const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  // Takes ownership at once, so the array is freed on return whatever happens below.
  const std::unique_ptr<cups_dest_t, TDestsDeleter> owned(dests, TDestsDeleter{count});
  QStringList names;
  for (int i = 0; i < count; ++i) {
    QString name = FromUtf8(dests[i].name);
    // An instance is a named set of options on a queue. The "name/instance" form is what Open
    // splits again.
    if (dests[i].instance) name += u'/' + FromUtf8(dests[i].instance);
    names.append(name);
  }
  if (error) error->clear();
  // A server without queues answers "not found"; only a server that fails is an error.
  const ipp_status_t status = cupsLastError();
  if (count == 0 && error && status > IPP_STATUS_OK_EVENTS_COMPLETE &&
      status != IPP_STATUS_ERROR_NOT_FOUND)
    *error = ServerError();
  return names;
}

QString TCupsQueue::Open(const QString& printerName, TCupsQueue& queue) {
  // Starts from an empty queue, so a failed call leaves no capabilities of a printer opened
  // before. An empty return text means success.
  queue = TCupsQueue();
  const QStringList parts = printerName.split(u'/');
  // value() gives an empty string for a missing part, so a name without a slash has no instance,
  // and an empty name is refused before CUPS is asked.
  const QByteArray name = parts.value(0).toUtf8();
  const QByteArray instance = parts.value(1).toUtf8();
  if (name.isEmpty()) return QStringLiteral("The printer name is invalid.");
  std::unique_ptr<cups_dest_t, TDestsDeleter> dest(
      cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.constData(),
                       instance.isEmpty() ? nullptr : instance.constData()),
      TDestsDeleter{1});
  if (!dest) {
    // libcups answers "not found" also when the server is down: ask it for its queues.
    QString serverError;
    // The names are dropped here; the call is made for its error text alone.
    CupsPrinterNames(&serverError);
    return serverError.isEmpty() ? QStringLiteral("The printer name is invalid.") : serverError;
  }
  queue.Name = printerName;
  // The options are copied into the queue, because the destination is freed when this method
  // returns.
  for (int i = 0; i < dest->num_options; ++i)
    queue.Options.insert(FromUtf8(dest->options[i].name), FromUtf8(dest->options[i].value));
  // The type is a set of bits written as a decimal number. A missing option reads as 0, so the
  // queue then counts as local.
  const int type = queue.Options.value(QStringLiteral("printer-type")).toInt();
  queue.IsRemote = (type & CUPS_PRINTER_REMOTE) != 0;
  queue.DeviceURI = queue.Options.value(QStringLiteral("device-uri"));
  queue.MakeAndModel = queue.Options.value(QStringLiteral("printer-make-and-model"));
  const std::unique_ptr<cups_dinfo_t, TDestInfoDeleter> info(
      cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest.get()));
  if (!info) return ServerError();
  ReadCapabilities(CUPS_HTTP_DEFAULT, dest.get(), info.get(), queue);
  return {};
}

quint32 TCupsQueue::SupportedFields() const {
  // These fields are reported for any queue; the ones below depend on what it lists. Validate
  // relies on this link between a field and a list that is not empty.
  quint32 fields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES;
  if (!Sources.empty()) fields |= DM_DEFAULTSOURCE;
  if (!Resolutions.empty()) fields |= DM_PRINTQUALITY | DM_YRESOLUTION;
  for (const QString& mode : ColorModes)
    if (IsColorMode(mode)) fields |= DM_COLOR;
  for (const QString& sides : Sides)
    if (sides.startsWith(QLatin1String("two-sided"))) fields |= DM_DUPLEX;
  return fields;
}

const TQueueMedia* TCupsQueue::FindMedia(int index) const {
  // The pointer leads into the queue's own list and is good until that list changes, for instance
  // when the queue is opened again.
  for (const TQueueMedia& media : Media)
    if (media.Index == index) return &media;
  return nullptr;
}

const TQueueMedia* TCupsQueue::FindMediaByKeyword(const QString& keyword) const {
  for (const TQueueMedia& media : Media)
    if (media.Keyword == keyword) return &media;
  return nullptr;
}

const TQueueSource* TCupsQueue::FindSource(int id) const {
  // The first match wins where two sources share a number.
  for (const TQueueSource& source : Sources)
    if (source.ID == id) return &source;
  return nullptr;
}

TDevMode TCupsQueue::DefaultDevMode() const {
  TDevMode mode;
  mode.dmFields = SupportedFields();
  mode.dmOrientation = DefaultLandscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  const TQueueMedia* media = FindMediaByKeyword(DefaultMedia);
  // A default that is not among the listed media gives way to the first one. With no media at all,
  // the paper fields keep their initial values.
  if (media == nullptr && !Media.empty()) media = &Media.front();
  if (media) {
    mode.dmPaperSize = static_cast<qint16>(media->Index);
    mode.dmPaperWidth = TenthsOfMm(media->WidthMM);
    mode.dmPaperLength = TenthsOfMm(media->LengthMM);
  }
  mode.dmCopies = static_cast<qint16>(qMax(1, DefaultCopies));
  for (const TQueueSource& source : Sources)
    if (source.Keyword == DefaultSource) mode.dmDefaultSource = static_cast<qint16>(source.ID);
  TQueueResolution resolution = DefaultResolution;
  // A queue may list resolutions without naming a default; the first listed one then serves.
  if (resolution.X <= 0 && !Resolutions.empty()) resolution = Resolutions.front();
  mode.dmPrintQuality = static_cast<qint16>(resolution.X);
  mode.dmYResolution = static_cast<qint16>(resolution.Y);
  mode.dmColor = IsColorMode(DefaultColorMode) ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
  mode.dmDuplex = DuplexOfSides(DefaultSides);
  return mode;
}

TDevMode TCupsQueue::StoredDevMode() const {
  // Options that are missing or match nothing leave the queue's default in place. Where two
  // options set one field, the later one below wins.
  TDevMode mode = DefaultDevMode();
  const auto option = [this](const char* name) { return Options.value(QLatin1String(name)); };
  QString media = option("media");
  // The IPP name of an option is tried first and the PPD name second; the source and the
  // resolution below follow the same pattern.
  if (media.isEmpty()) media = option("PageSize");
  // The option may hold a list such as "A4,tray-1": the first part matches a medium and sets the
  // paper, the second matches none and is sought among the sources.
  for (const QString& part : media.split(u',', Qt::SkipEmptyParts)) {
    if (const TQueueMedia* found = FindMediaByKeyword(MediaKeywordOf(part.trimmed()))) {
      mode.dmPaperSize = static_cast<qint16>(found->Index);
      mode.dmPaperWidth = TenthsOfMm(found->WidthMM);
      mode.dmPaperLength = TenthsOfMm(found->LengthMM);
    } else {
      for (const TQueueSource& source : Sources)
        if (source.Keyword.compare(part.trimmed(), Qt::CaseInsensitive) == 0)
          mode.dmDefaultSource = static_cast<qint16>(source.ID);
    }
  }
  QString source = option("media-source");
  if (source.isEmpty()) source = option("InputSlot");
  // A source named by its own option replaces one found in the media list.
  for (const TQueueSource& entry : Sources)
    if (!source.isEmpty() && entry.Keyword.compare(source, Qt::CaseInsensitive) == 0)
      mode.dmDefaultSource = static_cast<qint16>(entry.ID);
  QString resolutionText = option("printer-resolution");
  if (resolutionText.isEmpty()) resolutionText = option("Resolution");
  if (const TQueueResolution resolution = ParseResolution(resolutionText); resolution.X > 0) {
    mode.dmPrintQuality = static_cast<qint16>(resolution.X);
    mode.dmYResolution = static_cast<qint16>(resolution.Y);
  }
  if (const QString sides = option("sides"); !sides.isEmpty()) mode.dmDuplex = DuplexOfSides(sides);
  // Replaces what "sides" gave. Values other than the two tumble keywords mean one-sided.
  if (const QString duplex = option("Duplex"); !duplex.isEmpty())
    mode.dmDuplex = duplex == QLatin1String("DuplexNoTumble") ? DMDUP_VERTICAL
                    : duplex == QLatin1String("DuplexTumble") ? DMDUP_HORIZONTAL
                                                              : DMDUP_SIMPLEX;
  if (const QString color = option("print-color-mode"); !color.isEmpty())
    mode.dmColor = IsColorMode(color) ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
  if (const QString orientation = option("orientation-requested"); !orientation.isEmpty())
    mode.dmOrientation = orientation.toInt() == IPP_ORIENT_LANDSCAPE ||
                                 orientation.toInt() == IPP_ORIENT_REVERSE_LANDSCAPE
                             ? DMORIENT_LANDSCAPE
                             : DMORIENT_PORTRAIT;
  // The presence of the option is enough; its value is not read, and it outranks
  // "orientation-requested".
  if (Options.contains(QStringLiteral("landscape"))) mode.dmOrientation = DMORIENT_LANDSCAPE;
  return mode;
}

void TCupsQueue::Validate(TDevMode& mode) const {
  const quint32 supported = SupportedFields();
  if (mode.dmOrientation != DMORIENT_LANDSCAPE) mode.dmOrientation = DMORIENT_PORTRAIT;
  // An unknown paper number with usable measures becomes a custom size and keeps them. Without
  // measures, number, width and length are taken together from the defaults, so that they describe
  // the same sheet.
  if (mode.dmPaperSize != DMPAPER_USER && FindMedia(mode.dmPaperSize) == nullptr) {
    if (mode.dmPaperWidth > 0 && mode.dmPaperLength > 0) {
      mode.dmPaperSize = DMPAPER_USER;
    } else {
      const TDevMode defaults = DefaultDevMode();
      mode.dmPaperSize = defaults.dmPaperSize;
      mode.dmPaperWidth = defaults.dmPaperWidth;
      mode.dmPaperLength = defaults.dmPaperLength;
    }
  }
  if (mode.dmCopies < 1) mode.dmCopies = 1;
  // No source has the number 0, so JobOptions finds none for it and sends no source.
  if (!(supported & DM_DEFAULTSOURCE) || FindSource(mode.dmDefaultSource) == nullptr)
    mode.dmDefaultSource = 0;
  if (!(supported & DM_PRINTQUALITY)) {
    mode.dmPrintQuality = 0;
    mode.dmYResolution = 0;
  } else {
    // front() needs a list that is not empty; SupportedFields sets DM_PRINTQUALITY just in that
    // case.
    TQueueResolution chosen = DefaultResolution.X > 0 ? DefaultResolution : Resolutions.front();
    if (mode.dmPrintQuality > 0) {
      // A mode that gives one resolution means it for both directions.
      const int wantedY = mode.dmYResolution > 0 ? mode.dmYResolution : mode.dmPrintQuality;
      // The nearest horizontal resolution, then the nearest vertical one.
      std::pair<int, int> best{-1, -1};
      for (const TQueueResolution& r : Resolutions) {
        // Pairs compare by their first member, then their second. For 700 by 700 among 300x300,
        // 600x600 and 1200x600 the distances are (400, 400), (100, 100) and (500, 100), so 600x600
        // is chosen.
        const std::pair<int, int> distance{std::abs(r.X - mode.dmPrintQuality),
                                           std::abs(r.Y - wantedY)};
        // A first member of -1 means nothing chosen yet. On a tie the earlier entry stays: 450
        // lies as near to 300 as to 600, and the one listed first wins.
        if (best.first < 0 || distance < best) {
          best = distance;
          chosen = r;
        }
      }
    }
    mode.dmPrintQuality = static_cast<qint16>(chosen.X);
    mode.dmYResolution = static_cast<qint16>(chosen.Y);
  }
  if (!(supported & DM_COLOR) || (mode.dmColor != DMCOLOR_COLOR)) mode.dmColor = DMCOLOR_MONOCHROME;
  // DM_DUPLEX tells that some two-sided mode exists, not which one, so the wanted edge is checked
  // against the list as well.
  if (!(supported & DM_DUPLEX) || !Sides.contains(SidesOfDuplex(mode.dmDuplex)))
    mode.dmDuplex = DMDUP_SIMPLEX;
}

TJobOptions TCupsQueue::JobOptions(const TDevMode& mode) const {
  // An option that does not apply is left out rather than sent empty, which leaves the choice to
  // the queue.
  TJobOptions options;
  // A listed medium goes by its keyword. Other sizes are in tenths of a millimetre: 1015 by 1520
  // becomes "Custom.101.5x152mm".
  if (const TQueueMedia* media = FindMedia(mode.dmPaperSize)) {
    options.append({QStringLiteral("media"), media->Keyword});
  } else if (mode.dmPaperWidth > 0 && mode.dmPaperLength > 0) {
    options.append({QStringLiteral("media"), QStringLiteral("Custom.%1x%2mm")
                                                 .arg(mode.dmPaperWidth / 10.0)
                                                 .arg(mode.dmPaperLength / 10.0)});
  }
  if (const TQueueSource* source = FindSource(mode.dmDefaultSource))
    options.append({QStringLiteral("media-source"), source->Keyword});
  if (mode.dmPrintQuality > 0 && !Resolutions.empty()) {
    const int y = mode.dmYResolution > 0 ? mode.dmYResolution : mode.dmPrintQuality;
    // Gives "600dpi" for equal values and "1200x600dpi" otherwise, the two forms that
    // ParseResolution reads.
    options.append({QStringLiteral("printer-resolution"),
                    y == mode.dmPrintQuality
                        ? QStringLiteral("%1dpi").arg(mode.dmPrintQuality)
                        : QStringLiteral("%1x%2dpi").arg(mode.dmPrintQuality).arg(y)});
  }
  // A queue that prints no second side gets no such option at all, not even "one-sided".
  if (mode.dmDuplex > 0 && (SupportedFields() & DM_DUPLEX))
    options.append({QStringLiteral("sides"), SidesOfDuplex(mode.dmDuplex)});
  if (mode.dmColor > 0 && (SupportedFields() & DM_COLOR))
    options.append({QStringLiteral("print-color-mode"), mode.dmColor == DMCOLOR_COLOR
                                                            ? QStringLiteral("color")
                                                            : QStringLiteral("monochrome")});
  return options;
}

}  // namespace kp
