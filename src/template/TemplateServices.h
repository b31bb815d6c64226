// What the label model needs of the layers above it (import settings, texts with formulas);
// the program's context installs their implementation in the template context.
#pragma once

#include "template/LabelImportSettings.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace kp {

class TDataRec;
class TLabelTemplate;

// The kind of a stored location, as the model's location routines take it (FolderMacros.h): it
// gives the default extension and the default folder. Other values (the meta label structure
// passes 6) have ".json" and no default folder.
enum TLocationKind : std::uint8_t {
  lkLabelTemplate = 0,
  lkUser = 1,
  lkSharedImportSettings = 2,
  lkStockLayout = 3,
  lkTask = 4,
};

class ITemplateServices {
 public:
  virtual ~ITemplateServices() = default;

  // A new, cleared import settings object owned by the label.
  virtual std::unique_ptr<ILabelImportSettings> CreateImportSettings(
      TLabelTemplate* owner) const = 0;
  // The text (without content-type marker) with every embedded {formula} replaced by its
  // result for the record. May raise the formula layer's errors.
  virtual QString RenderTextWithFormulas(const QString& text, const TDataRec* record) const = 0;
};

// Import settings kept as JSON; texts come back as written, without evaluating their formulas.
class TPlainTemplateServices : public ITemplateServices {
 public:
  std::unique_ptr<ILabelImportSettings> CreateImportSettings(TLabelTemplate* owner) const override;
  QString RenderTextWithFormulas(const QString& text, const TDataRec* record) const override;
};

// The services of the template context (TemplateContext.h); the plain ones when none are
// installed.
const ITemplateServices& TemplateServices();

// The program's default font family, given to new elements ("Arial" until start-up sets the
// one found on the system). Set it at start-up, before other threads create labels.
QString DefaultFontName();
void SetDefaultFontName(const QString& name);

}  // namespace kp
