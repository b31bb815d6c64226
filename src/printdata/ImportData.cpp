/*
 * Fills the context's print data from its data sources and returns an error text, empty on
 * success. ImportData prepares the context and the progress window, then VisitSources takes the
 * sources in order: it settles the file, runs the kind's loader, notes which record indexes were
 * added and runs the after-import script on them. In filter mode the first source's records are
 * taken out of the print data and TCombination filters or joins the rest with them. Last, the
 * records get one field layout and, if enabled, their details. The steps share context.PrintData
 * and context.DataSourceIndex, so their order matters.
 */
#include "printdata/ImportData.h"

#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "foundation/Result.h"
#include "foundation/UserInteraction.h"
#include "model/data/AllFieldsMain.h"
#include "model/settings/AppSettings.h"
#include "model/settings/FolderMacros.h"
#include "model/settings/UsageInfo.h"
#include "printdata/AfterImportProcessing.h"
#include "printdata/AllImportSettingsTypesMain.h"
#include "printdata/DataSourceLoaders.h"
#include "printdata/ImportContext.h"
#include "printdata/RecordDetailsBuilder.h"
#include "scripting/content/ContentEvaluation.h"

#include <QFileInfo>
#include <QLocale>

#include <set>

namespace kp {

namespace {

using TRecordList = std::vector<std::unique_ptr<TDataRec>>;

// The indexes in the print data of each source's records once they were processed.
struct TSourceRange {
  int first = -1;
  int last = -1;
  bool HasRecords() const { return last >= first && first >= 0; }
};

QString NotAvailableYet(const TImportDataSource& source) {
  return QStringLiteral(
             "Loading print data from a data source of the kind \"%1\" is not "
             "available yet.")
      .arg(source.ImportSettingsType()->Caption);
}

// A kind without a loader gives an ordinary error text, which ends the import. The kind must be
// assigned, as NotAvailableYet reads its caption; VisitSources checks that first.
QString RunLoader(TImportContext& context, TImportDataSource& source) {
  const auto loader = DataSourceLoader(source.ImportSettingsType());
  return loader ? loader->Load(context, source) : NotAvailableYet(source);
}

// The filter is a row of caption and pattern pairs: a kind captioned A with extensions *.a gives
// A|*.a| followed by the all-files pair, and a kind without extensions gives that pair alone.
// LoadPath changes only when a file was chosen.
QString ChooseFile(TImportDataSource& source, TWindowHandle parentWindow) {
  const TImportSettingsType& kind = *source.ImportSettingsType();
  QString filter;
  if (!kind.Extensions.isEmpty()) filter = kind.Caption + u'|' + kind.Extensions;
  if (!filter.isEmpty()) filter += u'|';
  filter += GetLangConst(QStringLiteral("cMsg291")) + QStringLiteral("|*.*");
  const QFileInfo current(source.LoadPath);
  const QString folder = source.LoadPath.isEmpty() ? QString() : current.path();
  const QString name = source.LoadPath.isEmpty() ? QString() : current.fileName();
  QString chosen;
  if (!UserInteraction().SelectFileToOpen(folder, name, filter, parentWindow, chosen))
    return kOperationCanceledByUser;
  source.LoadPath = chosen;
  return {};
}

// Uses up the request: a second call returns false until the user cancels again. A caller that
// gets true must therefore end with kOperationCanceledByUser itself.
bool TakeCancel() {
  if (!ProgressCancelRequested()) return false;
  ClearProgressCancel();
  return true;
}

// The join key: the value as text in lower case; empty without field or value.
QString JoinKey(const TDataRec& record, const TFieldProps* field) {
  if (!field || !record.IsValueExists(field)) return {};
  return QLocale().toLower(VariantToText(record.GetValue(field)));
}

// Adds to the target the values of fields it has no value for; its own values stay.
void MergeJoinedRecord(const TDataRec& from, TDataRec& target) {
  // The two records must be different objects: adding to the list that is being walked would
  // invalidate the loop.
  for (const TFieldValue& value : from.FieldsValues) {
    if (!value.Field || target.IsValueExists(value.Field)) continue;
    target.FieldsValues.emplace_back().Assign(&value);
  }
}

std::unique_ptr<TDataRec> CopyRecord(const TDataRec& record) {
  auto copy = std::make_unique<TDataRec>();
  copy->Assign(&record);
  return copy;
}

// Combines the first source's records, which it owns, with those of the other sources, which stay
// in the context's print data. The ranges are indexes into that list, so nothing may be added or
// removed between filling them and Run. One object serves one Run, because Join moves the first
// records out.
class TCombination {
 public:
  TCombination(TImportContext& context, TRecordList first, std::vector<TSourceRange> ranges,
               bool enableUI)
      : context_(context),
        settings_(*context.ImportSettings),
        first_(std::move(first)),
        ranges_(std::move(ranges)),
        enableUI_(enableUI) {
    // Without a catalogue both keys stay null. JoinKey then gives empty keys, so Filter keeps no
    // record and RightJoin merges nothing; Join has its own rules for this.
    if (TAllFieldsMain* catalogue = AllFieldsMain()) {
      key1_ = catalogue->GetFieldByTemplateVarName(settings_.FilterByFirstSource_FilterField);
      key2_ = catalogue->GetFieldByTemplateVarName(settings_.FilterByFirstSource_FilterField2);
    }
  }

