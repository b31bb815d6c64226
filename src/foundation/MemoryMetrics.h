// One log line with the process's memory and handle use, written at start-up and while
// printing; the allocator's set-up for printing.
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

// Keeps the memory freed between pages for the next, with the C library's allocator: blocks up
// to 32 MiB come from the heap rather than from mappings of their own, and the heap is not
// trimmed below 64 MiB of free space. Each page's writer and barcode encoder otherwise map,
// touch and unmap fresh pages. With tcmalloc, the threads' caches of freed blocks hold 16 MiB
// together at most (half its default), unless TCMALLOC_MAX_TOTAL_THREAD_CACHE_BYTES says
// otherwise: what a print's many threads keep there no other thread takes. Called once at
// program start, before threads run.
void KeepFreedMemoryForReuse();

// Gives the memory that is free in the allocator's heaps back to the system, once a long job
// freed its pages: with tcmalloc (the printing programs link it) its free spans are released, with
// the C library's allocator its heaps are trimmed (all but the top of each thread's heap). Either
// keeps freed pages otherwise, so that over the jobs of a long print the heaps of its many
// threads would keep growing.
void GiveBackFreedMemory();

}  // namespace kp
