#include "template/TemplateServices.h"

namespace kp {

namespace {

std::unique_ptr<ITemplateServices>& RegisteredServices() {
  static std::unique_ptr<ITemplateServices> services = std::make_unique<TPlainTemplateServices>();
  return services;
}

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

const ITemplateServices& TemplateServices() { return *RegisteredServices(); }

void SetTemplateServices(std::unique_ptr<ITemplateServices> services) {
  RegisteredServices() =
      services ? std::move(services) : std::make_unique<TPlainTemplateServices>();
}

QString DefaultFontName() { return DefaultFontNameStore(); }

void SetDefaultFontName(const QString& name) { DefaultFontNameStore() = name; }

}  // namespace kp
