// The one table from a data source's kind, by the name its settings store, to the loader of
// its records. The next kind that can be read is one loader class and one row; a kind without
// a loader cannot be read yet.
#pragma once

#include <QString>

#include <memory>

namespace kp {

class TImportContext;
class TImportDataSource;
class TImportSettingsType;

// A loader is shared by every import that runs at the same time: it keeps no state of its own.
class IDataSourceLoader {
 public:
  virtual ~IDataSourceLoader() = default;

  // Appends the records of the context's current source to its print data. A source that reads
  // a file has it in LoadPath by now (expanded from the settings or chosen by the user); an
  // inline one holds its text in ConnStr. Error text, kOperationCanceledByUser when the user
  // cancelled.
  virtual QString Load(TImportContext& context, TImportDataSource& source) const = 0;
  // Whether each record names its own values (JSON objects, web-service answers, PDF barcodes),
  // so that the records of a lone source are given one layout by field rather than padded to
  // the longest record.
  virtual bool RecordsNameTheirFields() const { return false; }
};

// The loader of the kind; none for none and for a kind that has none yet.
std::shared_ptr<const IDataSourceLoader> DataSourceLoader(const TImportSettingsType* kind);
// Gives the kind of the stored name (letter case ignored) a loader; none restores the built-in
// one (or none).
void RegisterDataSourceLoader(const QString& kindName,
                              std::shared_ptr<const IDataSourceLoader> loader);

}  // namespace kp
