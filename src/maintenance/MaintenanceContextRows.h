// The maintenance rows (ContextRows.h): the update engine, the internet check and the
// notification centre in the maintenance context.
#pragma once

#include "foundation/ContextRows.h"
#include "maintenance/MaintenanceContext.h"
#include "maintenance/NotificationCenter.h"
#include "maintenance/Update.h"
#include "webservices/InternetCheck.h"

namespace kp {

class TAppSettings;

template <auto Member>
using TMaintenanceEntry = TContextEntry<&MaintenanceContext, &InstallMaintenanceContext, Member>;

// The update engine of the settings: the data folder as download folder, the package's name,
// the update service, its query key and the packages' public key, the user agent.
std::unique_ptr<TUpdate> MakeProgramUpdate(const TAppSettings* settings);
inline constexpr TCoreRow<TUpdate, const TAppSettings*> kProgramUpdateRow{
    "the update engine", &MakeProgramUpdate,
    &InstallIn<TMaintenanceEntry<&TMaintenanceContext::Update>>};

// Started as it is made; taking it out waits for the check (a few seconds at most).
std::unique_ptr<TCheckInternetExists> StartInternetCheck(const TAppSettings* settings);
inline constexpr TCoreRow<TCheckInternetExists, const TAppSettings*> kInternetCheckRow{
    "the internet check", &StartInternetCheck,
    &InstallIn<TMaintenanceEntry<&TMaintenanceContext::InternetCheck>>};

// Handed in (TNotificationCenter::Create): none when the desktop has no notification service.
inline constexpr TCoreRow<TNotificationCenter> kNotificationCenterRow{
    "the notification centre", nullptr,
    &InstallIn<TMaintenanceEntry<&TMaintenanceContext::Notifications>>};

}  // namespace kp
