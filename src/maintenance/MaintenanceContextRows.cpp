/*
 * Builds two services from the settings: a TUpdate that is filled with paths, addresses and keys
 * but runs nothing yet, and a TCheckInternetExists that is already started when it is returned.
 */
#include "maintenance/MaintenanceContextRows.h"

#include "foundation/FileUtils.h"
#include "foundation/NetServices.h"
#include "model/settings/AppSettings.h"

namespace kp {

std::unique_ptr<TUpdate> MakeProgramUpdate(const TAppSettings* settings) {
  auto engine = std::make_unique<TUpdate>();
  engine->UpdateFilePath = IncludeTrailingDelimiter(settings->Locations.Folders.Data);
  engine->UpdateFileName = UpdatePackageName(settings->VersionYear);
  engine->UserAgent = settings->NetParams.UserAgent;
  engine->ProgramSite = settings->NetParams.UpdateServiceAddress;
  engine->QueryKey = settings->NetParams.UpdateQueryKey;
  engine->PublicKey = settings->NetParams.UpdatePublicKey;
  engine->ProductID = SupportInstallationId();
  return engine;
}

std::unique_ptr<TCheckInternetExists> StartInternetCheck(const TAppSettings* settings) {
  // The proxy settings are handed on only when UseProxy is set; otherwise the check gets none,
  // even if ProxyParams is filled in.
  auto check = std::make_unique<TCheckInternetExists>(
      settings->NetParams, settings->ProxyParams.UseProxy
                               ? std::optional<TProxyParams>(settings->ProxyParams)
                               : std::nullopt);
  check->Start();
  return check;
}

}  // namespace kp
