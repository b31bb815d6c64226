// The operating-system side of a program run: the account and computer that run it and its
// session.
#pragma once

#include <QString>

namespace kp {

class TSystemUser {
 public:
  void Clear() { *this = TSystemUser(); }
  void Assign(const TSystemUser& source) { *this = source; }

  QString SID;
  QString NameInSystem;
  QString CompName;
  bool IsSystemSessionRemote = false;
  quint32 SystemSessionID = 0;
};

}  // namespace kp
