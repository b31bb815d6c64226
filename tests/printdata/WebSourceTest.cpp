// The web-service kinds against servers of the test on 127.0.0.1: the shop's products page by
// page with their token, the values and looked-up objects they give, retries and their status
// error, the token kept only protected, and a shared sheet downloaded as a workbook.
#include "PrintDataTestSupport.h"

#include "foundation/LangConst.h"
#include "foundation/Result.h"
#include "model/settings/FolderMacros.h"
#include "platform/spreadsheet/WorkbookWriter.h"
#include "printdata/EposNowSourceLoader.h"
#include "printdata/GoogleSheetSourceLoader.h"
#include "printdata/ImportData.h"
#include "support/HttpKit.h"

#include <QElapsedTimer>

#include <string>

namespace kp {

namespace {

using test::HttpReply;
using test::HttpRequest;
using test::LocalHttpServer;

// Answers the dialog with a text, once; counts the questions.
class AnsweringUserInteraction : public THeadlessUserInteraction {
 public:
  explicit AnsweringUserInteraction(QString answer) : answer(std::move(answer)) {}
  // Returns as if the dialog had been confirmed with the answer in its text field. The question's
  // text is kept so that a test can check what was asked and how often.
  int ExecuteQuestion(std::unique_ptr<TQRecord>& record) override {
    questions.append(record->Quest);
    record->Txt = answer;
    return mrOk;
  }
  QString answer;
  QStringList questions;
};

// `count` products numbered from `first`: {"Id": n, "Name": "P n"}.
std::string Products(int first, int count) {
  std::string text = "[";
  for (int n = first; n < first + count; ++n) {
    // The comma goes before each product but the first, so a count of 0 gives the valid empty
    // array [].
    if (n > first) text += ',';
    text += R"({"Id":)" + std::to_string(n) + R"(,"Name":"P )" + std::to_string(n) + "\"}";
  }
  return text + ']';
}

// Runs the web loaders through ImportData against a server that lives inside the test. SetUp
// registers loaders with a short retry pause under the kinds' names, AddShop points the settings
// at the server, and Targets shows afterwards which requests arrived. A test that needs another
// pause registers its own loader over the one from SetUp.
class WebSourceTest : public PrintDataTest {
 protected:
  void SetUp() override {
    PrintDataTest::SetUp();
    // Retries pause 10 ms instead of 5 s.
    RegisterDataSourceLoader(QStringLiteral("eposNow"), std::make_shared<TEposNowSourceLoader>(10));
    RegisterDataSourceLoader(QStringLiteral("googleSheet"),
                             std::make_shared<TGoogleSheetSourceLoader>(10));
  }
  // The registration is made by a free function and not held by the fixture, so the names are set
  // to null here to keep a loader with a test's pause from staying for later tests.
  void TearDown() override {
    RegisterDataSourceLoader(QStringLiteral("eposNow"), nullptr);
    RegisterDataSourceLoader(QStringLiteral("googleSheet"), nullptr);
    PrintDataTest::TearDown();
  }

  // The shop's service at the server's /api/v4 with a source holding the token.
  TImportDataSource& AddShop(const LocalHttpServer& server, const QString& token = "c2VjcmV0") {
    // The address is a setting and not part of the source, so the latest call decides which server
    // every shop source talks to. A test with two servers must call this again before it imports
    // from the second.
    settings->EposNowAddress = QString::fromStdString(server.Url("/api/v4"));
    TImportDataSource& source = AddSource(kinds->edtEposNow);
    source.UserName = token;
    return source;
  }
  // Gives the error text, empty on success. With enableUI the import may ask the user, which the
  // token test needs.
  QString Import(bool enableUI = false) { return ImportData(context, 0, enableUI); }

