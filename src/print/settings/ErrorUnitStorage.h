// The problems found while print settings are turned into drawing parameters: six codes, each
// with its group (where the preview shows it), its severity and its message.
#pragma once

#include "foundation/Conversions.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace kp {

// esetUnknown is "none" as a result and "any" as a filter.
enum TErrorUnitType : std::uint8_t { esetError, esetWarning, esetUnknown };

// Filter values that match every group and every code.
inline constexpr int kAnyErrorGroup = 4;
inline constexpr std::uint8_t kAnyErrorCode = 6;

class TErrorUnit {
 public:
  // Stores the code and the local time of now.
  explicit TErrorUnit(std::uint8_t code);

  void Assign(const TErrorUnit& source);
  // 0 label counts, 1 label size, 2 label position, 3 page size; 4 for an unknown code.
  int GetGroup() const;
  TErrorUnitType GetSeverity() const;
  // In the current language; "Unknown error." for an unknown code.
  QString GetMessage() const;

  std::uint8_t Code = 0;
  TDateTime CreationTime = 0;
};

// In the order added; a code is stored once.
class TErrorUnitStorage {
 public:
  TErrorUnitStorage() = default;
  TErrorUnitStorage(const TErrorUnitStorage&) = delete;
  TErrorUnitStorage& operator=(const TErrorUnitStorage&) = delete;

  // Nothing when the code is stored already.
  void Add(std::uint8_t code);
  // The former index of the first problem with the code, or -1.
  int Remove(std::uint8_t code);
  void Clear() { fItems.clear(); }
  // Copies of the source's problems in order, with their creation times.
  void Assign(const TErrorUnitStorage& source);

  int Count() const { return static_cast<int>(fItems.size()); }
  const TErrorUnit& Items(int index) const { return *fItems.at(static_cast<std::size_t>(index)); }
  bool HasAny() const { return !fItems.empty(); }
  bool HasErrors() const { return GetSeverity(kAnyErrorGroup) == esetError; }
  // Each argument may be its "any" value.
  bool Exists(std::uint8_t code, int group, TErrorUnitType severity) const;
  const TErrorUnit* FindByCode(std::uint8_t code) const;
  // Over the problems of the group in order: the first error, else the last warning, else none.
  const TErrorUnit* FindMostSevere(int group) const;
  TErrorUnitType GetSeverity(int group) const;
  QString GetMessageByCode(std::uint8_t code) const;
  // The trimmed messages of the matching problems; several are joined by CR LF, each line
  // numbered ("1. ") with style 0 or dashed ("- ") with style 1. One message stands alone.
  QString ToText(int group, TErrorUnitType severity, int style) const;

 private:
  std::vector<std::unique_ptr<TErrorUnit>> fItems;
};

}  // namespace kp
