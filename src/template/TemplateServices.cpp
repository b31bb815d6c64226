#include "template/TemplateServices.h"

#include <QFileInfo>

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

bool HasFolderPart(const QString& location) { return location.contains(u'/'); }

QString WithDefaultExtension(const QString& fileName, TLocationKind kind) {
  if (QFileInfo(fileName).suffix().isEmpty()) return fileName + DefaultExtensionOfKind(kind);
  return fileName;
}

}  // namespace

QString DefaultExtensionOfKind(TLocationKind kind) {
  return kind == lkLabelTemplate ? QStringLiteral(".ktpl") : QStringLiteral(".json");
}

QString TPlainTemplateServices::ResolveTemplateLocation(const QString& location, TLocationKind kind,
                                                        const QString& baseLocation,
                                                        bool checkExists) const {
  const QString trimmed = location.trimmed();
  if (trimmed.isEmpty()) return trimmed;
  if (HasFolderPart(trimmed)) {
    const QString candidate = WithDefaultExtension(ExpandFolderMacros(trimmed), kind);
    if (!checkExists || QFileInfo(candidate).isFile()) return candidate;
    return trimmed;
  }
  const QString base = baseLocation.trimmed();
  if (!base.isEmpty()) {
    const QString folder = base.left(base.lastIndexOf(u'/') + 1);
    const QString candidate = WithDefaultExtension(folder + trimmed, kind);
    if (checkExists && QFileInfo(candidate).isFile()) return candidate;
  }
  return trimmed;
}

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
