// The fields that only the print data of a request brought (names the program knew nothing of):
// they live as long as records use them, not as long as the program, so that requests with
// names never seen before do not fill the field catalogue. A lookup of such a name anywhere
// else makes it a field of the catalogue for good, as it was before.
#pragma once

#include "model/data/FieldProps.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace kp {

class TFieldScope;

// The catalogue's part for transient fields; owned by the catalogue and kept by every scope, so
// that a scope may outlive the catalogue. Any thread; its lock is taken before the catalogue's.
class TTransientFields : public std::enable_shared_from_this<TTransientFields> {
 public:
  TTransientFields() = default;
  TTransientFields(const TTransientFields&) = delete;
  TTransientFields& operator=(const TTransientFields&) = delete;

  // The transient field of the name (its template variable name, or its field name), when
  // there is one. The caller holds lock.
  TFieldProps* FindLocked(const QString& templateVarName) const;
  TFieldProps* FindByFieldNameLocked(const QString& fieldName) const;
  // Adds a new transient field; the caller holds lock and has looked the name up.
  TFieldProps* AddLocked(std::unique_ptr<TFieldProps> field);
  // Hands the field over to a catalogue, for good. The caller holds lock.
  std::unique_ptr<TFieldProps> TakeLocked(TFieldProps* field);

  // A new, empty scope of this catalogue part.
  std::shared_ptr<TFieldScope> NewScope();
  // How many transient fields records use now.
  int Count() const;

  mutable std::mutex lock;  // guards the fields, their users and every scope's list

 private:
  friend class TFieldScope;
  struct TEntry {
    std::unique_ptr<TFieldProps> field;
    int users = 0;
  };
  // Counts a user of the field while it is transient; the caller holds lock.
  void RetainLocked(TFieldProps* field);
  // One user less; a field without users is freed. The caller holds lock.
  void ReleaseLocked(TFieldProps* field);

  std::unordered_map<QString, TEntry> byName_;  // by template variable name, ASCII case folded
  QHash<QString, TFieldProps*> byFieldName_;    // by field name, ASCII case folded
  QHash<const TFieldProps*, QString> nameOf_;   // the key of each field in byName_
};

// The transient fields that a set of records uses (one read of print data, and the records
// copied from it): each record keeps its scope, and the fields go with the last record.
class TFieldScope {
 public:
  explicit TFieldScope(std::shared_ptr<TTransientFields> owner) : owner_(std::move(owner)) {}
  ~TFieldScope();
  TFieldScope(const TFieldScope&) = delete;
  TFieldScope& operator=(const TFieldScope&) = delete;

  // The field is used by the scope's records (once counted); nothing for a field that is not
  // transient (any more).
  void Use(TFieldProps* field);
  // Whether the field is one this scope counts.
  bool Holds(const TFieldProps* field) const;

 private:
  std::shared_ptr<TTransientFields> owner_;
  // Guards used_, which changes only under owner_->lock too (taken first): a field the scope
  // counts already is known without the lock that every reader of print data shares.
  mutable std::mutex usedLock_;
  QSet<const TFieldProps*> used_;
};

// The key of a name as field names compare (ASCII letters in either case).
QString FieldNameKey(const QString& name);

}  // namespace kp
