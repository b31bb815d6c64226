// The fields that the data-entry window asks for in its user-defined mode, each with a
// default value that may embed formulas.
#pragma once

#include "template/OwnedList.h"

#include <QString>

#include <functional>

namespace kp {

class TDataRec;

struct TUserDefinedField {
  void Clear() {
    Name.clear();
    DefaultValue.clear();
  }
  void Assign(const TUserDefinedField* source) {
    Clear();
    if (source == nullptr) return;
    Name = source->Name;
    DefaultValue = source->DefaultValue;
  }

  QString Name;
  QString DefaultValue;  // a text with embedded {formulas}
};

// Has no owner link of its own: the owning data-entry settings hear of every field added or
// removed through the membership callback.
class TUserDefinedFields : public TOwnedList<TUserDefinedField> {
 public:
  TUserDefinedFields() = default;
  ~TUserDefinedFields() override;

  void Clear() { ClearItems(); }
  // Copies of the source's fields, in order; none leaves the list empty.
  void Assign(const TUserDefinedFields* source);
  TUserDefinedField* AddField(const QString& name, const QString& defaultValue);

  // The first field of that name, ASCII letters compared ignoring case; none when none.
  TUserDefinedField* GetFieldByName(const QString& fieldName) const;
  // The field's default value, marked as text with formulas, rendered for the record; empty
  // when there is no such field. Errors of the formula layer pass to the caller.
  QString GetDefaultValueByName(const QString& fieldName, const TDataRec* dr) const;

  // Called after each field added or removed.
  void SetOnMembershipChange(std::function<void()> onChange) { fOnChange = std::move(onChange); }

 protected:
  void Notify(TUserDefinedField& item, bool added) override;

 private:
  std::function<void()> fOnChange;
};

}  // namespace kp