  // Error text: empty, or kOperationCanceledByUser.
  QString Run() {
    switch (settings_.FilterByFirstSource_Type) {
      case fifFilter:
        return Filter();
      case fifLeftJoin:
      case fifJoin:
        return Join(settings_.FilterByFirstSource_Type == fifJoin);
      case fifRightJoin:
        return RightJoin();
    }
    return {};
  }

 private:
  TRecordList& Others() { return context_.PrintData->Items; }

  void StartWalk(size_t count) {
    // For 250 records the range is 0 to 249 and Step moves the position once, at index 200, so the
    // window is seldom updated.
    if (enableUI_ && count > 101) Progress::SetMaxMinPos(static_cast<int>(count) - 1, 0, true);
  }
  // False when the user cancelled.
  bool Step(size_t index) {
    if (TakeCancel()) return false;
    if (enableUI_ && index > 100 && index % 100 == 0) Progress::SetPos(static_cast<int>(index));
    return true;
  }

  // Keeps a record of the other sources only if its key occurs among the first source's keys; the
  // first source's own records do not reach the result. Records without a key are dropped, and the
  // order of the kept ones does not change.
  QString Filter() {
    std::set<QString> keys;
    for (const auto& record : first_) {
      const QString key = JoinKey(*record, key1_);
      if (!key.isEmpty()) keys.insert(key);
    }
    TRecordList& others = Others();
    StartWalk(others.size());
    TRecordList kept;
    for (size_t i = 0; i < others.size(); ++i) {
      if (!Step(i)) return kOperationCanceledByUser;
      const QString key = JoinKey(*others[i], key2_);
      if (!key.isEmpty() && keys.count(key) > 0) kept.push_back(std::move(others[i]));
    }
    others = std::move(kept);
    return {};
  }

