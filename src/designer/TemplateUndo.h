// The undo history of one label open in the designer: copies of the label, keyed by the
// label's modified date, from which undo and redo pick the state before or after a time.
#pragma once

#include "foundation/Conversions.h"

#include <QString>

#include <memory>
#include <vector>

namespace kp {

class TVisualLabel;

// Used from the designer's main thread only.
class TTemplateUndo {
 public:
  TTemplateUndo();
  TTemplateUndo(const TTemplateUndo&) = delete;
  TTemplateUndo& operator=(const TTemplateUndo&) = delete;
  ~TTemplateUndo();

  // Appends a copy of the label with Modified cleared.
  void Add(const TVisualLabel& label);
  // Frees every snapshot modified later than the time; -1 frees them all.
  void DeleteNewerThan(TDateTime time);
  bool CanUndo(TDateTime time) const;
  bool CanRedo(TDateTime time) const;
  // The last snapshot older than the time, or the first newer one; none at the ends. The
  // history keeps owning it: the caller copies from it.
  const TVisualLabel* Undo(TDateTime time) const;
  const TVisualLabel* Redo(TDateTime time) const;
  // What a save changes is brought into every snapshot.
  void ResetIsNew();  // called by the designer window's save, which comes later
  void SetGuid(const QString& guid);
  void SetLocation(const QString& location);
  int Count() const { return static_cast<int>(Snapshots.size()); }

  std::vector<std::unique_ptr<TVisualLabel>> Snapshots;
  // The label's modified date when it was last loaded or saved.
  TDateTime SavedModifiedDate = 0;
};

}  // namespace kp
