// The model's rows (ContextRows.h): the run's settings, the catalogues, the downloaded-pictures
// cache and the global data, and the seams the layers above fill in.
#pragma once

#include "foundation/ContextRows.h"
#include "model/ModelContext.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/AllTablesMain.h"
#include "model/data/DownloadedImagesCache.h"
#include "model/data/GlobalData.h"
#include "model/settings/AppSettings.h"
#include "model/settings/TaskTypes.h"

namespace kp {

template <auto Member>
using TModelEntry = TContextEntry<&ModelContext, &InstallModelContext, Member>;

inline constexpr TCoreRow<TAppSettings> kSettingsRow{
    "the application settings", &MakeNew<TAppSettings>,
    &InstallIn<TModelEntry<&TModelContext::Settings>>};
inline constexpr TCoreRow<TAllTaskTypesMain> kTaskTypesRow{
    "the task types", &MakeNew<TAllTaskTypesMain>,
    &InstallIn<TModelEntry<&TModelContext::AllTaskTypes>>};
inline constexpr TCoreRow<TAllTablesMain> kTablesRow{
    "the tables", &MakeNew<TAllTablesMain>, &InstallIn<TModelEntry<&TModelContext::AllTables>>};
inline constexpr TCoreRow<TAllFieldsMain> kFieldsRow{
    "the fields", &MakeNew<TAllFieldsMain>, &InstallIn<TModelEntry<&TModelContext::AllFields>>};
inline constexpr TCoreRow<TDownloadedImagesCache> kDownloadedImagesRow{
    "the downloaded-pictures cache", &MakeNew<TDownloadedImagesCache>,
    &InstallIn<TModelEntry<&TModelContext::DownloadedImages>>};
// In no context of its own: the script host's and the formulas' seams reach it.
inline constexpr TCoreRow<TGlobalData> kGlobalDataRow{"the global data", &MakeNew<TGlobalData>,
                                                      &InstallNowhere<TGlobalData>};

// Seams whose implementations the caller keeps.
inline constexpr TValueRow<const IPrinterNames*> kPrinterNamesRow{
    "the printer names", &PutIn<TModelEntry<&TModelContext::PrinterNames>>};
inline constexpr TValueRow<IDesignerTemplateList*> kDesignerTemplateListRow{
    "the designer's list of open labels", &PutIn<TModelEntry<&TModelContext::DesignerTemplates>>};

}  // namespace kp
