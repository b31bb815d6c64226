// Downloading further language files from the maker's web service into the data folder.
#pragma once

#include "foundation/NetParams.h"
#include "foundation/ProxyParams.h"
#include "foundation/Result.h"

#include <QString>

namespace kp {

class THttpClient;

// True for a bare file name ending in ".lng" (any letter case): no folder part, no leading '.',
// no control characters. Only such names from the web service are stored.
bool IsLanguageFileName(const QString& name);

// GETs <WebServiceAddress>/getLangsList.php. An answer "OK" followed by file names downloads
// each name from <WebServiceAddress>/files/other/langs/ into <dataFolder>/langs (created when
// missing); another first line gives ErrS = the second line; a shorter answer downloads
// nothing. Names that are not bare language file names are skipped and logged. Val holds the
// number of files stored. The caller rescans the language files on success.
TResult DownloadLanguageFiles(const QString& dataFolder, const TNetParams& net,
                              const TProxyParams* proxy);

// GETs the URL and stores it as <folder>/<fileName> when it reads as a language file, through
// a temporary file, so a failed download keeps the file that was there. A failed download is
// logged, not reported; true when the file was stored. Raises cMsg093 and the folder when the
// folder cannot be created.
bool DownloadFileToFolder(const QString& folder, const QString& fileName, const QString& url,
                          THttpClient& client);

}  // namespace kp