  // The records of another source that match a key: within that source's own records.
  QString Join(bool inner) {
    const bool oneToMany = settings_.FilterByFirstSource_JoinIsOneToMany;
    const int sourceCount = static_cast<int>(settings_.Items.size());
    TRecordList& others = Others();
    StartWalk(first_.size());
    for (size_t j = 0; j < first_.size();) {
      if (!Step(j)) return kOperationCanceledByUser;
      const QString key = JoinKey(*first_[j], key1_);
      // A key field without a value can match nothing: an inner join drops the record, a left join
      // keeps it as it is. After the erase, j already points at the next record.
      if (key.isEmpty() && key1_) {
        if (inner)
          first_.erase(first_.begin() + static_cast<std::ptrdiff_t>(j));
        else
          ++j;
        continue;
      }
      // Taken before any merge, since the first match writes into first_[j] itself. Matches b1 and
      // b2 for record a must give a+b1 and a+b2; a later copy would carry values of b1 into the
      // second.
      const std::unique_ptr<TDataRec> pattern = oneToMany ? CopyRecord(*first_[j]) : nullptr;
      size_t lastWritten = j;
      bool removed = false;
      // Source 0 is the first source itself. A source without records is passed over, so it does
      // not drop the record in an inner join either.
      for (int s = 1; s < sourceCount; ++s) {
        if (s >= static_cast<int>(ranges_.size()) || !ranges_[static_cast<size_t>(s)].HasRecords())
          continue;
        context_.DataSourceIndex = s;
        const TSourceRange& range = ranges_[static_cast<size_t>(s)];
        bool matched = false;
        // A source's first match fills the record in place, and each later one becomes a new
        // record behind the last written. Inserting can move the list's storage, so the record is
        // looked up by j each time.
        const auto mergeMatch = [&](const TDataRec& match) {
          if (!matched) {
            MergeJoinedRecord(match, *first_[j]);
            matched = true;
            return;
          }
          auto copy = CopyRecord(*pattern);
          MergeJoinedRecord(match, *copy);
          first_.insert(first_.begin() + static_cast<std::ptrdiff_t>(++lastWritten),
                        std::move(copy));
        };
        for (int i = range.first; i <= range.last && i < static_cast<int>(others.size()); ++i) {
          const TDataRec& candidate = *others[static_cast<size_t>(i)];
          // Without a second key field nothing is compared: one-to-many takes every record of the
          // range, otherwise only the range's first is merged.
          if (key2_) {
            const QString otherKey = JoinKey(candidate, key2_);
            if (otherKey.isEmpty() || otherKey != key) continue;
          } else if (!oneToMany && i != range.first) {
            break;
          }
          mergeMatch(candidate);
          if (!oneToMany) break;
        }
        if (!matched && inner) {
          first_.erase(first_.begin() + static_cast<std::ptrdiff_t>(j));
          removed = true;
          break;
        }
      }
      // Skips the copies just inserted. With j = 2 and two copies, lastWritten is 4 and the next
      // record is at 5; if the record at 2 was erased, the rest moved up by one and it is at 4.
      j = removed ? lastWritten : lastWritten + 1;
    }
    // The matches were read from this list through the ranges, so it can be replaced only after
    // the whole walk.
    others = std::move(first_);
    if (TImportDataSource* current = context_.GetDataSource())
      current->ImportedDataRange =
          others.empty() ? QPoint(-1, -1) : QPoint(0, static_cast<int>(others.size()) - 1);
    return {};
  }

  // Keeps every record of the other sources and fills its gaps from the first source's record with
  // the same key. Only the first such record counts, so a key that occurs twice there adds no
  // rows.
  QString RightJoin() {
    TRecordList& others = Others();
    StartWalk(others.size());
    for (size_t i = 0; i < others.size(); ++i) {
      if (!Step(i)) return kOperationCanceledByUser;
      const QString key = JoinKey(*others[i], key2_);
      if (key.isEmpty()) continue;
      for (const auto& record : first_) {
        const QString firstKey = JoinKey(*record, key1_);
        if (firstKey.isEmpty() || firstKey != key) continue;
        MergeJoinedRecord(*record, *others[i]);
        break;
      }
    }
    return {};
  }

