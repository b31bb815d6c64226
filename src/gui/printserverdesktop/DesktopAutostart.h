// The desktop print server's start with the user's desktop session: an XDG autostart entry
// (<config home>/autostart/*.desktop) whose command runs this program with printServerDesktop,
// and the older entry with the command word apiserver, which is still recognised.
#pragma once

#include <QString>

namespace kp {

inline constexpr char kAutostartEntryName[] = "KestrelpadPrintServerDesktop26";
inline constexpr char kOlderAutostartEntryName[] = "KestrelpadAPIServer26";
inline constexpr quint32 kDefaultAPIServerPort = 42103;

// $XDG_CONFIG_HOME/autostart, else ~/.config/autostart; with a trailing "/".
QString AutostartFolder();
// The quoted program, a blank and the command word, then " --apiServerPort N" when the port is
// not the default one.
QString AutostartCommand(const QString& program, const QString& commandWord, quint32 port);

// Writes the entry (enable) or removes it and the older one; false when that failed.
bool SetAutostart(bool enable, const QString& program, quint32 port);
// The entry runs this program with printServerDesktop and the port, or the older entry does so
// with apiserver. Any error yields false.
bool IsAutostartSet(const QString& program, quint32 port);

}  // namespace kp
