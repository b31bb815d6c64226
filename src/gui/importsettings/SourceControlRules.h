// The rules by which the import settings window shows a data source in its controls and writes
// the controls back, without widgets: where the connection text goes for each kind, the
// delimiter, quote and encoding entries, the inline samples, the open dialog's filter, the
// query of the SQL designer, and which controls the kind and the typed values show.
#pragma once

#include <QString>
#include <QStringList>

namespace kp {

class TDbConnection;
class TImportDataSource;
class TImportSettings;
class TImportSettingsType;

// Marks fixed-length text in FieldsDelimiter; FieldsQuoteChar then holds the field lengths.
inline constexpr const char* kFieldLengthDelimiter = "<FieldLength>";

// The kinds that read a file or an inline text: JSON, XML, Loftware XML and CSV.
bool CanBeInline(const TImportSettingsType* kind);
// The kinds whose user name and password the window stores: those with a login, and ODBC,
// whose password goes into the masked field instead of the connection string.
bool StoresLogin(const TImportSettingsType* kind);

// Where the connection text of a source is shown.
enum TConnStrPlace { cspPath, cspConnectionString, cspInlineText };
// ODBC in the connection string; the script kind in the path when it is an absolute file path,
// else in the connection string; the inline kinds, when inline, in the inline text; the path
// otherwise.
TConnStrPlace ConnStrPlace(const TImportDataSource& source);

// The texts of the connection page, as typed.
struct TConnectionTexts {
  QString path;
  QString connectionString;
  QString inlineText;
};
// The source's ConnStr from the texts (its kind and inline flag already set): ODBC the
// connection string; a file source the path; the script kind the path, else the connection
// string; an inline source the inline text; the other kinds nothing. Trimmed.
QString StoredConnStr(const TImportDataSource& source, const TConnectionTexts& texts);

// The delimiter list: ";", "Tab", ",", "Space", "Field length"; the stored text of an entry
// (the typed text for -1), and the entry of a stored text (-1 for any other).
QStringList DelimiterCaptions();
QString DelimiterOfEntry(int entry, const QString& typed);
int DelimiterEntry(const QString& delimiter);
inline constexpr int kFieldLengthEntry = 4;
// The quote list: a double quote, "'" and "''".
QStringList QuoteCaptions();
QString QuoteOfEntry(int entry, const QString& typed);
int QuoteEntry(const QString& quote);

// The encoding list: the ANSI code page's number, "utf-8", "utf-16".
QStringList EncodingEntries();
QString AnsiCodePageText();
// The text shown for a stored code page; empty below 1.
QString EncodingText(int encodingID);
// The code page stored for the text: read from it when the source needs an encoding and the
// text is not empty, else UTF-8; the PDF kind takes the ANSI code page for UTF-8.
int StoredEncoding(const TImportDataSource& source, const QString& text);

// The sample an inline JSON, XML or CSV source starts with (lines separated by CR LF); empty
// for other kinds.
QString InlineSample(const TImportSettingsType* kind);
// The open dialog's filter: the kind's caption with its masks when it has some, then all files.
QString OpenDialogFilter(const TImportSettingsType* kind);

// "SELECT a, b FROM t" over a picked table and its fields, each name that is no plain
// identifier quoted by the database's own rule. Empty with the error text when a name cannot be
// quoted.
QString SelectQueryText(const TDbConnection& connection, const QString& table,
                        const QStringList& fields, QString& error);

// What the controls of other pages hold that the visibility rules read.
struct TControlsState {
  QString path;
  QString sheetName;
  int sheetNumber = 0;
  int delimiterEntry = -1;
  int multiSourceMode = 0;  // index of the mode list
  int filterType = 0;       // index of the type list
  int mergeRule = 0;        // index of the merge rule list
};

// Which controls show, which are enabled and what the captions say, for the current source of
// the settings with the kind selected in the list.
struct TControlsVisibility {
  bool hasSource = false;
  // Sections and settings-wide pages.
  bool multiSourceNodeEnabled = false;
  bool multiSourcePanel = false;  // type, fields, description, one-to-many
  bool oneToMany = false;
  QString filterTypeDescriptionKey;
  bool labelSettings = false;  // link panel, "Label print data" node, field from label button
  bool mergeFieldGroups = false;
  // Source pages.
  bool scriptPage = false;
  bool recognitionPage = false;
  bool readingPage = false;
  // Connection page.
  bool inlineChoice = false;
  bool file = false;
  bool pathInfo = false;
  QString pathCaption;
  bool login = false;
  bool loginFirst = false;  // the script kind puts the login above the file
  QString userNameCaption;
  bool userNameMasked = false;
  bool password = false;
  bool loginNote = false;  // Google Sheets
  bool connectionString = false;
  bool sql = false;
  bool inlineText = false;
  QString inlineCaption;
  bool sheet = false;
  bool sheetNumberEnabled = false;
  bool saveAfterLoad = false;
  bool demoNote = false;
  // Reading page.
  bool rows = false;
  bool headers = false;
  bool delimiter = false;
  bool fieldLengths = false;
  bool quote = false;
  bool encoding = false;
  bool autoDetectLastRow = false;
  bool doNotUseExcelFormatting = false;
  bool arrayName = false;
  // Batch printing page.
  bool batchPrinting = false;
};

TControlsVisibility ControlsVisibility(const TImportSettings& settings,
                                       const TImportDataSource* source,
                                       const TImportSettingsType* kind,
                                       const TControlsState& state);

// Moves the entry of a list one place (delta -1 or +1); false at either end.
template <class TList>
bool MoveListEntry(TList& list, int index, int delta) {
  const int target = index + delta;
  if (index < 0 || target < 0 || index >= static_cast<int>(list.size()) ||
      target >= static_cast<int>(list.size()))
    return false;
  std::swap(list[static_cast<size_t>(index)], list[static_cast<size_t>(target)]);
  return true;
}

}  // namespace kp
