// The base of every settings object kept as one JSON file of its own in a catalogue folder
// (users, stock layouts, tasks, shared import settings): identity, time stamps, the common
// JSON keys, and saving and loading once for all kinds.
#pragma once

#include "foundation/Conversions.h"
#include "foundation/JsonHelpers.h"

#include <QString>

#include <cstdint>

namespace kp {

enum TSaveAsType : std::uint8_t {
  satNone,      // save in place, or move to the new path
  satSaveAs,    // save under a new path and keep the old file
  satSaveCopy,  // save a copy with a new identity
};

// Kinds add their keys by overriding the object forms of ToJSON and FromJSON (calling the
// base first); the text forms and the file operations reach them through those. A derived
// constructor calls its own Clear, as the base constructor cannot.
class TCatalogItem {
 public:
  TCatalogItem() { TCatalogItem::Clear(); }
  explicit TCatalogItem(void* owner) : Owner(owner) { TCatalogItem::Clear(); }
  virtual ~TCatalogItem() = default;
  TCatalogItem(const TCatalogItem&) = delete;
  TCatalogItem& operator=(const TCatalogItem&) = delete;

  // Adds "version" (the running program's), "guid", "modifiedDate", "createDate",
  // "modifiedByComputer". Error text.
  virtual QString ToJSON(Json& obj) const;
  // Compact JSON text.
  QString ToJSON() const;
  // Clears the item first; a null object reads nothing. Error text.
  virtual QString FromJSON(const Json& obj);
  QString FromJSON(const QString& jsonData);

  // Writes one line of compact JSON (byte-order mark, CR LF) through a temporary file; then
  // satNone moves the item (the old file is deleted), satSaveAs keeps the old file, satSaveCopy
  // leaves Location and keeps the copy's new GUID. The name is used as given. Error text.
  QString SaveToFile(const QString& fileName, TSaveAsType saveAsType);
  // Reads the file (folder macros expanded); Location becomes the name as passed, also when
  // the content could not be read, but not when the file could not be read. Error text.
  QString LoadFromFile(const QString& fileName);

  // Clears, then copies the identity, the dates and the location; not Version or Owner.
  virtual void Assign(const TCatalogItem& source);
  // Empty identity and location, both dates now; Version and Owner stay.
  virtual void Clear();

  // The file name of Location without folder and extension.
  QString Name() const;

  QString Guid;
  TDateTime CreateDate = 0;
  TDateTime ModifiedDate = 0;  // set by whoever edits the item
  QString Location;
  int Version = 0;        // the program version stored in the file read
  void* Owner = nullptr;  // not owned
};

// The version number and computer name written into settings and data files: those of the
// application settings, else of the running program and machine.
int RunningProgramVersion();
QString RunningComputerName();

}  // namespace kp