  TImportContext& context_;
  const TImportSettings& settings_;
  TRecordList first_;
  std::vector<TSourceRange> ranges_;
  const bool enableUI_;
  const TFieldProps* key1_ = nullptr;
  const TFieldProps* key2_ = nullptr;
};

// Every source whose records are read; the settings' unreadable sources are an error when
// they would be read.
QString VisitSources(TImportContext& context, TWindowHandle parentWindow, bool enableUI) {
  TImportSettings& settings = *context.ImportSettings;
  const int count = static_cast<int>(settings.Items.size());
  const bool printServer = !UserInteraction().MayAsk();
  // The print server has nobody to ask, and an index chosen earlier by a person is no answer.
  if (count > 1 && settings.MultiSourceMode == ldfsmSelectByUser && printServer)
    return QStringLiteral(
        "SelectByUser method of choosing a data source is not supported in Print Server.");
  // -1 means that nobody has chosen yet. An index already set is used without asking again.
  if (count > 1 && settings.MultiSourceMode == ldfsmSelectByUser &&
      settings.ImportSettingsIndexSelectedByUser == -1) {
    if (!enableUI)
      return QStringLiteral(
          "SelectByUser method of choosing a data source is not supported "
          "when enableUI is not TRUE.");
    QStringList names;
    for (const auto& item : settings.Items) names.append(item->Name);
    int chosen = 0;
    if (ShowSelectQuestion(QString(), GetLangConst(QStringLiteral("cMsg567")) + u':', names, chosen,
                           dbYesCancel, 0, 0, dtAuto, {}, {}, parentWindow) != mrOk ||
        chosen < 0 || chosen >= count)
      return kOperationCanceledByUser;
    settings.ImportSettingsIndexSelectedByUser = chosen;
  }
  const int chosen = settings.ImportSettingsIndexSelectedByUser;
  const bool onlyChosen = count >= 2 && chosen >= 0;
  if (settings.HasUnreadDataSources() && !(onlyChosen && chosen < count))
    return QStringLiteral("The import settings hold a data source that cannot be read: ") +
           settings.UnreadDataSourceError();

  // A source chosen alone is not combined with sources that were not read.
  const bool filterMode =
      count > 1 && !onlyChosen && settings.MultiSourceMode == ldfsmFilterByFirstSource;
  std::vector<TSourceRange> ranges(static_cast<size_t>(count));
  TRecordList firstRecords;
  bool haveFirstRecords = false;
  QString error;
  for (int i = 0; i < count; ++i) {
    if (onlyChosen && chosen != i) continue;
    context.DataSourceIndex = i;
    TImportDataSource& source = *context.GetDataSource();
    if (!source.ImportSettingsType())
      return QStringLiteral("importData::ImportDataSource.ImportSettingsType is not assigned.");
    const bool isFile = source.IsAFile();
    if (isFile) {
      if (!source.ConnStr.trimmed().isEmpty()) {
        source.LoadPath = ExpandFolderMacros(source.ConnStr);
      } else if (printServer) {
        return QStringLiteral("Data source file selection is not supported in Print Server.");
      } else if (!enableUI) {
        return QStringLiteral(
            "Data source file selection is not supported when enableUI is not TRUE.");
      } else {
        const QString choice = ChooseFile(source, parentWindow);
        if (!choice.isEmpty()) return choice;
      }
      if (source.LoadPath.isEmpty()) return QStringLiteral("importData::LoadPath is empty.");
    }
    if (enableUI)
      RegisterUsage(QStringLiteral("loadData::begin::importSettingsType=") +
                    TImportDataSource::FromDataTypeToStr(source.ImportSettingsType()) +
                    QStringLiteral("::encodingID=") + QString::number(source.EncodingID) +
                    QStringLiteral("::loadPath=\"") + source.LoadPath + u'"');
    const int before = context.PrintData->Count();
    // y gets its value after the loader ran: with 10 records before and 5 loaded the range becomes
    // 10 to 14. A loader that adds nothing gives 10 to 9, which the test below takes as empty.
    source.ImportedDataRange = QPoint(before, -1);
    const QString loaderError = RunLoader(context, source);
    if (!loaderError.isEmpty() && loaderError != kOperationCanceledByUser) return loaderError;
    // A cancelled loader does not end the import here: the records it had read go on to the steps
    // below, and the code is returned at the end.
    if (!loaderError.isEmpty()) error = loaderError;
    source.ImportedDataRange.setY(context.PrintData->Count() - 1);
    if (isFile) {
      source.ConnStr = source.LoadPath;
      source.SheetNumber = source.SelectedSheetNumber;
    }
    // Only the fields were wanted: the import ends after this source, before script, combination
    // and details.
    if (source.IsRetriveingDataFieldsFromSourceMode) return {};

    const QPoint range = source.ImportedDataRange;
    if (range.y() >= range.x()) {
      if (enableUI)
        Progress::SetCaption(GetLangConst(QStringLiteral("cMsg229")) + QStringLiteral("..."));
      if (TakeCancel()) return kOperationCanceledByUser;
      const QString processed = RunOnAfterImportScript(context, range.x(), range.y(), enableUI);
      if (processed == kOperationCanceledByUser) {
        ClearProgressCancel();
        return processed;
      }
      if (!processed.isEmpty()) return processed;
      ranges[static_cast<size_t>(i)] = {before, context.PrintData->Count() - 1};
      if (filterMode && i == 0) {
        // Swapping leaves the print data empty, so the next source starts at index 0. The first
        // source's range is emptied too, since its old indexes would point at other sources'
        // records.
        firstRecords.swap(context.PrintData->Items);
        haveFirstRecords = true;
        source.ImportedDataRange.setY(-1);
        ranges[0] = {};
      }
    }
  }

  if (filterMode && haveFirstRecords) {
    // The other sources' records were read into a fresh list: their ranges start at 0.
    const QString combined =
        TCombination(context, std::move(firstRecords), std::move(ranges), enableUI).Run();
    if (!combined.isEmpty()) return combined;
  }

  const TImportDataSource* current = context.GetDataSource();
  // Stays true for a lone source whose loader does not say that its records name their fields, or
  // that has no loader. Several sources pass the list of all their fields instead.
  bool byCount = count < 2;
  if (current && byCount) {
    const auto loader = DataSourceLoader(current->ImportSettingsType());
    byCount = !loader || !loader->RecordsNameTheirFields();
  }
  std::vector<TFieldProps*> allFields;
  if (count > 1) allFields = settings.GetAllFields(-1, nullptr, false);
  EqualizeRecordFields(*context.PrintData, byCount, count > 1 ? &allFields : nullptr, false);
  if (settings.PrintDataSettings->RecordDetailsSettings.Enabled()) BuildRecordDetails(context);
  return error;
}

}  // namespace

QString ImportData(TImportContext& context, TWindowHandle parentWindow, bool enableUI) {
  // The print server shows and asks nothing, whatever the caller passes.
  if (!UserInteraction().MayAsk()) enableUI = false;
  if (enableUI)
    Progress::Execute(GetLangConst(QStringLiteral("cMsg555")),
                      GetLangConst(QStringLiteral("cMsg228")) + QStringLiteral("..."), true, -1,
                      false, 0, parentWindow);
  // The old records go before anything is checked, so a failed import does not bring them back.
  context.PrintData->Clear();
  context.EnableUI = enableUI;
  QString error;
  if (!AllImportSettingsTypesMain() && !context.ImportSettings->Items.empty())
    error = QStringLiteral("importData::the catalogue of data-source kinds is missing.");
  else
    error = VisitSources(context, parentWindow, enableUI);
  // The early returns of VisitSources all come back through here, so the window is closed after an
  // error too.
  if (enableUI) {
    Progress::CloseForm();
    RegisterUsage(error.isEmpty() ? QStringLiteral("importLoadData::done")
                                  : QStringLiteral("importLoadData::error::error=") + error);
  }
  return error;
}

}  // namespace kp