  // Lists the targets in the order received with repeats kept, so comparing the whole list also
  // finds a retry or a request too many.
  static QStringList Targets(LocalHttpServer& server) {
    QStringList targets;
    for (const HttpRequest& r : server.Requests()) targets << QString::fromStdString(r.target);
    return targets;
  }
};

TEST_F(WebSourceTest, ProductsArePagedTwoHundredAtATimeWithTheToken) {
  struct Case {
    const char* name;
    const char* total;
    int emptyFromPage;  // pages from this one answer "[]"; 0: none
    QStringList pages;
    int records;
  };
  // The total decides how many pages are asked for: 401 products at 200 a page need three, and
  // exactly 200 need one with no empty page after it. In the second case page 2 comes back empty,
  // so page 3 is not requested although the total calls for it. A total of 0 asks for no page at
  // all.
  const Case cases[] = {
      {"401 in three pages", "401", 0, {"1", "2", "3"}, 401},
      {"an empty page ends the paging", "401", 2, {"1", "2"}, 200},
      {"the count as a text", "\"200\"", 0, {"1"}, 200},
      {"none", "0", 0, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LocalHttpServer server([&c](const HttpRequest& r) {
      if (r.target == "/api/v4/product/Stats")
        return HttpReply::Text(std::string(R"({"TotalProducts":)") + c.total + "}");
      const std::string prefix = "/api/v4/product?page=";
      // A search from the end limited to position 0 matches only at the start, so this tests for
      // the prefix. Any other target gets a 404.
      if (r.target.rfind(prefix, 0) != 0) return HttpReply::Text("", 404, "Not Found");
      const int page = std::stoi(r.target.substr(prefix.size()));
      if (c.emptyFromPage > 0 && page >= c.emptyFromPage) return HttpReply::Text("[]");
      // Page 1 starts at product 1, page 2 at 201 and page 3 at 401, which is its only product.
      return HttpReply::Text(Products((page - 1) * 200 + 1, page < 3 ? 200 : 1));
    });
    context.ImportSettings->Items.clear();
    AddShop(server);
    ASSERT_EQ(Import(), "");
    ASSERT_EQ(Count(), c.records);
    if (c.records > 0) {
      EXPECT_EQ(Text(0, QStringLiteral("Name")), "P 1");
      // The server numbers the products without gaps, so the last Id equals the count only if no
      // page was lost, repeated or put out of order at the end.
      EXPECT_EQ(Text(c.records - 1, QStringLiteral("Id")), QString::number(c.records));
    }
    QStringList expected{QStringLiteral("/api/v4/product/Stats")};
    for (const QString& page : c.pages) expected << QStringLiteral("/api/v4/product?page=") + page;
    EXPECT_EQ(Targets(server), expected);
    for (const HttpRequest& r : server.Requests()) {
      // The token follows the word Basic exactly as it was entered and is not encoded a second
      // time.
      EXPECT_EQ(r.Header("authorization"), "Basic c2VjcmV0") << r.target;
      EXPECT_EQ(r.Header("accept"), "application/json");
      EXPECT_EQ(r.version, "HTTP/1.0");
    }
  }
}

TEST_F(WebSourceTest, ProductValuesAndTheObjectsTheyReferTo) {
  // The first product has no supplier and the third a null one; tags join by name.
  const std::string products = R"([
    {"Id":1,"Name":"Tea","SalePrice":1.5,"IsSalePriceIncTax":true,"CategoryId":7,
     "ProductTags":[{"Id":1,"Name":"A"},{"Id":2,"Name":"B"},"no object"]},
    {"Id":2,"Name":"Cake","SalePrice":"2.25","CategoryId":7,"BrandId":null,
     "Supplier":{"Id":5,"Name":"Mill","Town":null}},
    {"Id":3,"Name":"Jam","Description":null,"CategoryId":9,"Supplier":null,"ColourId":-2}])";
  // Only the two categories can be looked up. A request for a brand or colour would get a 404 and
  // also show in the list of targets checked below.
  LocalHttpServer server([&products](const HttpRequest& r) {
    if (r.target == "/api/v4/product/Stats") return HttpReply::Text(R"({"TotalProducts":3})");
    if (r.target == "/api/v4/product?page=1") return HttpReply::Text(products);
    if (r.target == "/api/v4/category/7")
      return HttpReply::Text(R"({"Id":7,"Name":"Seven","Description":"Drinks and cakes"})");
    if (r.target == "/api/v4/category/9") return HttpReply::Text(R"({"Id":9,"Name":"Nine"})");
    return HttpReply::Text("", 404, "Not Found");
  });
  TImportDataSource& source = AddShop(server);
  ASSERT_EQ(Import(), "");
  ASSERT_EQ(Count(), 3);
  EXPECT_EQ(Column(QStringLiteral("Name")), "Tea|Cake|Jam");
  // The tag that is a plain text and not an object adds nothing to the joined names. The products
  // without tags show empty texts because the full import gives every record the same fields.
  EXPECT_EQ(Column(QStringLiteral("ProductTags.Name")), "A,B||");
  EXPECT_EQ(Column(QStringLiteral("ProductTags.Id")), "1,2||");
  EXPECT_EQ(Column(QStringLiteral("Supplier.Name")), "|Mill|");
  EXPECT_EQ(Column(QStringLiteral("Supplier.Town")), "||");
  EXPECT_EQ(Column(QStringLiteral("Description")), "||");
  EXPECT_EQ(Column(QStringLiteral("Category.Name")), "Seven|Seven|Nine");
  // Category 9 has no description, so the third product's is empty.
  EXPECT_EQ(Column(QStringLiteral("Category.Description")), "Drinks and cakes|Drinks and cakes|");
  const TDataRec& tea = *context.PrintData->Items[0];
  EXPECT_EQ(tea.GetValue(Field(QStringLiteral("SalePrice"))), QVariant(1.5));
  // The price arrived as the text "2.25" and is stored as a number, like the first product's 1.5.
  EXPECT_EQ(context.PrintData->Items[1]->GetValue(Field(QStringLiteral("SalePrice"))),
            QVariant(2.25));
  EXPECT_EQ(tea.GetValue(Field(QStringLiteral("Id"))), QVariant(qint64(1)));
  EXPECT_EQ(Text(0, QStringLiteral("IsSalePriceIncTax")), "true");
  // Each category once, in the order met; no brand, colour or note to look up.
  EXPECT_EQ(Targets(server), (QStringList{"/api/v4/product/Stats", "/api/v4/product?page=1",
                                          "/api/v4/category/7", "/api/v4/category/9"}));

