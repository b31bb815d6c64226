// What a meta label prints: labels at the start and end of the job and of each group of
// records and for each record, or a script that builds the print list.
#pragma once

#include "foundation/JsonHelpers.h"
#include "template/MetaLabelStructureElements.h"
#include "template/TemplateTypes.h"

#include <QString>

#include <array>
#include <memory>

namespace kp {

class TLabelTemplate;

// Setters, and entries added to or removed from a section, report lctData to the template.
class TMetaLabelStructure {
 public:
  static constexpr int kSectionCount = 5;

  explicit TMetaLabelStructure(TLabelTemplate* owner);
  TMetaLabelStructure(const TMetaLabelStructure&) = delete;
  TMetaLabelStructure& operator=(const TMetaLabelStructure&) = delete;
  virtual ~TMetaLabelStructure();

  TLabelTemplate* Owner() const { return fOwner; }
  void SetOwner(TLabelTemplate* owner) { fOwner = owner; }

  TMetaLabelStructureType StructureType() const { return fStructureType; }
  void SetStructureType(TMetaLabelStructureType value) { Store(fStructureType, value); }
  // The script of mtstScript; its content-type marker chooses the language.
  QString Script() const { return fScript; }
  void SetScript(const QString& value) { Store(fScript, value); }
  // "Group by label when printing": stored and edited, read by no print road.
  bool GroupByTemplate() const { return fGroupByTemplate; }
  void SetGroupByTemplate(bool value) { Store(fGroupByTemplate, value); }

  // The sections by index 0 to 4, in the order of the five accessors below; the range error
  // outside.
  TMetaLabelStructureElements& Items(int index) const;
  TMetaLabelStructureElements& StartJobTemplates() const { return *fSections[0]; }
  TMetaLabelStructureElements& StartGroupTemplates() const { return *fSections[1]; }
  TMetaLabelStructureElements& PrimaryTemplates() const { return *fSections[2]; }
  TMetaLabelStructureElements& EndGroupTemplates() const { return *fSections[3]; }
  TMetaLabelStructureElements& EndJobTemplates() const { return *fSections[4]; }

  // mtstNormal, an empty Pascal script, no grouping, five empty sections.
  void Clear();
  // Copies of the source's entries in the same sections, owned by this structure.
  void Assign(const TMetaLabelStructure& source);

  // The section that holds the entry (by identity); none when no section holds it.
  TMetaLabelStructureElements* GetElementList(const TMetaLabelStructureElement* element) const;
  // 0 to 4; -1 when no section holds the entry.
  int GetElementListIndex(const TMetaLabelStructureElement* element) const;
  // The entry's index within its section; -1 when no section holds it.
  int GetElementIndex(const TMetaLabelStructureElement* element) const;

  // The entry's label: its own location when a file is there, else a label of the same file
  // name beside the meta label (the folder of its LocationOnLoad) or in the labels folder.
  QString ResolveElementLocation(const TMetaLabelStructureElement& element) const;
  // Replaces every entry's location by its resolution, without reports.
  void ResolveAllElementLocations();

  void DoOnChange();

  // The object of the label file; error text, always empty.
  QString ToJSON(Json& obj) const;
  int LabelTemplateVersion() const;

 private:
  template <class V>
  void Store(V& field, const V& value) {
    if (field == value) return;
    field = value;
    DoOnChange();
  }

  TLabelTemplate* fOwner = nullptr;  // not owned
  TMetaLabelStructureType fStructureType = mtstNormal;
  QString fScript;
  bool fGroupByTemplate = false;
  std::array<std::unique_ptr<TMetaLabelStructureElements>, kSectionCount> fSections;
};

}  // namespace kp
