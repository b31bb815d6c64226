#include "scripting/formula/FormulaServices.h"

#include <atomic>

namespace kp {

namespace {

std::unique_ptr<IFormulaPropertyHost> propertyHostOwner;
std::atomic<IFormulaPropertyHost*> propertyHost{nullptr};
std::unique_ptr<IFormulaGlobalData> globalDataOwner;
std::atomic<IFormulaGlobalData*> globalData{nullptr};

}  // namespace

IFormulaPropertyHost* FormulaPropertyHost() { return propertyHost.load(); }

void SetFormulaPropertyHost(std::unique_ptr<IFormulaPropertyHost> host) {
  propertyHost.store(host.get());
  propertyHostOwner = std::move(host);
}

IFormulaGlobalData* FormulaGlobalData() { return globalData.load(); }

void SetFormulaGlobalData(std::unique_ptr<IFormulaGlobalData> implementation) {
  globalData.store(implementation.get());
  globalDataOwner = std::move(implementation);
}

QString FormulaFieldScope(const QString& fieldName) {
  for (const char* scope : {"persistent", "session"}) {
    const QString prefix = QLatin1String(scope) + u'.';
    if (fieldName.startsWith(prefix, Qt::CaseInsensitive)) return QLatin1String(scope);
  }
  return {};
}

}  // namespace kp
