// Our small CommonJS `require`: modules built into the program by name, then files found beside
// the requiring module (names starting "./", "../" or "/") or in the search folders. A module
// runs once per global object; later requires get its cached `module.exports`.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <jsapi.h>

namespace kp::js {

class TJsModules {
 public:
  // A module served by name before any file (its errors name the file "<name>.js").
  void AddBuiltIn(const QString& name, const QString& source) { builtIn_[name] = source; }
  void SetSearchPath(const QStringList& folders) { searchPath_ = folders; }
  const QStringList& SearchPath() const { return searchPath_; }

  // Defines the global `require` on a new global object.
  bool Install(JSContext* cx, JS::HandleObject global) const;

 private:
  friend struct TJsModuleLoader;
  QHash<QString, QString> builtIn_;
  QStringList searchPath_;
};

}  // namespace kp::js