  // Before the import lays the records out alike: the first record lists the supplier fields
  // met in later products, empty; the others hold only their own.
  context.PrintData->Clear();
  // Load is called without ImportData here, so the test itself empties the records and sets the
  // index of the source.
  context.DataSourceIndex = 0;
  ASSERT_EQ(TEposNowSourceLoader(10).Load(context, source), "");
  EXPECT_EQ(Column(QStringLiteral("Supplier.Name")), "|Mill|<none>");
  EXPECT_EQ(Column(QStringLiteral("ProductTags.Name")), "A,B|<none>|<none>");
  EXPECT_EQ(Column(QStringLiteral("Category.Name")), "Seven|Seven|Nine");
}

TEST_F(WebSourceTest, DataFieldsRowLimitsAndFieldsOnlyMode) {
  LocalHttpServer server([](const HttpRequest& r) {
    if (r.target == "/api/v4/product/Stats") return HttpReply::Text(R"({"TotalProducts":5})");
    if (r.target == "/api/v4/product?page=1") return HttpReply::Text(Products(1, 5));
    return HttpReply::Text("", 404, "Not Found");
  });
  TImportDataSource& source = AddShop(server);
  // There is no headers row in these answers, so row 2 is the second product, and rows 2 to 4 of
  // five give P 2 to P 4.
  source.DataFirstRow = 2;
  source.DataLastRow = 4;
  source.DataFields.push_back(std::make_unique<TFieldProps>());
  source.DataFields.back()->SetTemplateVarName(QStringLiteral("Name"));
  ASSERT_EQ(Import(), "");
  EXPECT_EQ(Column(QStringLiteral("Name")), "P 2|P 3|P 4");
  // Only configured fields are stored; every field met is listed.
  EXPECT_EQ(Column(QStringLiteral("Id")), "<none>|<none>|<none>");
  // The two are Id and Name. Id is listed although the only data field configured is Name.
  ASSERT_EQ(source.DataFieldsLoadedFromSource.size(), 2u);

  source.DataFields.clear();
  source.DataFirstRow = 4;
  // A last row before the first leaves no product in range, which is an empty result and not an
  // error.
  source.DataLastRow = 2;
  ASSERT_EQ(Import(), "");
  EXPECT_EQ(Count(), 0);

  // With 0 there is no last row, so products 4 and 5 are in range again and the empty result below
  // comes from the fields-only mode alone.
  source.DataLastRow = 0;
  source.IsRetriveingDataFieldsFromSourceMode = true;
  ASSERT_EQ(Import(), "");
  EXPECT_EQ(Count(), 0);
  ASSERT_EQ(source.DataFieldsLoadedFromSource.size(), 2u);
  // The catalogue's built-in ID.
  EXPECT_EQ(source.DataFieldsLoadedFromSource[0]->TemplateVarName().toLower(), "id");
  EXPECT_EQ(source.DataFieldsLoadedFromSource[1]->TemplateVarName(), "Name");
}

