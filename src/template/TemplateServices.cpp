/*
 * Picks the installed services or a built-in plain fallback, and holds the default font name for
 * the process.
 */
#include "template/TemplateServices.h"

#include "template/TemplateContext.h"

namespace kp {

namespace {

// Local to the function, so the name exists at its first use, even during static initialisation.
QString& DefaultFontNameStore() {
  static QString name = QStringLiteral("Arial");
  return name;
}

}  // namespace

std::unique_ptr<ILabelImportSettings> TPlainTemplateServices::CreateImportSettings(
    TLabelTemplate* owner) const {
  return std::make_unique<TStoredImportSettings>(owner);
}

QString TPlainTemplateServices::RenderTextWithFormulas(const QString& text,
                                                       const TDataRec* record) const {
  (void)record;
  return text;
}

const ITemplateServices& TemplateServices() {
  // Built once. The installed pointer is read on each call, so a reference kept from earlier does
  // not follow a later installation.
  static const TPlainTemplateServices plain;
  const ITemplateServices* installed = TemplateContext().Services;
  return installed ? *installed : plain;
}

QString DefaultFontName() { return DefaultFontNameStore(); }

void SetDefaultFontName(const QString& name) { DefaultFontNameStore() = name; }

}  // namespace kp
