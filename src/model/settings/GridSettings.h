// The saved column layout of a grid (names, widths, visibility, frozen columns), kept as
// "grid_settings__" + the grid's name + ".json" in the user-settings folder.
#pragma once

#include "foundation/JsonHelpers.h"

#include <QString>

#include <memory>
#include <vector>

namespace kp {

class TGridColumnProps {
 public:
  void CLear() { *this = TGridColumnProps(); }

  QString Name;  // the column's field name
  int Width = 100;
  bool Visible = true;
};

class TGridColumnPropsList {
 public:
  void CLear() { Items.clear(); }
  // The first entry of that name (ASCII letters compared without case), or none.
  TGridColumnProps* GetProp(const QString& fieldName) const;

  std::vector<std::unique_ptr<TGridColumnProps>> Items;
};

class TGridSettings {
 public:
  TGridSettings() = default;
  explicit TGridSettings(const QString& name) : Name(name) {}

  // No columns, one frozen column; the name stays.
  void Clear();
  // The user-settings folder, "grid_settings__", the name safe for a file name (slashes as
  // '-') and ".json".
  QString GetFileName() const;

  // Replace the columns with those of the text or object. Errors read "Error reading
  // GridSettings: " and the message; the columns read before a failure are kept.
  void FromJSON(const QString& jsonData, QString& error);
  void FromJSON(const Json& obj, QString& error);
  void ToJSON(Json& obj, QString& error) const;

  // A missing or unreadable file is no error: it is logged as information and the settings
  // stay. A file that does not read is reported and logged (not on the first run).
  void LoadFromFile(QString& error);
  // Writes into the existing user-settings folder; a failure is reported and logged.
  void SaveToFile(QString& error) const;

  QString Name;
  TGridColumnPropsList Columns;
  int FrozenCols = 1;
};

}  // namespace kp
