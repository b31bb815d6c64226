// One log line with the process's memory and handle use, written at start-up and while
// printing.
#pragma once

#include <QString>

namespace kp {

// "Memory metrics: GDI Handles=..; USER Handles=..; Private Memory=.. MB; Free Memory=.. MB":
// private bytes in MiB rounded to the nearest (halves to even), free bytes in whole MiB.
QString FormatMemoryMetrics(qint64 gdiHandles, qint64 userHandles, qint64 privateBytes,
                            qint64 freeBytes);
// The line for this process: the handle counts are the process's open file descriptors and
// 0 (the system has no window-object handles), private data memory and the memory the system
// has available. Writes nothing when the figures cannot be read.
void LogMemoryMetrics();

}  // namespace kp