TEST_F(WebSourceTest, AnswersOfTheWrongShapeAreAnInvalidDataFormat) {
  struct Case {
    const char* stats;
    const char* page;
  };
  // The first five fail at the statistics: no TotalProducts, a text that is no number, a fraction,
  // an array in place of the object, and no JSON. The last two have a usable total and fail at the
  // page, which is an object in place of an array or ends too early.
  const Case cases[] = {
      {R"({"Total":3})", "[]"},
      {R"({"TotalProducts":"many"})", "[]"},
      {R"({"TotalProducts":2.5})", "[]"},
      {"[3]", "[]"},
      {"not JSON", "[]"},
      {R"({"TotalProducts":3})", R"({"Id":1})"},
      {R"({"TotalProducts":3})", "[{"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stats) + " / " + c.page);
    LocalHttpServer server([&c](const HttpRequest& r) {
      return HttpReply::Text(r.target == "/api/v4/product/Stats" ? c.stats : c.page);
    });
    context.ImportSettings->Items.clear();
    AddShop(server);
    // Every case gives the same message, whichever of the two answers was wrong.
    EXPECT_EQ(Import(), GetLangConst(QStringLiteral("cMsg155")));
  }
}

TEST_F(WebSourceTest, AFailingRequestIsTriedFourTimesThenGivesItsStatus) {
  int failures = 0;  // answered with 500 before the answer
  // The handler holds a reference to the counter, so setting it before an import decides how many
  // requests fail first, whichever address they ask for.
  LocalHttpServer server([&failures](const HttpRequest& r) {
    if (failures > 0) {
      --failures;
      return HttpReply::Text("busy", 500, "Internal Server Error");
    }
    return HttpReply::Text(r.target == "/api/v4/product/Stats" ? R"({"TotalProducts":1})"
                                                               : Products(1, 1));
  });
  AddShop(server);
  // Three is the most that can fail with the import still succeeding, since the fourth try is the
  // last.
  failures = 3;
  ASSERT_EQ(Import(), "");
  EXPECT_EQ(Count(), 1);
  EXPECT_EQ(server.Requests().size(), 5u);  // three failures, the statistics, the page

  // Tries 100 ms apart.
  context.ImportSettings->Items.clear();
  context.ImportSettings->Items.shrink_to_fit();
  RegisterDataSourceLoader(QStringLiteral("eposNow"), std::make_shared<TEposNowSourceLoader>(100));
  LocalHttpServer failing(
      [](const HttpRequest&) { return HttpReply::Text("busy", 503, "Service Unavailable"); });
  AddShop(failing);
  QElapsedTimer timer;
  timer.start();
  // The message gives the status and the address, then the status line of the answer after a line
  // break. The body "busy" is not part of it.
  EXPECT_EQ(Import(), "HTTP status code != 200. Status code: 503 URL: " +
                          QString::fromStdString(failing.Url("/api/v4/product/Stats")) +
                          "\r\nHTTP/1.1 503 Service Unavailable");
  // Four tries have three pauses of 100 ms between them, so a shorter time would mean that a pause
  // was left out.
  EXPECT_GE(timer.elapsed(), 300);
  EXPECT_EQ(failing.Requests().size(), 4u);
}

