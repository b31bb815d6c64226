/*
 * Collects error codes and answers questions about them by group and severity. A unit stores its
 * code and creation time; group, severity and message key come from a table indexed by the code.
 * The queries walk the units in stored order, which decides the numbering in ToText and which unit
 * FindMostSevere returns.
 */
#include "print/settings/ErrorUnitStorage.h"

#include "foundation/LangConst.h"

#include <QStringList>

namespace kp {

namespace {

struct TErrorCodeInfo {
  int group;
  TErrorUnitType severity;
  const char* messageKey;
};

// The code is the row index, so the order of rows matters: code 4 is a warning of group 1 with
// cMsg638. Codes from 6 up have no row and count as errors of group 4.
const TErrorCodeInfo kCodes[] = {
    {0, esetError, "cMsg116"}, {0, esetError, "cMsg115"},   {1, esetError, "cMsg111"},
    {2, esetError, "cMsg111"}, {1, esetWarning, "cMsg638"}, {3, esetWarning, "cMsg642"},
};
constexpr std::uint8_t kCodeCount = sizeof(kCodes) / sizeof(kCodes[0]);

// Blanks and control characters off both ends.
QString TrimControls(const QString& text) {
  qsizetype first = 0;
  qsizetype last = text.size();
  while (first < last && text[first].unicode() <= u' ') ++first;
  while (last > first && text[last - 1].unicode() <= u' ') --last;
  return text.mid(first, last - first);
}

}  // namespace

TErrorUnit::TErrorUnit(std::uint8_t code) : Code(code), CreationTime(NowDateTime()) {}

void TErrorUnit::Assign(const TErrorUnit& source) {
  Code = source.Code;
  CreationTime = source.CreationTime;
}

int TErrorUnit::GetGroup() const { return Code < kCodeCount ? kCodes[Code].group : 4; }

TErrorUnitType TErrorUnit::GetSeverity() const {
  return Code < kCodeCount ? kCodes[Code].severity : esetError;
}

QString TErrorUnit::GetMessage() const {
  if (Code >= kCodeCount) return QStringLiteral("Unknown error.");
  return GetLangConst(QString::fromLatin1(kCodes[Code].messageKey));
}

void TErrorUnitStorage::Add(std::uint8_t code) {
  // A repeated code leaves the first unit with its place and creation time.
  if (FindByCode(code) == nullptr) fItems.push_back(std::make_unique<TErrorUnit>(code));
}

int TErrorUnitStorage::Remove(std::uint8_t code) {
  for (std::size_t i = 0; i < fItems.size(); ++i) {
    if (fItems[i]->Code != code) continue;
    fItems.erase(fItems.begin() + static_cast<std::ptrdiff_t>(i));
    // The position the unit had before the later ones moved up.
    return static_cast<int>(i);
  }
  return -1;
}

void TErrorUnitStorage::Assign(const TErrorUnitStorage& source) {
  // Clear would otherwise empty the source as well.
  if (&source == this) return;
  Clear();
  for (const auto& item : source.fItems) {
    auto copy = std::make_unique<TErrorUnit>(item->Code);
    // The constructor stamped the present time; this brings back the source's.
    copy->Assign(*item);
    fItems.push_back(std::move(copy));
  }
}

// kAnyErrorCode, kAnyErrorGroup and esetUnknown each switch off their own test; the remaining
// tests must all hold for the same unit.
bool TErrorUnitStorage::Exists(std::uint8_t code, int group, TErrorUnitType severity) const {
  for (const auto& item : fItems) {
    if (code != kAnyErrorCode && item->Code != code) continue;
    if (group != kAnyErrorGroup && item->GetGroup() != group) continue;
    if (severity != esetUnknown && item->GetSeverity() != severity) continue;
    return true;
  }
  return false;
}

const TErrorUnit* TErrorUnitStorage::FindByCode(std::uint8_t code) const {
  for (const auto& item : fItems)
    if (item->Code == code) return item.get();
  return nullptr;
}

const TErrorUnit* TErrorUnitStorage::FindMostSevere(int group) const {
  const TErrorUnit* warning = nullptr;
  for (const auto& item : fItems) {
    if (group != kAnyErrorGroup && item->GetGroup() != group) continue;
    if (item->GetSeverity() == esetError) return item.get();
    // A later warning replaces an earlier one, so codes 4 then 5 give unit 5 when the group is
    // open, while the first error ends the search at once.
    if (item->GetSeverity() == esetWarning) warning = item.get();
  }
  return warning;
}

TErrorUnitType TErrorUnitStorage::GetSeverity(int group) const {
  const TErrorUnit* found = FindMostSevere(group);
  return found ? found->GetSeverity() : esetUnknown;
}

QString TErrorUnitStorage::GetMessageByCode(std::uint8_t code) const {
  const TErrorUnit* found = FindByCode(code);
  return found ? found->GetMessage() : QString();
}

QString TErrorUnitStorage::ToText(int group, TErrorUnitType severity, int style) const {
  QStringList messages;
  for (const auto& item : fItems) {
    if (group != kAnyErrorGroup && item->GetGroup() != group) continue;
    if (severity != esetUnknown && item->GetSeverity() != severity) continue;
    messages.append(TrimControls(item->GetMessage()));
  }
  // A single message gets no number or dash; two in style 0 become "1. A" and "2. B"; none gives
  // an empty text.
  if (messages.size() == 1) return messages.front();
  QStringList lines;
  for (qsizetype i = 0; i < messages.size(); ++i)
    lines.append(
        (style == 0 ? QString::number(i + 1) + QStringLiteral(". ") : QStringLiteral("- ")) +
        messages[i]);
  return lines.join(QStringLiteral("\r\n"));
}

}  // namespace kp
