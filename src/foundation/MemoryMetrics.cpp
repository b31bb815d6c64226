/*
 * Measures the process and the system for one log line, and sets how the allocator holds freed
 * memory. LogMemoryMetrics gathers the figures, FormatMemoryMetrics turns them into text, and the
 * log takes the result. The two allocator routines look tcmalloc's functions up by name at run
 * time, so the code needs no link to that library.
 */
#include "foundation/MemoryMetrics.h"

#include "foundation/Exceptions.h"
#include "foundation/LogSaver.h"
#include "foundation/SystemUtils.h"

#include <QDir>
#include <QFile>

#include <cmath>
#include <cstddef>
#include <cstdlib>

#include <dlfcn.h>
#include <malloc.h>

namespace kp {

namespace {

// What tcmalloc's thread caches hold together at most (KeepFreedMemoryForReuse).
constexpr std::size_t kThreadCachesBytes = std::size_t(16) << 20;

// MemAvailable of /proc/meminfo in bytes; -1 when it cannot be read.
qint64 AvailableMemoryBytes() {
  QFile file(QStringLiteral("/proc/meminfo"));
  if (!file.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : file.readAll().split('\n')) {
    if (!line.startsWith("MemAvailable:")) continue;
    bool ok = false;
    // The label is 13 characters long, and the unit after the number is cut off: "MemAvailable:
    // 2048 kB" leaves "2048", which gives 2097152 bytes.
    const qint64 kib = line.mid(13).trimmed().split(' ').value(0).toLongLong(&ok);
    return ok ? kib * 1024 : -1;
  }
  return -1;
}

}  // namespace

QString FormatMemoryMetrics(qint64 gdiHandles, qint64 userHandles, qint64 privateBytes,
                            qint64 freeBytes) {
  // Dividing as floating point keeps the fraction for nearbyint: 1.5 MiB and 2.5 MiB both print as
  // 2 in the default rounding mode. The free bytes use integer division instead, so 1.9 MiB prints
  // as 1.
  const double privateMiB = static_cast<double>(privateBytes) / 1024 / 1024;
  return QStringLiteral(
             "Memory metrics: GDI Handles=%1; USER Handles=%2; Private Memory=%3 MB; "
             "Free Memory=%4 MB")
      .arg(gdiHandles)
      .arg(userHandles)
      .arg(static_cast<qint64>(std::nearbyint(privateMiB)))
      .arg(freeBytes / 1024 / 1024);
}

void LogMemoryMetrics() {
  try {
    const qint64 privateBytes = GetProcessPagefileUsage();
    const qint64 freeBytes = AvailableMemoryBytes();
    if (privateBytes < 0 || freeBytes < 0) return;
    const qint64 descriptors = QDir(QStringLiteral("/proc/self/fd"))
                                   .entryList(QDir::NoDotAndDotDot | QDir::AllEntries)
                                   .size();
    AddToLog(FormatMemoryMetrics(descriptors, 0, privateBytes, freeBytes), lmtInfo);
  } catch (...) {
    AddToLog(QStringLiteral("Memory metrics: ") + CurrentExceptionMessage(), lmtError);
  }
}

void KeepFreedMemoryForReuse() {
  // Setting either threshold also turns off the C library's own adjustment of both while the
  // program runs, so these values stay in force.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  using TSetProperty = int (*)(const char*, std::size_t);
  const auto setProperty =
      reinterpret_cast<TSetProperty>(dlsym(RTLD_DEFAULT, "MallocExtension_SetNumericProperty"));
  // A limit that the user set in the environment wins over this one.
  if (setProperty != nullptr && std::getenv("TCMALLOC_MAX_TOTAL_THREAD_CACHE_BYTES") == nullptr)
    setProperty("tcmalloc.max_total_thread_cache_bytes", kThreadCachesBytes);
}

void GiveBackFreedMemory() {
  // tcmalloc's, when it is the allocator (the tests run with the C library's).
  using TRelease = void (*)();
  // A static local, so the lookup is done once, and threads that arrive together wait for it.
  static const auto release =
      reinterpret_cast<TRelease>(dlsym(RTLD_DEFAULT, "MallocExtension_ReleaseFreeMemory"));
  if (release != nullptr) {
    release();
    return;
  }
  malloc_trim(0);
}

}  // namespace kp
