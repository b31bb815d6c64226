/*
 * Works out, from a data source and its kind, which connection controls show and what they hold,
 * and turns what was typed back into the text to store. A kind is recognised by comparing its
 * pointer with the entries of one shared table, so a null kind or a missing table matches nothing.
 * The functions keep no state between calls. The delimiter and quote functions work in pairs that
 * must agree on the order of the list entries. ControlsVisibility builds on the same kind tests as
 * the storing functions, so what is shown and what is stored follow one set of rules.
 */
#include "gui/importsettings/SourceControlRules.h"

#include "foundation/CodePages.h"
#include "foundation/LangConst.h"
#include "model/data/FieldTypes.h"
#include "model/settings/FolderMacros.h"
#include "printdata/AllImportSettingsTypesMain.h"
#include "printdata/DatabaseConnection.h"
#include "printdata/ImportPrintDataSettings.h"
#include "printdata/ImportSettings.h"

namespace kp {

namespace {

const TAllImportSettingsTypes* Kinds() { return AllImportSettingsTypesMain(); }

// The member pointer picks the entry of the table to compare with, and the null checks here let
// callers pass a kind they have not checked.
bool Is(const TImportSettingsType* kind, const TImportSettingsType* TAllImportSettingsTypes::*member) {
  const TAllImportSettingsTypes* kinds = Kinds();
  return kind && kinds && kind == kinds->*member;
}

// A name SQL takes without quotes: a letter or '_', then letters, digits and '_'.
bool IsPlainIdentifier(const QString& name) {
  if (name.isEmpty()) return false;
  for (qsizetype i = 0; i < name.size(); ++i) {
    const QChar c = name.at(i);
    const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
    const bool digit = c >= u'0' && c <= u'9';
    // A digit counts only after the first place, so "a2" passes and "2a" fails at i = 0. Letters
    // outside A to Z fail too, which sends such a name to the database's own quoting.
    if (!letter && !(digit && i > 0)) return false;
  }
  return true;
}

}  // namespace

bool CanBeInline(const TImportSettingsType* kind) {
  return Is(kind, &TAllImportSettingsTypes::edtJSON) || Is(kind, &TAllImportSettingsTypes::edtXML) ||
         Is(kind, &TAllImportSettingsTypes::edtLoftwareXML) ||
         Is(kind, &TAllImportSettingsTypes::edtCSV);
}

bool StoresLogin(const TImportSettingsType* kind) {
  // ODBC is tested apart from the flag, so it keeps a login whatever its IsCanPassword says.
  return kind && (kind->IsCanPassword || Is(kind, &TAllImportSettingsTypes::edtODBC));
}

TConnStrPlace ConnStrPlace(const TImportDataSource& source) {
  const TImportSettingsType* kind = source.ImportSettingsType();
  if (Is(kind, &TAllImportSettingsTypes::edtODBC)) return cspConnectionString;
  // A script source has one ConnStr for two controls, so the text itself decides: an absolute file
  // path goes to the path, anything else to the connection string.
  if (Is(kind, &TAllImportSettingsTypes::edtScript))
    return IsAbsoluteFilePath(source.ConnStr) ? cspPath : cspConnectionString;
  if (CanBeInline(kind) && source.IsInline) return cspInlineText;
  return cspPath;
}

// The order of the tests matters. ODBC comes first, so its text is taken whatever IsAFile returns,
// and IsAFile comes before the inline kinds, so a JSON or CSV source that reads a file stores its
// path and not a leftover inline text.
QString StoredConnStr(const TImportDataSource& source, const TConnectionTexts& texts) {
  const TImportSettingsType* kind = source.ImportSettingsType();
  if (Is(kind, &TAllImportSettingsTypes::edtODBC)) return texts.connectionString.trimmed();
  if (source.IsAFile()) return texts.path.trimmed();
  if (Is(kind, &TAllImportSettingsTypes::edtScript)) {
    const QString path = texts.path.trimmed();
    // The path wins when both are filled: with the path blank and "a=1" as the connection string,
    // "a=1" is stored.
    return path.isEmpty() ? texts.connectionString.trimmed() : path;
  }
  if (CanBeInline(kind)) return texts.inlineText.trimmed();
  return {};
}

// The order must match the cases of DelimiterOfEntry, with "Field length" at kFieldLengthEntry.
// Two captions are words for characters that could not be seen in a list.
QStringList DelimiterCaptions() {
  return {QStringLiteral(";"), QStringLiteral("Tab"), QStringLiteral(","), QStringLiteral("Space"),
          QStringLiteral("Field length")};
}

QString DelimiterOfEntry(int entry, const QString& typed) {
  switch (entry) {
    case 0:
      return QStringLiteral(";");
    case 1:
      return QStringLiteral("\t");
    case 2:
      return QStringLiteral(",");
    case 3:
      return QStringLiteral(" ");
    case kFieldLengthEntry:
      return QString::fromLatin1(kFieldLengthDelimiter);
    default:
      return typed;
  }
}

// Asks DelimiterOfEntry for each entry in turn instead of keeping a second table, so the two
// directions cannot differ. A tab gives 1, and "|" runs through all five entries and gives -1.
int DelimiterEntry(const QString& delimiter) {
  for (int entry = 0; entry <= kFieldLengthEntry; ++entry)
    if (delimiter == DelimiterOfEntry(entry, QString())) return entry;
  return -1;
}

QStringList QuoteCaptions() {
  return {QStringLiteral("\""), QStringLiteral("'"), QStringLiteral("''")};
}

// The captions are themselves the stored texts, so an index outside the list, such as -1, is all
// that selects the typed text.
QString QuoteOfEntry(int entry, const QString& typed) {
  const QStringList captions = QuoteCaptions();
  return entry >= 0 && entry < captions.size() ? captions.at(entry) : typed;
}

// Whole entries are compared, so two single quotes give 2 and not 1; a text that is not listed
// gives -1.
int QuoteEntry(const QString& quote) { return static_cast<int>(QuoteCaptions().indexOf(quote)); }

QString AnsiCodePageText() { return QString::number(kAnsiCodePage); }

QStringList EncodingEntries() {
  return {AnsiCodePageText(), EncodingToStr(65001, true), EncodingToStr(1200, true)};
}

QString EncodingText(int encodingID) {
  return encodingID < 1 ? QString() : EncodingToStr(encodingID, true);
}

int StoredEncoding(const TImportDataSource& source, const QString& text) {
  int encoding = 65001;
  if (source.IsNeedSetEncoding() && !text.trimmed().isEmpty()) encoding = StrToEncoding(text);
  // Runs after the text has been read, so it catches both the UTF-8 default of an empty text and a
  // UTF-8 entry that was chosen. Other code pages pass unchanged.
  if (source.IsKind(Kinds() ? Kinds()->edtPDF : nullptr) && encoding == 65001)
    encoding = kAnsiCodePage;
  return encoding;
}

QString InlineSample(const TImportSettingsType* kind) {
  if (Is(kind, &TAllImportSettingsTypes::edtJSON))
    return QStringLiteral(
        "[\r\n{\"name\":\"product 1\", \"price\":12.3},\r\n{\"name\":\"product 2\", "
        "\"price\":23.4}\r\n]");
  if (Is(kind, &TAllImportSettingsTypes::edtXML) ||
      Is(kind, &TAllImportSettingsTypes::edtLoftwareXML))
    return QStringLiteral(
        "<items>\r\n<item>\r\n<name>product 1</name>\r\n<price>12.3</price>\r\n</item>\r\n"
        "<item>\r\n<name>product 2</name>\r\n<price>23.4</price>\r\n</item>\r\n</items>");
  if (Is(kind, &TAllImportSettingsTypes::edtCSV))
    return QStringLiteral(
        "\"name\",\"price\"\r\n\"product 1\",\"12.3\"\r\n\"product 2\",\"23.4\"");
  return {};
}

// Caption and masks alternate, separated by "|". With caption "CSV" and masks "*.csv" the filter
// begins "CSV|*.csv|", and the entry for all files closes it.
QString OpenDialogFilter(const TImportSettingsType* kind) {
  QString filter;
  if (kind && !kind->Extensions.isEmpty())
    filter = kind->Caption + u'|' + kind->Extensions + u'|';
  return filter + LangConst("cMsg291") + QStringLiteral("|*.*");
}

QString SelectQueryText(const TDbConnection& connection, const QString& table,
                        const QStringList& fields, QString& error) {
  // The checks below take any text in error as a failure of the last name, so a text left by the
  // caller would end the query at its first field.
  error.clear();
  // The lambda writes to the caller's error by reference, which is why it is tested after each
  // name before the result is used.
  const auto name = [&](const QString& text) {
    return IsPlainIdentifier(text) ? text : connection.QuoteIdentifier(text, error);
  };
  QStringList names;
  for (const QString& field : fields) {
    names.append(name(field));
    if (!error.isEmpty()) return {};
  }
  const QString from = name(table);
  if (!error.isEmpty()) return {};
  return QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
         from;
}

TControlsVisibility ControlsVisibility(const TImportSettings& settings,
                                       const TImportDataSource* source,
                                       const TImportSettingsType* kind,
                                       const TControlsState& state) {
  TControlsVisibility v;
  const TAllImportSettingsTypes* kinds = Kinds();
  v.hasSource = source != nullptr;
  v.labelSettings = settings.Owner != nullptr;
  v.multiSourceNodeEnabled = settings.Items.size() > 1;
  // With one source or none, both flags keep their false default whatever the mode and type lists
  // hold.
  if (v.multiSourceNodeEnabled) {
    v.multiSourcePanel = state.multiSourceMode == ldfsmFilterByFirstSource;
    v.oneToMany = state.filterType == fifLeftJoin || state.filterType == fifJoin;
  }
  // Indexed by filterType, so the order must follow the entries of the type list. An index outside
  // 0 to 3 leaves the key empty.
  static const char* const descriptions[] = {
      "cFirstSourceIsFilter_Type_Filter_Descr", "cFirstSourceIsFilter_Type_LeftJoin_Descr",
      "cFirstSourceIsFilter_Type_Join_Descr", "cFirstSourceIsFilter_Type_RightJoin_Descr"};
  if (state.filterType >= 0 && state.filterType < 4)
    v.filterTypeDescriptionKey = QString::fromLatin1(descriptions[state.filterType]);
  v.mergeFieldGroups =
      state.mergeRule == ralpdUpdateAndAdd || state.mergeRule == ralpdUpdateOnly;
  // What is set above depends only on the settings and the lists. Everything below needs a kind,
  // and without one it stays hidden with empty captions.
  if (!kinds || !kind) return v;

  const bool script = kind == kinds->edtScript;
  const bool office = kind == kinds->edtOffice;
  const bool google = kind == kinds->edtGoogleSheet;
  const bool csv = kind == kinds->edtCSV;
  const bool inlineKind = CanBeInline(kind);
  // The kind comes from the caller and may be given without a source, so each use of the source is
  // guarded.
  const bool isInline = inlineKind && source && source->IsInline;
  const bool isAFile = source && source->IsAFile();

  v.rows = !script;
  v.scriptPage = script;
  v.recognitionPage = kind == kinds->edtPDF;
  v.readingPage = !script;
  v.sql = kind->IsDB;
  v.inlineText = isInline;
  v.arrayName = kind == kinds->edtJSON || kind == kinds->edtXML;
  v.inlineChoice = inlineKind;
  v.login = StoresLogin(kind);
  v.headers = kind->IsCanHaveHeadersRow;
  v.doNotUseExcelFormatting = office || google;
  v.autoDetectLastRow = office || csv || google;
  v.loginNote = v.login && google;
  v.encoding = source && source->IsNeedSetEncoding();
  v.delimiter = csv || kind == kinds->edtClipboard;
  // The lengths and the quote character share one stored field, so only one of the two controls
  // shows. For CSV, entry 4 shows the lengths, and entry 0 or a typed delimiter shows the quote.
  v.fieldLengths = v.delimiter && state.delimiterEntry == kFieldLengthEntry;
  v.quote = v.delimiter && !v.fieldLengths;
  v.connectionString = kind == kinds->edtODBC || script;
  v.file = isAFile || script;
  v.sheet = office || google;
  // True for a file source whose path is blank, or whose kind has sheets while neither a number
  // nor a name is given. An office file with a path and sheet 2 gives false; with sheet 0 and a
  // blank name it gives true.
  v.saveAfterLoad = isAFile && (state.path.trimmed().isEmpty() ||
                                (v.sheet && state.sheetNumber == 0 &&
                                 state.sheetName.trimmed().isEmpty()));
  v.sheetNumberEnabled = state.sheetName.trimmed().isEmpty();
  v.pathCaption = LangConst(kind->IsDB ? "cMsg424" : "cMsg423") + u':';
  v.pathInfo = !script;
  v.loginFirst = script;
  const bool shop = kind == kinds->edtEposNow;
  v.userNameCaption = LangConst(shop ? "cMsg125" : google ? "cMsg549" : "cMsg124") + u':';
  v.password = !shop && !google;
  v.userNameMasked = shop;
  if (kind == kinds->edtJSON)
    v.inlineCaption = LangConst("cMsg541") + u':';
  else if (kind == kinds->edtXML || kind == kinds->edtLoftwareXML)
    v.inlineCaption = LangConst("cMsg735") + u':';
  else if (csv)
    v.inlineCaption = LangConst("cMsg543") + u':';
  v.demoNote = office && state.path.contains(QLatin1String("[PredefinedSamples]"));
  v.batchPrinting = isAFile;
  return v;
}

}  // namespace kp
