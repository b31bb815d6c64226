// The paper sources (bins) of a printer.
#pragma once

#include <QString>

#include <memory>
#include <vector>

namespace kp {

class TPaperSource {
 public:
  void Assign(const TPaperSource& source) { *this = source; }

  QString Name;
  int ID = -1;  // the printer's bin identifier
};

class TPaperSources {
 public:
  // Copies of the source's items in place of the own ones; nothing when it is this list.
  void Assign(const TPaperSources& source);
  void Clear() { Items.clear(); }
  // The first item with that ID; else none when returnNilIfIDNotExists or the list is empty,
  // otherwise the first item.
  TPaperSource* FindPaperSourceByID(int id, bool returnNilIfIDNotExists) const;

  std::vector<std::unique_ptr<TPaperSource>> Items;
};

}  // namespace kp
