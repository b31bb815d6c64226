// The proxy through which the program's web requests go.
#pragma once

#include <QString>

namespace kp {

class TProxyParams {
 public:
  QString Server;
  QString Username;
  QString Password;  // plain text in memory only; config.json holds it protected
  quint32 Port = 0;
  bool UseProxy = false;
  bool BasicAuthentication = false;
};

}  // namespace kp
