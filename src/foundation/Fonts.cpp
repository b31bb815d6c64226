/*
 * Makes a font for a family name, with a replacement when the family is missing. CreateGPFont
 * first asks the cache of missing families, then has MakeFont try the name, and on a missing
 * family tries a metric twin or the default family and records the miss. The installed families
 * are read into a shared set, which each thread keeps until the generation number moves; loading
 * or removing the icon font and setting the default family move it. Each group of shared state has
 * a lock of its own, and two atomics spare the common path from locking.
 */
#include "foundation/Fonts.h"

#include "foundation/Conversions.h"
#include "foundation/Exceptions.h"
#include "foundation/LogSaver.h"
#include "foundation/UnresolvedFontsCache.h"

#include <QFontDatabase>
#include <QSet>

#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <optional>

namespace kp {

namespace {

// Families whose metrics the free families match, so that texts keep their measured widths.
struct TMetricTwin {
  // In lower case, because SubstituteFor compares it with the lower-case CacheKey.
  const char* family;
  const char* twin;
};
constexpr TMetricTwin kMetricTwins[] = {
    {"arial", "Liberation Sans"},
    {"helvetica", "Liberation Sans"},
    {"arial narrow", "Liberation Sans Narrow"},
    {"times new roman", "Liberation Serif"},
    {"times", "Liberation Serif"},
    {"courier new", "Liberation Mono"},
    {"courier", "Liberation Mono"},
};

enum class TFontStatus { Ok, FamilyNotFound, InvalidParameter };

QString StatusText(TFontStatus status) {
  return status == TFontStatus::FamilyNotFound ? QStringLiteral("Font family not found")
                                               : QStringLiteral("Invalid parameter");
}

QString CacheKey(const QString& familyName) { return familyName.trimmed().toLower(); }

// Missing families. Fonts are made on every drawing thread, so the cache has this lock; it is
// never held while logging.
std::mutex unresolvedFontsLock;
TUnresolvedFontsCache unresolvedFonts;
// Whether the cache holds a family: while none is missing, fonts are made without the lock.
std::atomic<bool> anyUnresolvedFont{false};

// The private icon font; the families it alone brings are not "installed".
std::mutex privateFontLock;
int privateFontId = -1;
QString privateFontFamily;
QStringList privateOnlyFamilies;

// Taken before privateFontLock when both are needed (choosing the default family).
std::mutex defaultFamilyLock;
QString defaultFamily;
bool defaultFamilyChosen = false;

std::atomic<unsigned> fontChoiceGeneration{0};

// Release here pairs with the acquire in FontChoiceGeneration, so a thread that sees the new
// number also sees the changes made before it.
void FontChoiceChanged() { fontChoiceGeneration.fetch_add(1, std::memory_order_release); }

// "Family [Foundry]" as the database lists duplicates of a family.
QString WithoutFoundry(const QString& family) {
  const qsizetype bracket = family.indexOf(QLatin1String(" ["));
  return bracket > 0 && family.endsWith(u']') ? family.left(bracket) : family;
}

QStringList InstalledFamilies() {
  QStringList families = QFontDatabase::families();
  std::lock_guard lock(privateFontLock);
  for (const QString& family : privateOnlyFamilies) families.removeAll(family);
  return families;
}

bool ListHoldsFamily(const QStringList& families, const QString& familyName) {
  for (const QString& family : families) {
    if (family.compare(familyName, Qt::CaseInsensitive) == 0 ||
        WithoutFoundry(family).compare(familyName, Qt::CaseInsensitive) == 0)
      return true;
  }
  return false;
}

TFontStatus MakeFont(const QString& familyName, int style, int unit, float emSize, QFont& font) {
  QString family = familyName;
  // Handled before the installed check, which would refuse it: InstalledFamilies hides the
  // families that the icon font alone brings. The font's own family name may differ from
  // kIconFontFamily.
  if (familyName == kIconFontFamily) {
    std::lock_guard lock(privateFontLock);
    if (privateFontId < 0) return TFontStatus::FamilyNotFound;
    family = privateFontFamily;
  } else if (!IsFontInstalled(familyName)) {
    return TFontStatus::FamilyNotFound;
  }
  if (!std::isfinite(emSize) || emSize <= 0) return TFontStatus::InvalidParameter;

  font = QFont();
  font.setFamilies({family});
  font.setBold((style & kFontStyleBold) != 0);
  font.setItalic((style & kFontStyleItalic) != 0);
  font.setUnderline((style & kFontStyleUnderline) != 0);
  font.setStrikeOut((style & kFontStyleStrikeout) != 0);
  // An inch is 72 points, so 50 document units are 50 * 72 / 300 = 12 points. Pixel-like sizes are
  // rounded, and the floor of 1 keeps a size such as 0.3 from becoming pixel size 0, which Qt does
  // not accept.
  switch (unit) {
    case kFontUnitPoint:
      font.setPointSizeF(emSize);
      break;
    case kFontUnitInch:
      font.setPointSizeF(emSize * 72.0);
      break;
    case kFontUnitDocument:
      font.setPointSizeF(emSize * 72.0 / 300.0);
      break;
    case kFontUnitMillimeter:
      font.setPointSizeF(emSize * 72.0 / 25.4);
      break;
    case kFontUnitWorld:
    case kFontUnitDisplay:
    case kFontUnitPixel: {
      int pixels = 0;
      if (!TryFloatToInt(std::round(emSize), pixels)) return TFontStatus::InvalidParameter;
      font.setPixelSize(std::max(1, pixels));
      break;
    }
    default:
      return TFontStatus::InvalidParameter;
  }
  return TFontStatus::Ok;
}

// A twin is used only if it is installed itself; otherwise the default family is taken, which is
// empty when the system has no font.
QString SubstituteFor(const QString& familyName) {
  const QString key = CacheKey(familyName);
  for (const TMetricTwin& entry : kMetricTwins) {
    if (key == QLatin1String(entry.family) && IsFontInstalled(QLatin1String(entry.twin)))
      return QLatin1String(entry.twin);
  }
  return DefaultFontFamily();
}

}  // namespace

std::optional<QFont> CreateGPFont(const QString& familyName, int style, int unit, float emSize) {
  try {
    bool knownMissing = false;
    // Reading false just before another thread sets the flag only costs a longer way: MakeFont
    // reports the missing family, and the second Contains below keeps it from being added and
    // logged again.
    if (anyUnresolvedFont.load(std::memory_order_acquire)) {
      std::lock_guard lock(unresolvedFontsLock);
      knownMissing = unresolvedFonts.Contains(familyName);
    }
    // The lock is released before this line, since SubstituteFor can log through
    // DefaultFontFamily.
    const QString family = knownMissing ? SubstituteFor(familyName) : familyName;
    QFont font;
    const TFontStatus status = MakeFont(family, style, unit, emSize, font);
    if (status == TFontStatus::Ok) return font;
    // Another family would not help against a bad size or unit, so only a missing family goes on.
    if (status != TFontStatus::FamilyNotFound) return std::nullopt;

    const QString substitute = SubstituteFor(familyName);
    const TFontStatus fallbackStatus = MakeFont(substitute, style, unit, emSize, font);
    if (fallbackStatus != TFontStatus::Ok) {
      AddToLog(QStringLiteral("Fallback font \"%1\" creation error: \"%2\".")
                   .arg(substitute, StatusText(fallbackStatus)),
               lmtError);
      return std::nullopt;
    }
    bool added = false;
    {
      std::lock_guard lock(unresolvedFontsLock);
      if (!unresolvedFonts.Contains(familyName)) {
        unresolvedFonts.Add(familyName);
        anyUnresolvedFont.store(true, std::memory_order_release);
        added = true;
      }
    }
    // Two threads that meet the same missing family at once log it once.
    if (added) {
      AddToLog(QStringLiteral("Font family \"%1\" not found. Using \"%2\" instead.")
                   .arg(familyName, substitute),
               lmtError);
    }
    return font;
  } catch (...) {
    AddToLog(QStringLiteral("Font \"%1\" creation error: \"%2\".")
                 .arg(familyName, CurrentExceptionMessage()),
             lmtError);
    return std::nullopt;
  }
}

// The installed families in lower case, with and without their foundry, as looked up for every
// font made; taken again when the program's own fonts change. Each thread keeps the set it took
// until the font choice changes: the drawing threads look families up without a lock.
static std::mutex installedCacheLock;
static std::shared_ptr<const QSet<QString>> installedCache;

// The shared set is dropped before the number moves; the other way round, a thread could see the
// new number, take the old set and keep it as current.
static void ForgetInstalledFamilies() {
  {
    std::lock_guard lock(installedCacheLock);
    installedCache.reset();
  }
  FontChoiceChanged();
}

// Threads share ownership of a const set, so a reset does not take it from one that is still
// looking names up.
static std::shared_ptr<const QSet<QString>> InstalledFamilyNames() {
  std::lock_guard lock(installedCacheLock);
  if (!installedCache) {
    auto names = std::make_shared<QSet<QString>>();
    for (const QString& family : InstalledFamilies()) {
      names->insert(family.toLower());
      names->insert(WithoutFoundry(family).toLower());
    }
    installedCache = std::move(names);
  }
  return installedCache;
}

bool IsFontInstalled(const QString& familyName) {
  struct TTaken {
    unsigned Generation = 0;
    std::shared_ptr<const QSet<QString>> Names;
  };
  thread_local TTaken taken;
  // The generation is read first: a set taken after a change is never kept as one before it.
  const unsigned generation = FontChoiceGeneration();
  // The shared set is fetched only here, after the number has moved. A new default family moves it
  // too, which merely fetches the same set again.
  if (!taken.Names || taken.Generation != generation) {
    taken.Names = InstalledFamilyNames();
    taken.Generation = generation;
  }
  return taken.Names->contains(familyName.toLower());
}

QString ChooseDefaultFontName(const QStringList& installedFamilies) {
  // The result is the spelling in this list, not the installed one: if only "DejaVu Sans [X]" is
  // present, it is "DejaVu Sans".
  for (const char* preferred : {"Arial", "Liberation Sans", "Tahoma", "DejaVu Sans"}) {
    if (ListHoldsFamily(installedFamilies, QLatin1String(preferred)))
      return QLatin1String(preferred);
  }
  if (installedFamilies.isEmpty())
    throw TException(QStringLiteral("System has no font installed."));
  return installedFamilies.first();
}

QString GetDefaultFontName() { return ChooseDefaultFontName(InstalledFamilies()); }

void SetDefaultFontFamily(const QString& familyName) {
  {
    std::lock_guard lock(defaultFamilyLock);
    defaultFamily = familyName;
    defaultFamilyChosen = true;
  }
  FontChoiceChanged();
}

unsigned FontChoiceGeneration() { return fontChoiceGeneration.load(std::memory_order_acquire); }

// The family is chosen at the first call and kept; a failure leaves defaultFamilyChosen false, so
// the next call tries again. The lock is held throughout, so other threads wait for this choice
// instead of making their own.
QString DefaultFontFamily() {
  std::lock_guard lock(defaultFamilyLock);
  if (!defaultFamilyChosen) {
    try {
      defaultFamily = GetDefaultFontName();
      defaultFamilyChosen = true;
    } catch (const TException& e) {
      AddToLog(QStringLiteral("No default font family: ") + e.Message(), lmtError);
      return QString();
    }
  }
  return defaultFamily;
}

QStringList GetInstalledFontNames() {
  QStringList names = InstalledFamilies();
  if (IsPrivateIconFontLoaded() && !names.contains(kIconFontFamily)) names << kIconFontFamily;
  return names;
}

bool LoadPrivateIconFont(const QString& fileName) {
  // The old font goes first, so that its families are not in the list taken next and mistaken for
  // installed ones. If the new load then fails, no icon font is left.
  RemovePrivateIconFont();
  const QStringList before = QFontDatabase::families();
  const int id = QFontDatabase::addApplicationFont(fileName);
  if (id < 0) return false;
  const QStringList families = QFontDatabase::applicationFontFamilies(id);
  if (families.isEmpty()) {
    QFontDatabase::removeApplicationFont(id);
    return false;
  }
  std::lock_guard lock(privateFontLock);
  privateFontId = id;
  privateFontFamily = families.first();
  privateOnlyFamilies.clear();
  for (const QString& family : families) {
    // If the system already had "Arial" and the file brings "Arial" and "Icons", only "Icons" is
    // hidden from the installed families.
    if (!before.contains(family)) privateOnlyFamilies << family;
  }
  ForgetInstalledFamilies();
  return true;
}

QString WidgetFontFamily(const QString& familyName) {
  if (familyName != kIconFontFamily) return familyName;
  std::lock_guard lock(privateFontLock);
  return privateFontId < 0 ? familyName : privateFontFamily;
}

void RemovePrivateIconFont() {
  int id = -1;
  {
    // With the id cleared first, MakeFont refuses the icon font before the database drops it.
    // privateOnlyFamilies stays until afterwards, because InstalledFamilies needs it to hide
    // families the database may still list.
    std::lock_guard lock(privateFontLock);
    id = privateFontId;
    privateFontId = -1;
    privateFontFamily.clear();
  }
  if (id >= 0) QFontDatabase::removeApplicationFont(id);
  {
    std::lock_guard lock(privateFontLock);
    privateOnlyFamilies.clear();
  }
  ForgetInstalledFamilies();
}

bool IsPrivateIconFontLoaded() {
  std::lock_guard lock(privateFontLock);
  return privateFontId >= 0;
}

}  // namespace kp
