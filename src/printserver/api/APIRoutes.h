// The routes of the REST API as one table: method, path or path prefix, the access it needs and
// its handler. Every server has the standard rows; the designer adds its own when it builds its
// server. The next route is one handler and one row.
#pragma once

#include "model/users/User.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace kp {

class TAPIParams;
class TTCPHttpThrd;
class TUser;

enum class TAPIAccess : std::uint8_t {
  Open,       // answered without a key
  Key,        // a user with the CLI and API right
  Execution,  // as Key, and run in the trigger's execution bracket after the request body
};

// What a handler gets; the user is none on open routes.
struct TAPICall {
  TTCPHttpThrd& Connection;
  TAPIParams& Params;
  const QString& Path;
  TUser* User;
};

struct TAPIRoute {
  QString Method;  // lower case; empty: any method
  QString Path;    // compared without regard to case
  bool Prefix = false;
  TAPIAccess Access = TAPIAccess::Execution;
  // Needed besides the CLI and API right, on execution routes; urUnknown: none.
  TUserRole Right = urUnknown;
  // The error text, empty when it was answered (as TTCPHttpThrd::ProcessHttpRequest).
  std::function<QString(TAPICall& call)> Handler;
};

class TAPIRoutes {
 public:
  // The routes of every REST API server.
  static TAPIRoutes Standard();

  // A row of the same method, path and prefix flag replaces the one there.
  void Add(TAPIRoute route);
  // The route of a request: a row naming the method before one for any method, then an exact
  // path before a prefix, a longer prefix before a shorter one. None for an unknown route,
  // which runs as an execution that answers "Unknown URI".
  const TAPIRoute* Find(const QString& method, const QString& path) const;

 private:
  std::vector<TAPIRoute> routes_;
};

}  // namespace kp
