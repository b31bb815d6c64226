/*
 * Feeds command lines and JSON requests to the start code and checks the TAPIParams that comes
 * out. Words and options pass through TParsedArgs into ApplyCommandLine, and JSON texts or files
 * go to RunStartRequestJSON and RunRequestFile. These calls return an error text, where an empty
 * string means success, so checks of the filled request usually follow a check of that text.
 * Values stay in a TAPIParams between calls, so cases that need a clean start build their own.
 */
#include "ModelTestSupport.h"

#include "foundation/LangConst.h"
#include "model/requests/StartRequest.h"

namespace kp {
namespace {

class StartRequestTest : public ModelTest {
 protected:
  QString Apply(const QStringList& commandLine) {
    TParsedArgs args;
    args.ParseCommandLine(commandLine);
    return ApplyCommandLine(args, request, isMainMode);
  }
  TAPIParams request;
  bool isMainMode = false;
};

TEST_F(StartRequestTest, CommandWordsGiveLaunchModes) {
  struct Case {
    const char* word;
    TLaunchMode mode;
    bool mainMode;
  };
  // Letter case and a leading dash make no difference to the word, as "PRINT" and "-preview" show,
  // and a word that names no mode opens the main window instead of giving an error.
  const Case cases[] = {
      {"PRINT", lmPrint, false},
      {"-preview", lmPreview, false},
      {"apiserver", lmPrintServerDesktop, true},
      {"printServerManager", lmPrintServerManager, true},
      {"templates", lmLabels, false},
      {"lastprintdatetime", lmLastPrintTime, false},
      {"performtask", lmRunTask, false},
      {"help", lmUserGuide, false},
      {"batch", lmBatch, false},
      {"whatever", lmMainWindow, true},
  };
  for (const auto& c : cases) {
    TAPIParams fresh;
    // Starting from the opposite value proves that the flag is really written: for "PRINT" it goes
    // in as true and has to come out false.
    bool mainMode = !c.mainMode;
    TParsedArgs args;
    args.ParseCommandLine({c.word});
    ASSERT_EQ(ApplyCommandLine(args, fresh, mainMode), "") << c.word;
    EXPECT_EQ(fresh.LaunchMode, c.mode) << c.word;
    EXPECT_EQ(mainMode, c.mainMode) << c.word;
  }
}

TEST_F(StartRequestTest, PrintCommandOptions) {
  ASSERT_EQ(Apply({"print",
                   "--Label",
                   "a",
                   "-templateName",
                   "b",
                   "--printQuantity=5",
                   "--printer",
                   "printToPdf",
                   "--printDataSource",
                   "label",
                   "--data",
                   "x=1",
                   "-printOptions",
                   "{^copies^:2}",
                   "--outputFile",
                   "o.pdf",
                   "--file",
                   "f.pdf",
                   "--outputFileNameType",
                   "formula",
                   "--simulatePrint",
                   "--task",
                   " t ",
                   "--apiServerPort",
                   " 8080 ",
                   "--dontCheckIfAlreadyOpened",
                   "false",
                   "--dataFolder",
                   " /data ",
                   "--encoding",
                   "utf-16"}),
            "");
  EXPECT_EQ(request.LaunchMode, lmPrint);
  // "--Label a" is followed by "-templateName b", which fills the same field, so the later one
  // wins; Options still keeps the first under the spelling "Label".
  EXPECT_EQ(request.LabelName, "b");
  EXPECT_EQ(request.PrintQuantity, "5");
  EXPECT_EQ(request.PrinterName, "KestrelpadBuildInPrinter_PDF");
  EXPECT_EQ(request.PrintDataSource, pdsLabel);
  EXPECT_EQ(request.Data, "x=1");
  ASSERT_TRUE(request.PrintOptions);
  // The carets in the argument take the place of JSON quotes, so {^copies^:2} is read as
  // {"copies":2}.
  EXPECT_EQ(request.PrintOptions->Copies.Get(), 2);
  EXPECT_EQ(request.OutputFile, "#formula#f.pdf");
  EXPECT_TRUE(request.SimulatePrint);
  EXPECT_EQ(request.TaskName, "t");
  EXPECT_EQ(request.APIServerPort, 8080);
  // Naming the option is enough to set this flag, and the "false" after it does not clear it,
  // unlike with --enableUI in the next test.
  EXPECT_TRUE(request.DontCheckIfAlreadyOpened);
  EXPECT_EQ(request.DataFolder, "/data");
  // 1200 is the Windows code page number for UTF-16 in little-endian order.
  EXPECT_EQ(request.Encoding, 1200);
  EXPECT_EQ(request.Options.value("Label"), "a");
  EXPECT_FALSE(isMainMode);
}

TEST_F(StartRequestTest, ModeDefaultsAndOptionsAfterThem) {
  ASSERT_EQ(Apply({"form", "--enableUI", "false"}), "");
  EXPECT_EQ(request.LaunchMode, lmForm);
  EXPECT_FALSE(request.EnableUI);

  // A fresh object is needed, because request already has EnableUI set to false; without the
  // option, the form mode turns it on.
  TAPIParams form;
  TParsedArgs args;
  args.ParseCommandLine({"form"});
  ApplyCommandLine(args, form, isMainMode);
  EXPECT_TRUE(form.EnableUI);

  TAPIParams file;
  TParsedArgs fileArgs;
  fileArgs.ParseCommandLine({"allInOneFile", "/data/req.json"});
  ApplyCommandLine(fileArgs, file, isMainMode);
  EXPECT_EQ(file.LaunchMode, lmAllInOneFile);
  EXPECT_EQ(file.Data, "/data/req.json");
  EXPECT_EQ(file.PrintDataSource, pdsReady);
}

TEST_F(StartRequestTest, UnknownDataSourceTakesNoData) {
  ASSERT_EQ(Apply({"print", "--printDataSource", "nothing", "--data", "x"}), "");
  EXPECT_EQ(request.PrintDataSource, pdsUnknown);
  EXPECT_TRUE(request.Data.isEmpty());
}

TEST_F(StartRequestTest, BadPortStopsTheStart) {
  isMainMode = true;
  EXPECT_EQ(Apply({"print", "--apiServerPort", "42a", "--dataFolder", "/d"}),
            "Wrong program startup parameter \"42a\"");
  EXPECT_TRUE(request.DataFolder.isEmpty());  // options after it are not applied
  EXPECT_TRUE(isMainMode);                    // and the main mode is left alone
}

TEST_F(StartRequestTest, StartRequestFiles) {
  request.LaunchMode = lmAllInOneFile;
  // The spaces around the path must be trimmed before the file is opened; 65001 is the code page
  // number for UTF-8.
  ASSERT_EQ(RunRequestFile(QStringLiteral(" " KP_TEST_DATA_DIR "/start_request_preview.json "),
                           65001, request),
            "");
  EXPECT_EQ(request.RequestPath, "/Labels/Preview");
  EXPECT_EQ(request.LaunchMode, lmPreview);

  TAPIParams other;
  other.LaunchMode = lmAllInOneFile;
  // An unknown request path is stored but leaves the launch mode as it was, and JSON without
  // "request" keeps the stored path.
  EXPECT_EQ(RunStartRequestJSON(R"({"request": "/labels/unknown"})", other), "");
  EXPECT_EQ(other.LaunchMode, lmAllInOneFile);
  EXPECT_EQ(RunStartRequestJSON(R"({"label": "x"})", other), "");
  EXPECT_EQ(other.RequestPath, "/labels/unknown");

  EXPECT_EQ(RunStartRequestJSON(" ", other),
            "Cannot parse the JSON data. Error: \"the request is empty\"");
  EXPECT_TRUE(RunStartRequestJSON("{\"request\":", other)
                  .startsWith("Cannot parse the JSON data. Error: \"line 1, column "));
  // The parser's wording is not fixed here; the length comparison only makes sure that some detail
  // stands between the quotes.
  const QString arrayError = RunStartRequestJSON("[1]", other);
  EXPECT_TRUE(arrayError.startsWith("Cannot parse the JSON data. Error: \""))
      << arrayError.toStdString();
  EXPECT_GT(arrayError.size(), QString("Cannot parse the JSON data. Error: \"\"").size());
  EXPECT_EQ(RunRequestFile("/no/such/file.json", 65001, other), GetLangConst("cMsg255"));
}

}  // namespace
}  // namespace kp
