// The name of the user who logged on last, kept per operating-system user in
// last_logged_in_user.json so that the log-on window can preselect it.
#pragma once

#include "foundation/JsonHelpers.h"

#include <QString>

namespace kp {

class TLastLoggedInUser {
 public:
  void Clear() { Name.clear(); }
  // "last_logged_in_user.json" in the per-user local settings folder.
  static QString GetFileName();

  // Each returns the error text. Loading logs its error except on the program's first run;
  // saving always logs it.
  QString LoadFromFile();
  QString SaveToFile() const;

  void ToJSON(Json& obj) const;
  QString FromJSON(const Json& obj);
  QString FromJSON(const QString& text);

  QString Name;
};

}  // namespace kp
