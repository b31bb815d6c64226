/*
 * Tests the two kinds of lock in turn, flock by trying to take it and record locks by asking with
 * F_GETLK, as one call need not report the other's locks.
 */
#include "foundation/FileLockProbe.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace kp {

bool IsDescriptorHeldByAnotherProgram(int fd, bool exclusive, bool forWriting) {
  if (fd < 0) return false;
  if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0 && errno == EWOULDBLOCK)
    return true;
  // The probe's own flock goes again at once: it would keep a writer waiting.
  ::flock(fd, LOCK_UN);
  struct flock range {};
  // F_GETLK changes l_type to F_UNLCK when nothing conflicts, so the type set here is only the
  // question.
  range.l_type = exclusive && forWriting ? F_WRLCK : F_RDLCK;
  range.l_whence = SEEK_SET;
  return ::fcntl(fd, F_GETLK, &range) == 0 && range.l_type != F_UNLCK;
}

bool IsFileHeldByAnotherProgram(const QString& path) {
  const int fd =
      ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  const bool held = IsDescriptorHeldByAnotherProgram(fd, false, false);
  ::close(fd);
  return held;
}

}  // namespace kp
