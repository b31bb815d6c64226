// What the program's core objects do differently in each program: one record a program (the
// designer, the designer's desktop print server mode, the print server), read by the steps of
// the row list (CoreObjectRows.h).
#pragma once

namespace kp {

struct TProgramProfile {
  const char* Name;
  // No log-on: the run works as the administrator, the only user it keeps.
  bool LogsOnAsAdministrator = false;
  // The program writes its user settings file: it reads the file even when there was none
  // (its first save wrote it) and shows what went wrong reading it. One that writes none (the
  // print server's service makes them read-only) runs on the defaults without a file and shows
  // nothing.
  bool WritesUserSettings = true;
  // Its labels share one print data unless the user settings say otherwise: the program's
  // import context, which tasks and scripts reach.
  bool HasSharedImportContext = true;
  // The print context's switches (PrintContext.h): the print servers make device contexts on
  // the calling thread and print for their requests whatever the user's allowed printers; the
  // desktop print server fills pages for five minutes at most, so that a request cannot hold
  // the designer for long.
  bool CreatesDeviceContextsOnCallingThread = false;
  bool ChecksAllowedPrinters = true;
  int PageFillingLimitSec = 0;
  // The desktop's services of the run: the notification centre, the internet check (which the
  // usage statistics at exit wait for) and, in the main modes, the update engine. The print
  // server's service runs without a desktop and sends nothing.
  bool UsesDesktopServices = true;
};

inline constexpr TProgramProfile kDesignerProfile{.Name = "designer"};
inline constexpr TProgramProfile kDesktopPrintServerProfile{
    .Name = "desktop print server",
    .CreatesDeviceContextsOnCallingThread = true,
    .ChecksAllowedPrinters = false,
    .PageFillingLimitSec = 300,
};
inline constexpr TProgramProfile kPrintServerProfile{
    .Name = "print server",
    .LogsOnAsAdministrator = true,
    .WritesUserSettings = false,
    .HasSharedImportContext = false,
    .CreatesDeviceContextsOnCallingThread = true,
    .ChecksAllowedPrinters = false,
    .UsesDesktopServices = false,
};

}  // namespace kp