TEST_F(WebSourceTest, CancelDuringThePauseEndsTheLoad) {
  // The pause is far longer than the limit checked below, so the import can only pass if the
  // cancel breaks into the pause and does not wait for its end.
  RegisterDataSourceLoader(QStringLiteral("eposNow"), std::make_shared<TEposNowSourceLoader>(5000));
  LocalHttpServer server([](const HttpRequest&) {
    RequestProgressCancel();  // pressed while the first try fails
    return HttpReply::Text("", 500, "Internal Server Error");
  });
  AddShop(server);
  QElapsedTimer timer;
  timer.start();
  EXPECT_EQ(Import(), kOperationCanceledByUser);
  EXPECT_LT(timer.elapsed(), 2000);
  // A second request would mean that the load had gone on to another try after the cancel.
  EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(WebSourceTest, ATokenThatCannotBeSentOrAMissingAddressIsAnError) {
  LocalHttpServer server([](const HttpRequest&) { return HttpReply::Text("[]"); });
  // A line break inside the token would end the authorization header and begin a new one, so the
  // import stops with an error before it sends anything.
  AddShop(server, QStringLiteral("abc\r\nX-Injected: 1"));
  EXPECT_EQ(Import(), "The authorization token holds characters that cannot be sent.");
  context.ImportSettings->Items.clear();
  AddShop(server);
  // Cleared after AddShop, because AddShop sets the address.
  settings->EposNowAddress.clear();
  EXPECT_TRUE(Import().startsWith("The address of the Epos Now web service is not set"));
  // Covers both imports above: neither of them reached the server.
  EXPECT_TRUE(server.Requests().empty());
}

// Follows one token from the dialog into the source, the request header and the saved settings.
// The plain text may appear in the header, but neither in the settings file nor in the log.
TEST_F(WebSourceTest, AnEnteredTokenIsSavedProtectedAndNeverLogged) {
  const QString token = QStringLiteral("dG9rZW4tOTcx");
  const QString log = TempPath(QStringLiteral("program.log"));
  objects.Log(log);
  auto owned = std::make_unique<AnsweringUserInteraction>(token);
  // The reference is taken before the object moves to objects, which owns it from then on. It
  // stays usable for reading the questions after the import.
  AnsweringUserInteraction& ui = *owned;
  objects.UserInteraction(std::move(owned));
  LocalHttpServer server([](const HttpRequest& r) {
    return HttpReply::Text(r.target == "/api/v4/product/Stats" ? R"({"TotalProducts":1})"
                                                               : Products(1, 1));
  });
  const QString linked = TempPath(QStringLiteral("shared/shop.json"));
  // Has to be set before the import, because the import itself writes the entered token to this
  // place; the test makes no call to save.
  context.ImportSettings->LinkedImportSettingsLocation = linked;
  // The empty token is what makes the load ask for one.
  TImportDataSource& source = AddShop(server, QString());
  ASSERT_EQ(Import(true), "");
  EXPECT_EQ(ui.questions, QStringList{GetLangConst(QStringLiteral("cMsg125")) + u':'});
  EXPECT_EQ(source.UserName, token);
  // One request for the statistics and one for the page. The size is asserted first because the
  // next line reads the first request by index.
  ASSERT_EQ(server.Requests().size(), 2u);
  EXPECT_EQ(server.Requests()[0].Header("authorization"), "Basic " + token.toStdString());

  const QByteArray saved = ReadBytes(linked);
  ASSERT_FALSE(saved.isEmpty());
  EXPECT_FALSE(saved.contains(token.toUtf8()));
  TImportSettings reread;
  ASSERT_EQ(reread.LoadFromFile(linked), "");
  ASSERT_EQ(reread.Items.size(), 1u);
  // The file does not hold the plain token, yet loading it gives the token back, so the stored
  // form can be reversed by the settings' own reader.
  EXPECT_EQ(reread.Items[0]->UserName, token);

  objects.Log(TempPath(QStringLiteral("other.log")));  // the first log written out and closed
  const QByteArray written = ReadBytes(log);
  // An empty log would pass the next check without proving anything.
  EXPECT_FALSE(written.isEmpty());
  EXPECT_FALSE(written.contains(token.toUtf8())) << written.toStdString();
}

TEST_F(WebSourceTest, TheShopAddressIsASettingWrittenOnlyWhenSet) {
  // An address that is not set leaves its key out of the JSON altogether, where an empty text
  // might be expected.
  EXPECT_FALSE(settings->ToJSONText(false).contains(QLatin1String("eposNowAddress")));
  ASSERT_EQ(
      settings->FromJSONText(R"({"network":{"eposNowAddress":" https://shop.test/api/v4 "}})"), "");
  // The spaces around the address in the JSON are trimmed on reading, so the text written below
  // has none.
  EXPECT_EQ(settings->EposNowAddress, "https://shop.test/api/v4");
  EXPECT_TRUE(settings->ToJSONText(false).contains(
      QLatin1String(R"("eposNowAddress": "https://shop.test/api/v4")")));
}

TEST_F(WebSourceTest, SheetLinksAreRewrittenToTheWorkbookExport) {
  struct Case {
    const char* link;
    const char* address;
  };
  // What follows the last slash is replaced by the export request, and with it the sheet's gid or
  // the sharing option. A link that already is an export keeps its own parameters, such as gid=4.
  // A text without a slash is replaced as a whole.
  const Case cases[] = {
      {"https://docs.example.com/spreadsheets/d/1AbC/edit#gid=0",
       "https://docs.example.com/spreadsheets/d/1AbC/export?format=xlsx"},
      {"https://docs.example.com/spreadsheets/d/1AbC/edit?usp=sharing",
       "https://docs.example.com/spreadsheets/d/1AbC/export?format=xlsx"},
      {"https://docs.example.com/spreadsheets/d/1AbC/",
       "https://docs.example.com/spreadsheets/d/1AbC/export?format=xlsx"},
      {"https://docs.example.com/spreadsheets/d/1AbC/export?format=xlsx&gid=4",
       "https://docs.example.com/spreadsheets/d/1AbC/export?format=xlsx&gid=4"},
      {"no slash", "export?format=xlsx"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GoogleSheetDownloadAddress(QString::fromLatin1(c.link)), c.address) << c.link;
}

TEST_F(WebSourceTest, ASharedSheetIsDownloadedAndReadAsAWorkbook) {
  TWorkbookWriter writer;
  ASSERT_TRUE(writer.AddRow(0, {TWriteCell::Text("Code"), TWriteCell::Text("Qty")}).IsOk());
  ASSERT_TRUE(writer.AddRow(1, {TWriteCell::Text("K-1"), TWriteCell::Integer(3)}).IsOk());
  ASSERT_TRUE(writer.AddRow(2, {TWriteCell::Text("K-2"), TWriteCell::Integer(5)}).IsOk());
  const QString bookPath = TempPath(QStringLiteral("sheet.xlsx"));
  ASSERT_TRUE(writer.SaveToFile(bookPath, TSpreadsheetFormat::sfXlsx).IsOk());
  // The conversion takes the length from the byte array, so zero bytes inside the workbook do not
  // cut it short.
  const std::string book = ReadBytes(bookPath).toStdString();
  // Three kinds of link are served: one that redirects to the workbook, one that redirects to a
  // sign-in page, and any other, which gets a 404.
  LocalHttpServer server([&book](const HttpRequest& r) {
    // The export moves to where the file is served, as the service does.
    if (r.target == "/spreadsheets/d/1AbC/export?format=xlsx")
      return HttpReply::Redirect("/files/1AbC.xlsx");
    if (r.target == "/files/1AbC.xlsx") return HttpReply::Text(book);
    if (r.target == "/spreadsheets/d/private/export?format=xlsx")
      return HttpReply::Redirect("/signin?continue=x");
    if (r.target.rfind("/signin", 0) == 0)
      return HttpReply::Text("<!DOCTYPE html><html><body>Sign in</body></html>");
    return HttpReply::Text("", 404, "Not Found");
  });
  TImportDataSource& source = AddSource(kinds->edtGoogleSheet);
  source.HeadersRow = 1;
  source.DataFirstRow = 2;
  // For this kind the sheet's link is kept in UserName. The loader must rewrite it, since the
  // server has no answer for the edit address itself.
  source.UserName = QString::fromStdString(server.Url("/spreadsheets/d/1AbC/edit#gid=0"));
  ASSERT_EQ(Import(), "");
  EXPECT_EQ(Column(QStringLiteral("Code")), "K-1|K-2");
  EXPECT_EQ(Column(QStringLiteral("Qty")), "3|5");
  EXPECT_TRUE(source.LoadPath.endsWith(QLatin1String(".xlsx")));
  EXPECT_FALSE(QFileInfo::exists(source.LoadPath));  // the download is not kept

  // The sign-in page arrives with a successful status, so the status alone cannot tell it from a
  // workbook. The import must still end with a message and not try to read the page as a sheet.
  source.UserName = QString::fromStdString(server.Url("/spreadsheets/d/private/edit"));
  EXPECT_EQ(Import(), GetLangConst(QStringLiteral("cMsg542")));

  source.UserName = QString::fromStdString(server.Url("/spreadsheets/d/gone/edit"));
  const QString status = Import();
  // The error names the rewritten export address and not the link that was entered. Only the start
  // is compared, as more text may follow the address.
  EXPECT_TRUE(status.startsWith(
      "HTTP status code != 200. Status code: 404 URL: " +
      QString::fromStdString(server.Url("/spreadsheets/d/gone/export?format=xlsx"))))
      << status.toStdString();
}

}  // namespace
}  // namespace kp
