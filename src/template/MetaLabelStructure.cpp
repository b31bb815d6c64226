/*
 * Holds the five sections of a meta label, copies them, writes them as JSON and resolves the
 * locations of their entries to files. The sections own the entries, while entries and sections
 * point back here, so a change climbs through DoOnChange to the template as lctData. Lookups of an
 * entry go through the sections in index order. Location resolution writes past the setters and so
 * reports nothing.
 */
#include "template/MetaLabelStructure.h"

#include "foundation/ContentType.h"
#include "foundation/Exceptions.h"
#include "model/settings/FolderMacros.h"
#include "template/LabelFileValues.h"
#include "template/LabelTemplate.h"
#include "template/TemplateServices.h"

#include <QFileInfo>

namespace kp {

namespace {

// The location kind without a default folder: the entry's own path is tried as it stands.
constexpr auto kOwnPathKind = static_cast<TLocationKind>(6);

// Keeps the trailing slash: "a/b" gives "a/". Without a slash lastIndexOf gives -1, so the length
// is 0 and the folder is empty.
QString FolderOf(const QString& path) { return path.left(path.lastIndexOf(u'/') + 1); }

QString FileNameOf(const QString& path) { return path.mid(path.lastIndexOf(u'/') + 1); }

}  // namespace

TMetaLabelStructure::TMetaLabelStructure(TLabelTemplate* owner) : fOwner(owner) {
  // The sections must exist before Clear, which walks them.
  for (auto& section : fSections) section = std::make_unique<TMetaLabelStructureElements>(this);
  Clear();
}

TMetaLabelStructure::~TMetaLabelStructure() {
  // Without an owner the clearing below reports nothing to a template that may itself be going
  // away.
  fOwner = nullptr;
  Clear();
  for (auto& section : fSections) section->SetOwner(nullptr);
}

TMetaLabelStructureElements& TMetaLabelStructure::Items(int index) const {
  // Tested while still signed; a negative index cast to size_t would become a huge one.
  if (index < 0 || index >= kSectionCount)
    throw TException(QStringLiteral("List index out of bounds (%1)").arg(index));
  return *fSections[static_cast<std::size_t>(index)];
}

void TMetaLabelStructure::Clear() {
  SetStructureType(mtstNormal);
  for (auto& section : fSections) section->Clear();
  SetScript(ContentTypeMarker(ctPascal));
  SetGroupByTemplate(false);
}

void TMetaLabelStructure::Assign(const TMetaLabelStructure& source) {
  // Clear would empty the source before it is copied.
  if (&source == this) return;
  Clear();
  for (int i = 0; i < kSectionCount; ++i) {
    for (const TMetaLabelStructureElement* entry : source.Items(i)) {
      auto copy = std::make_unique<TMetaLabelStructureElement>(this);
      copy->Assign(*entry);
      Items(i).Add(std::move(copy));
    }
  }
  SetStructureType(source.fStructureType);
  SetScript(source.fScript);
  SetGroupByTemplate(source.fGroupByTemplate);
}

TMetaLabelStructureElements* TMetaLabelStructure::GetElementList(
    const TMetaLabelStructureElement* element) const {
  const int index = GetElementListIndex(element);
  return index < 0 ? nullptr : &Items(index);
}

int TMetaLabelStructure::GetElementListIndex(const TMetaLabelStructureElement* element) const {
  for (int i = 0; i < kSectionCount; ++i)
    if (Items(i).IndexOf(element) >= 0) return i;
  return -1;
}

int TMetaLabelStructure::GetElementIndex(const TMetaLabelStructureElement* element) const {
  const TMetaLabelStructureElements* section = GetElementList(element);
  return section ? section->IndexOf(element) : -1;
}

QString TMetaLabelStructure::ResolveElementLocation(
    const TMetaLabelStructureElement& element) const {
  const QString own =
      ResolveTemplateLocation(element.TemplateLocation(), kOwnPathKind, QString(), true);
  if (QFileInfo(own).isFile()) return own;
  const QString metaLabelFolder =
      fOwner ? FolderOf(ExpandFolderMacros(fOwner->LocationOnLoad())) : QString();
  // Only the file name goes in, so the stored folder no longer counts: "x/a" is looked for as "a".
  // The result is returned without a test here that a file exists.
  return ResolveTemplateLocation(FileNameOf(element.TemplateLocation()), lkLabelTemplate,
                                 metaLabelFolder, true);
}

void TMetaLabelStructure::ResolveAllElementLocations() {
  for (const auto& section : fSections)
    for (TMetaLabelStructureElement* entry : *section)
      entry->StoreTemplateLocation(ResolveElementLocation(*entry));
}

void TMetaLabelStructure::DoOnChange() {
  if (fOwner) fOwner->DoOnChange(lctData);
}

int TMetaLabelStructure::LabelTemplateVersion() const { return fOwner ? fOwner->Version() : 0; }

QString TMetaLabelStructure::ToJSON(Json& obj) const {
  // In the index order of fSections; a key moved here would file a section's entries under another
  // name.
  static const char* const kSectionKeys[kSectionCount] = {"startJob", "startGroup", "primary",
                                                          "endGroup", "endJob"};
  for (int i = 0; i < kSectionCount; ++i) {
    Json section = Json::array();
    for (const TMetaLabelStructureElement* element : *fSections[static_cast<std::size_t>(i)]) {
      Json entry = Json::object();
      element->ToJSON(entry);
      section.push_back(std::move(entry));
    }
    obj[kSectionKeys[i]] = std::move(section);
  }
  obj["type"] = static_cast<int>(fStructureType);
  obj["script"] = TextToJSON(fScript);
  obj["groupByLabel"] = fGroupByTemplate;
  return {};
}

}  // namespace kp
