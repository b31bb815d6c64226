// Which priorities the print server keeps in its log database, as bits (1 information,
// 2 warning, 4 error) and as their stored comma list of "info", "warn" and "error".
#pragma once

#include <QString>

#include <cstdint>

namespace kp {

// Items are trimmed; empty and unknown items (names are case-sensitive) are ignored.
std::uint8_t StrToLogPriorities(const QString& text);
// The names of the set bits in the order info, warn, error, joined by ",".
QString LogPrioritiesToStr(std::uint8_t priorities);

}  // namespace kp
