/*
 * Pins down the fixed list of data source kinds: their order, stored names, file masks and flags,
 * the older names that still lead to a kind, the field tree of the web service kind, and the
 * loader behind each kind. Kinds are compared by pointer, because sources and the loader lookup
 * refer to these shared objects.
 */
#include "PrintDataTestSupport.h"

#include "printdata/DataSourceLoaders.h"

#include <algorithm>

namespace kp {
namespace {

using DataSourceKindsTest = PrintDataTest;

TEST_F(DataSourceKindsTest, ThirteenKindsInDisplayOrderWithTheirFlags) {
  struct Row {
    const TImportSettingsType* kind;
    const char* name;
    const char* masks;
    bool headersRow;
    bool password;
  };
  // A new kind needs a row here at its place in the display order, and an entry in the list of
  // readable kinds further down.
  const Row rows[] = {
      {kinds->edtOffice, "office", "*.xlsx;*.xlsm;*.xlsb;*.xls;*.ods", true, false},
      {kinds->edtGoogleSheet, "googleSheet", "", true, true},
      {kinds->edtCSV, "csv", "*.csv;*.txt", true, false},
      {kinds->edtSQLite, "sqlite", "*.sqlite;*.sqlite3;*.db;*.db3;*.fossil", false, false},
      {kinds->edtAccess, "access", "*.accdb;*.mdb", false, true},
      {kinds->edtODBC, "odbc", "", false, false},
      {kinds->edtClipboard, "clipboard", "", true, false},
      {kinds->edtEposNow, "eposNow", "", false, true},
      {kinds->edtJSON, "json", "*.json", false, false},
      {kinds->edtXML, "xml", "*.xml", false, false},
      {kinds->edtLoftwareXML, "loftwareXML", "*.xml", false, false},
      {kinds->edtPDF, "pdf", "*.pdf", false, false},
      {kinds->edtScript, "script", "", false, true},
  };
  // Must stop the test on a mismatch, since the loop uses one index for both lists.
  ASSERT_EQ(kinds->Items.size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    const TImportSettingsType& kind = *kinds->Items[i];
    EXPECT_EQ(&kind, rows[i].kind) << rows[i].name;
    EXPECT_EQ(kind.JSONName, QLatin1String(rows[i].name));
    EXPECT_EQ(kind.Extensions, QLatin1String(rows[i].masks)) << rows[i].name;
    EXPECT_EQ(kind.IsCanHaveHeadersRow, rows[i].headersRow) << rows[i].name;
    EXPECT_EQ(kind.IsCanPassword, rows[i].password) << rows[i].name;
    EXPECT_FALSE(kind.Caption.isEmpty());
  }
  EXPECT_TRUE(kinds->edtPDF->IsPDF);
  EXPECT_TRUE(kinds->edtScript->IsScript);
  EXPECT_TRUE(kinds->edtAccess->IsDB && kinds->edtODBC->IsDB && kinds->edtSQLite->IsDB);
}

TEST_F(DataSourceKindsTest, NamesOfOlderFilesAndTheWebServiceFields) {
  bool isInline = false;
  // An older name can carry more than the kind: JSON and EmbeddedCSV also say that the content is
  // inline, qxjson says that it is not.
  EXPECT_EQ(kinds->FindByJSONName(QStringLiteral("JSON"), true, &isInline), kinds->edtJSON);
  EXPECT_TRUE(isInline);
  EXPECT_EQ(kinds->FindByJSONName(QStringLiteral("qxjson"), true, &isInline), kinds->edtJSON);
  // The flag was still true from the lookup before, so a hit also clears it.
  EXPECT_FALSE(isInline);
  EXPECT_EQ(kinds->FindByJSONName(QStringLiteral("EmbeddedCSV"), true, &isInline), kinds->edtCSV);
  EXPECT_TRUE(isInline);
  // The stored name is the lower-case xml; the upper-case form is not accepted.
  EXPECT_EQ(kinds->FindByJSONName(QStringLiteral("XML"), true), nullptr);
  EXPECT_EQ(kinds->FindByJSONName(QStringLiteral("PascalScript"), false), nullptr);

  const TImportSettingsType& shop = *kinds->edtEposNow;
  size_t subFields = 0;
  // Counts one level below the top fields.
  for (const auto& field : shop.Fields) subFields += field->Fields.size();
  EXPECT_EQ(shop.Fields.size(), 43u);
  EXPECT_EQ(subFields, 38u);
  const TImportSettingsTypeField* category = shop.GetFieldByUrlPath(QStringLiteral("category"));
  // Found although it is a child of CategoryId, so the lookup also goes through the sub-fields.
  ASSERT_NE(category, nullptr);
  EXPECT_EQ(category->Name, "Category");
  EXPECT_TRUE(category->IsObjectWithoutName);
  ASSERT_NE(category->ParentField, nullptr);
  EXPECT_EQ(category->ParentField->Name, "CategoryId");
  // Paths are matched with regard to case: only the lower-case form is found.
  EXPECT_EQ(shop.GetFieldByUrlPath(QStringLiteral("Product")), nullptr);
  EXPECT_EQ(shop.GetFieldByUrlPath(QStringLiteral("product"))->Name, "Id");
}

// A row keyed under another name than the kind stores would leave the kind unreadable.
TEST_F(DataSourceKindsTest, TheKindsThatCanBeReadHaveALoader) {
  const TImportSettingsType* readable[] = {
      kinds->edtOffice,      kinds->edtCSV,       kinds->edtJSON,   kinds->edtXML,
      kinds->edtLoftwareXML, kinds->edtClipboard, kinds->edtScript, kinds->edtEposNow,
      kinds->edtGoogleSheet, kinds->edtPDF,       kinds->edtSQLite, kinds->edtAccess,
      kinds->edtODBC};
  for (const auto& kind : kinds->Items) {
    // Works both ways: a kind left out of the list is expected to have no loader.
    const bool expected =
        std::find(std::begin(readable), std::end(readable), kind.get()) != std::end(readable);
    EXPECT_EQ(DataSourceLoader(kind.get()) != nullptr, expected) << kind->JSONName.toStdString();
  }
  // A null kind is accepted and has no loader.
  EXPECT_EQ(DataSourceLoader(nullptr), nullptr);
  EXPECT_TRUE(DataSourceLoader(kinds->edtJSON)->RecordsNameTheirFields());
  EXPECT_FALSE(DataSourceLoader(kinds->edtCSV)->RecordsNameTheirFields());
}

}  // namespace
}  // namespace kp
