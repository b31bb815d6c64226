// The label files a location text names, and copies of their templates from the template
// cache: how a print operation finds the labels it prints.
#pragma once

#include "foundation/Result.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace kp {

class TVisualLabel;
struct TMasterLabelText;

class TLabelLocations {
 public:
  TLabelLocations() = delete;

  // The files a location text names: its parts separated by "|", folder macros, a folder's
  // files, and masks with "*" or "?" (".ktpl" files of one folder).
  static QStringList Expand(const QString& locationText);
  // A copy of the cached template of the file, made under the program-wide critical section.
  // None when the file holds no label: `error` then says why, unless the file is missing. With
  // masterText, the cached master's text when the master is unchanged (TCachedTemplate), which a
  // job printing the copy hands to the cache with it.
  static std::unique_ptr<TVisualLabel> CopyOfCachedLabel(
      const QString& path, QString& error, std::shared_ptr<TMasterLabelText>* masterText = nullptr);
  // The answer for a label that did not come: not found, or the reason it could not be read.
  static QString NotLoadedText(const QString& location, const QString& error);
  // Appends copies of the labels of the location text; stops at the first missing label with
  // its error in the result. The list owns what is appended.
  static void LoadVisualLabels(const QString& locationText,
                               std::vector<std::unique_ptr<TVisualLabel>>& labels, TResult& result);
};

}  // namespace kp
