/*
 * Pins down how print server configurations are built, saved, read, validated, compared and
 * cleared. Most tests fill a TPrintServerParams through Add and AddAction, pass it through a file
 * or JSON text and compare what a second object reads back. Settings and execution state travel
 * separately: ToJSON includes the counters, error text and working flag only when its second
 * argument is true, and a saved file has none of them. The fixture also installs its own
 * runningParams as the print server context, which must be withdrawn before that member is
 * destroyed.
 */
#include "model/SettingsTestSupport.h"

#include "foundation/EnumSafe.h"
#include "foundation/ProgramCriticalSection.h"
#include "printserver/PrintServerContext.h"
#include "printserver/config/PrintServerParams.h"
#include "printserver/config/PrintServerTriggerKinds.h"

#include <chrono>
#include <future>
#include <mutex>

namespace kp {
namespace {

class PrintServerParamsTest : public SettingsTest {
 protected:
  // The running configuration, as the print server's service installs it.
  void SetUp() override {
    SettingsTest::SetUp();
    // The context receives the address of runningParams, not a copy, so triggers added later in a
    // test belong to the installed configuration.
    InstallPrintServerContext({&runningParams});
  }
  void TearDown() override {
    // Withdraws the pointer while runningParams still exists, since fixture members are destroyed
    // only after TearDown. Otherwise the next test would start with a dangling context.
    InstallPrintServerContext({});
    SettingsTest::TearDown();
  }

  TPrintServerParams runningParams;

  // The trigger takes ownership of the action. The returned reference stays valid when more
  // actions are added, because only the owning pointers move and not the objects.
  static TPrintServerTriggerAction_FileOperation& AddAction(TPrintServerTrigger& trigger) {
    auto action = std::make_unique<TPrintServerTriggerAction_FileOperation>();
    auto& ref = *action;
    trigger.Actions.push_back(std::move(action));
    return ref;
  }
  template <class T>
  static T& Add(TPrintServerParams& params, const QString& name) {
    // The caller gets a reference to the stored object, so a test can go on setting fields after
    // the move and may keep the reference while it adds further triggers.
    auto trigger = std::make_unique<T>();
    trigger->Name = name;
    auto& ref = *trigger;
    params.Triggers.push_back(std::move(trigger));
    return ref;
  }
  template <class T>
  static const T& At(const TPrintServerParams& params, std::size_t index) {
    // Casting to a reference turns a trigger of the wrong kind into std::bad_cast, so a wrong type
    // fails the test at once instead of giving a null pointer.
    return dynamic_cast<const T&>(*params.Triggers.at(index));
  }
};

// Gives the stored fields recognisable values, so that a field lost in writing or reading shows
// up. The execution state is set on the file trigger only, and is first expected to be absent and
// then, through the running list, to be present.
TEST_F(PrintServerParamsTest, SavedFileKeepsEveryStoredFieldAndNoExecutionState) {
  TPrintServerParams params;
  params.ConfigDescription = "Line 1";
  auto& api = Add<TPrintServerTrigger_APIServer>(params, "REST");
  api.Enabled = true;
  api.Description = "orders";
  api.LogInputData = true;
  api.Port = 8123;
  api.LogRequests = true;
  api.RejectRequestsWithEmptyOrInvalidAPIKey = true;
  auto& file = Add<TPrintServerTrigger_File>(params, "Drop");
  file.PrintDataSource = pdsImportLocation;
  // The outer spaces are deliberate: a path must come back untrimmed.
  file.Path = " /srv/drop ";
  file.Encoding = 1251;
  file.PollingInterval = 500;
  file.OpenRetryPeriod = 0;
  file.CheckFileSize = file.DeleteFile = file.EmptyFile = file.IgnoreEmpty = true;
  file.AccessType = fatOpenReadWrite;
  auto& action = AddAction(file);
  action.Enabled = action.IgnoreFailure = true;
  action.Name = "Copy";
  action.Description = "keep a copy";
  action.Condition = "#formula#[Qty] > 1";
  action.Operation = foCopyFile;
  action.Path = "/srv/a";
  action.PathTo = "/srv/b";
  action.Content = "x";
  action.Encoding = 1200;
  auto& change = Add<TPrintServerTrigger_DataChange>(params, "Stock");
  change.PrintDataSource = pdsImport;
  change.Path = "/srv/stock.json";
  change.Encoding = 1252;
  change.PollingInterval = 5;
  change.FirstDataImportAction = fdiaInitialize;
  // Execution state, which the file never holds.
  file.EventCount = 7;
  file.ErrorCount = 2;
  file.ConfigurationError = "busy";
  file.Working = true;
  file.LastEventDateTime = 46000.5;

  const QString fileName = DataPath("printserver_config.json");
  ASSERT_EQ(params.SaveToFile(fileName), "");
  const QByteArray bytes = ReadBytes(fileName);
  // A saved file starts with the UTF-8 byte order mark, uses CRLF line ends and is indented by
  // four spaces.
  EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF{\r\n    \"configDescription\": \"Line 1\",\r\n"));
  EXPECT_TRUE(bytes.endsWith("}\r\n"));
  EXPECT_FALSE(bytes.contains("\n\n"));
  for (const char* key : {"eventCount", "errorCount", "configurationError", "working",
                          "lastEventDateTime", "actionId"})
    EXPECT_FALSE(bytes.contains(key)) << key;

  TPrintServerParams loaded;
  ASSERT_EQ(loaded.Load(fileName), "");
  ASSERT_EQ(loaded.Triggers.size(), 3u);
  EXPECT_EQ(loaded.ToJSON(true), params.ToJSON(true));
  // At this point params still has EventCount 7 and Working set while loaded has neither, so
  // IsDifferent must look at settings only.
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_FALSE(loaded.Triggers[i]->IsDifferent(*params.Triggers[i])) << i;
  const auto& back = At<TPrintServerTrigger_File>(loaded, 1);
  EXPECT_EQ(back.Path, " /srv/drop ");
  EXPECT_EQ(back.EventCount, 0);
  EXPECT_EQ(back.ConfigurationError, "");
  EXPECT_FALSE(back.Working);
  EXPECT_EQ(back.LastEventDateTime, 0);

  // The list of running triggers carries the state, and reads back with the same reader.
  TPrintServerParams running;
  // With an empty file name, Load reads the JSON text in its second argument.
  ASSERT_EQ(running.Load(QString(), params.ToJSON(true, true)), "");
  const auto& state = At<TPrintServerTrigger_File>(running, 1);
  EXPECT_EQ(state.EventCount, 7);
  EXPECT_EQ(state.ErrorCount, 2);
  EXPECT_EQ(state.ConfigurationError, "busy");
  EXPECT_TRUE(state.Working);
  // The time passes through text, so it may lose a little precision; 1e-8 of a day is a bit less
  // than a millisecond.
  EXPECT_NEAR(state.LastEventDateTime, 46000.5, 1e-8);
}

// Most faults in single values do not fail a load: unknown triggers are dropped, and unknown names
// fall back to a default such as pdsReady or fatNone. The second half writes the result again to
// show which form those values take.
TEST_F(PrintServerParamsTest, ReadingRules) {
  TPrintServerParams params;
  ASSERT_EQ(params.Load(QString(), ReadFixture("printserver_config_rules.json")), "");
  EXPECT_EQ(params.ConfigDescription, "Warehouse");
  ASSERT_EQ(params.Triggers.size(), 2u);  // unknown types, no type and non-objects are skipped

  const auto& file = At<TPrintServerTrigger_File>(params, 0);
  EXPECT_EQ(file.Name, "Drop folder");
  EXPECT_EQ(file.Description, "incoming");
  EXPECT_FALSE(file.Enabled);  // no "enabled"
  EXPECT_EQ(file.PrintDataSource, pdsLoftwareXml);
  EXPECT_EQ(file.Path, " /srv/drop/*.json ");  // as it stands
  EXPECT_EQ(file.Encoding, 1200);
  EXPECT_EQ(file.PollingInterval, 250);
  EXPECT_EQ(file.OpenRetryPeriod, 300);
  EXPECT_EQ(file.AccessType, fatNone);  // names are exact
  EXPECT_TRUE(file.DeleteFile);
  ASSERT_EQ(file.Actions.size(), 2u);
  const auto& mark = dynamic_cast<const TPrintServerTriggerAction_FileOperation&>(*file.Actions[0]);
  EXPECT_EQ(mark.Name, "Mark done");
  EXPECT_EQ(mark.Condition, "#formula#[Qty] > 5");
  EXPECT_EQ(mark.Operation, foRewriteFile);
  EXPECT_EQ(mark.Path, "/srv/done.txt");
  EXPECT_EQ(mark.Content, "done");
  EXPECT_FALSE(mark.IgnoreFailure);
  const auto& plain =
      dynamic_cast<const TPrintServerTriggerAction_FileOperation&>(*file.Actions[1]);
  // The formula marker is present even when no expression follows it.
  EXPECT_EQ(plain.Condition, "#formula#");
  EXPECT_EQ(plain.Operation, foNone);
  EXPECT_FALSE(plain.Enabled);

  const auto& change = At<TPrintServerTrigger_DataChange>(params, 1);
  EXPECT_TRUE(change.Enabled);
  EXPECT_EQ(change.PrintDataSource, pdsReady);  // "pdf" is no source of a trigger
  EXPECT_EQ(change.FirstDataImportAction, fdiaPrint);

  const QString written = params.ToJSON(true);
  EXPECT_TRUE(written.contains("\"printDataSource\":\"loftwareXml\""));
  // fatNone has no name of its own and is written as an empty text.
  EXPECT_TRUE(written.contains("\"accessType\":\"\""));
  EXPECT_TRUE(written.contains("\"encoding\":\"utf-16\""));
  EXPECT_FALSE(written.contains("\"actions\":[]"));  // written only when there are actions
}

// Load must read everything before it replaces anything. Each faulty input is followed by the next
// without a reset, and a single comparison with the earlier JSON at the end covers them all.
TEST_F(PrintServerParamsTest, AFailedLoadKeepsTheConfiguration) {
  TPrintServerParams params;
  ASSERT_EQ(params.Load(QString(), ReadFixture("printserver_config_rules.json")), "");
  const QString before = params.ToJSON(true);

  const QString notJson =
      "The config file is not in json format or with an encoding other than UTF-8.";
  // A file holding just the byte order mark has no content, and gets the same message as a file
  // that is not JSON.
  WriteBytes(DataPath("empty.json"), "\xEF\xBB\xBF");
  EXPECT_EQ(params.Load(DataPath("empty.json")), notJson);
  EXPECT_FALSE(params.Load(QString(), "{\"triggers\": [").isEmpty());
  // Valid JSON is not enough; the outermost value has to be an object.
  EXPECT_FALSE(params.Load(QString(), "[1, 2]").isEmpty());
  // A fault in the second trigger: the first one read does not replace anything either.
  EXPECT_FALSE(params
                   .Load(QString(), R"({"configDescription": "new", "triggers": [
                     {"type": "apiServer", "name": "A"},
                     {"type": "file", "name": "B", "actions": {"type": "fileOperation"}}]})")
                   .isEmpty());
  EXPECT_FALSE(params.Load(DataPath("missing.json")).isEmpty());
  EXPECT_EQ(params.ToJSON(true), before);

  // Without "configDescription" the description stays while the triggers are replaced.
  ASSERT_EQ(params.Load(QString(), R"({"triggers": [{"type": "apiServer", "name": "A"}]})"), "");
  EXPECT_EQ(params.ConfigDescription, "Warehouse");
  ASSERT_EQ(params.Triggers.size(), 1u);
  // The port was not given, so this is the default.
  EXPECT_EQ(At<TPrintServerTrigger_APIServer>(params, 0).Port, 42103);

  // The default file is the one in the data folder.
  ASSERT_EQ(params.SaveToFile(), "");
  EXPECT_TRUE(QFileInfo::exists(DataPath("printserver_config.json")));
}

// Validate reports a problem by throwing a TException with the reason as its message. Ports from 1
// to 65535 are accepted; 0 and 70000 are not.
TEST_F(PrintServerParamsTest, ValidateGivesTheReasonATriggerCannotRun) {
  struct Case {
    int port;
    const char* error;
  };
  const Case cases[] = {
      {0, "Invalid port number: 0"}, {70000, "Invalid port number: 70000"}, {65535, ""}, {1, ""}};
  for (const Case& c : cases) {
    TPrintServerTrigger_APIServer api;
    // An old error text is set first to show that Validate clears it even when it throws. The new
    // reason travels only in the exception.
    api.ConfigurationError = "earlier";
    api.Port = c.port;
    // Stays empty when nothing is thrown, which is what the two valid ports expect.
    QString error;
    try {
      api.Validate();
    } catch (const TException& e) {
      error = e.Message();
    }
    EXPECT_EQ(error, c.error) << c.port;
    EXPECT_EQ(api.ConfigurationError, "");
  }
  TPrintServerTrigger_File file;
  EXPECT_THROW(file.Validate(), TException);
  file.Path = "/srv";
  EXPECT_NO_THROW(file.Validate());
  TPrintServerTrigger_DataChange change;
  try {
    change.Validate();
    // Reached only if Validate accepts a trigger that has no path.
    ADD_FAILURE();
  } catch (const TException& e) {
    EXPECT_EQ(e.Message(), "Empty path.");
  }
}

TEST_F(PrintServerParamsTest, NamesComparisonAndMatching) {
  TPrintServerParams& params = runningParams;
  Add<TPrintServerTrigger_APIServer>(params, "API server");
  Add<TPrintServerTrigger_APIServer>(params, "api server_2").Port = 9000;
  // Names are compared without regard to case, and numbering starts at 2. "API server" and "api
  // server_2" are both taken, so the next free name is "API server_3".
  EXPECT_EQ(params.MakeUniqueTriggerName(pttAPIServer), "API server_3");
  EXPECT_EQ(params.MakeUniqueTriggerName(pttFile), "File trigger");
  auto& first = Add<TPrintServerTrigger_File>(params, "One");
  first.Path = "/srv/in";
  Add<TPrintServerTrigger_File>(params, "Two").Path = "/srv/in";
  EXPECT_EQ(first.MakeUniqueActionName(patFileOperation), "File operation");
  AddAction(first).Name = "FILE OPERATION";
  EXPECT_EQ(first.MakeUniqueActionName(patFileOperation), "File operation_2");

  TPrintServerTrigger_File copy;
  copy.Assign(first);
  EXPECT_FALSE(copy.IsDifferent(first));
  EXPECT_EQ(params.FindMatchingTrigger(copy), &first);  // the first of two with one path
  copy.Path = "/SRV/IN";
  // Unlike names, paths are matched with case, so "/SRV/IN" does not find "/srv/in".
  EXPECT_EQ(params.FindMatchingTrigger(copy), nullptr);
  TPrintServerTrigger_APIServer api;
  api.Port = 9000;
  // File triggers are matched by path but API servers by port: 9000 belongs to the second trigger,
  // although the searching one has no name in common with it.
  EXPECT_EQ(params.FindMatchingTrigger(api), params.Triggers[1].get());

  TPrintServerTrigger_APIServer other;
  other.Assign(*params.Triggers[0]);
  EXPECT_FALSE(other.IsDifferent(*params.Triggers[0]));
  other.RejectRequestsWithEmptyOrInvalidAPIKey = true;
  EXPECT_TRUE(other.IsDifferent(*params.Triggers[0]));
  other.Assign(*params.Triggers[0]);
  other.EventCount = 5;  // counters are not compared
  EXPECT_FALSE(other.IsDifferent(*params.Triggers[0]));
  // Triggers of different kinds always count as different here, whatever their fields hold.
  EXPECT_TRUE(copy.IsDifferent(api));
}

TEST_F(PrintServerParamsTest, StoredEnumerationsAreRangeChecked) {
  using Safe = TEnumSafe<TFileOperation, foDeleteFile, foNone>;
  struct Case {
    long long value;
    // Used when value is out of range. If it is out of range too, foDeleteFile is the result.
    int defaultOrdinal;
    TFileOperation expected;
  };
  // 3 and 6 are valid ordinals and ignore the default. For -1 the default 2 applies and gives
  // foCreateFile, while for 99 the default 9 is itself out of range, which leaves foDeleteFile.
  const Case cases[] = {{3, -1, foAppendFile},
                        {6, -1, foNone},
                        {7, -1, foDeleteFile},
                        {-1, 2, foCreateFile},
                        {99, 9, foDeleteFile}};
  for (const Case& c : cases)
    EXPECT_EQ(Safe::FromOrdinal(c.value, c.defaultOrdinal), c.expected) << c.value;
}

// The sample is added behind what is already there: Stock keeps index 0, and the API server and
// file trigger follow at 1 and 2. The description is the exception, as the sample text replaces
// "mine".
TEST_F(PrintServerParamsTest, SampleConfigurationIsAppendedAndReadsBack) {
  TPrintServerParams params;
  params.ConfigDescription = "mine";
  Add<TPrintServerTrigger_DataChange>(params, "Stock").Path = "/srv/stock.json";
  params.CreateSampleConfig();

  const QString fileName = DataPath("printserver_config.json");
  ASSERT_EQ(params.SaveToFile(fileName), "");
  // The reader would mark a bare condition itself, so the marker is checked as written.
  const QByteArray bytes = ReadBytes(fileName);
  EXPECT_TRUE(bytes.contains(R"("condition": "#formula#[printserver.LastError] = \"\"")"));
  EXPECT_TRUE(bytes.contains(R"("operation": "appendFile")"));

  TPrintServerParams loaded;
  ASSERT_EQ(loaded.Load(fileName), "");
  EXPECT_EQ(loaded.ConfigDescription,
            "A sample Print Server configuration that was generated automatically.");
  ASSERT_EQ(loaded.Triggers.size(), 3u);
  EXPECT_EQ(At<TPrintServerTrigger_DataChange>(loaded, 0).Path, "/srv/stock.json");

  const auto& api = At<TPrintServerTrigger_APIServer>(loaded, 1);
  EXPECT_EQ(api.Name, "REST API Server");
  EXPECT_TRUE(api.Enabled);
  EXPECT_EQ(api.Port, 42103);

  const auto& file = At<TPrintServerTrigger_File>(loaded, 2);
  EXPECT_EQ(file.Name, "File Trigger");
  // The sample file trigger has no path yet and is therefore stored switched off, while the API
  // server is ready to run.
  EXPECT_FALSE(file.Enabled);
  EXPECT_EQ(file.PrintDataSource, pdsReady);
  EXPECT_EQ(file.Encoding, 65001);
  EXPECT_EQ(file.PollingInterval, 0);
  EXPECT_EQ(file.OpenRetryPeriod, 300);
  EXPECT_EQ(file.Path, "");
  ASSERT_EQ(file.Actions.size(), 1u);
  const auto& action =
      dynamic_cast<const TPrintServerTriggerAction_FileOperation&>(*file.Actions[0]);
  EXPECT_EQ(action.Name, "Append to the file Action");
  EXPECT_FALSE(action.Enabled);
  EXPECT_EQ(action.Operation, foAppendFile);
  EXPECT_EQ(action.Path, "/tmp/someTestFile.txt");
  EXPECT_EQ(action.Content, "This is a test content.");
  EXPECT_EQ(action.Encoding, 65001);
  EXPECT_EQ(action.Condition, "#formula#[printserver.LastError] = \"\"");
}

TEST_F(PrintServerParamsTest, ClearStatisticsClearsOnlyThatTrigger) {
  TPrintServerParams& params = runningParams;
  // Three triggers with the same state give the cleared one a neighbour on each side, so clearing
  // too much would show.
  for (const char* name : {"A", "B", "C"}) {
    auto& trigger = Add<TPrintServerTrigger_File>(params, name);
    trigger.EventCount = 5;
    trigger.ErrorCount = 2;
    trigger.LastEventDateTime = 46000.5;
    trigger.ConfigurationError = "busy";
    trigger.Working = true;
  }
  EXPECT_EQ(params.Triggers[1]->ClearStatistics(), "");

  // As the list of running triggers shows it.
  Json cleared = Json::object();
  params.Triggers[1]->ToJSON(cleared, true);
  EXPECT_EQ(cleared["eventCount"], 0);
  EXPECT_EQ(cleared["errorCount"], 0);
  // A time of 0 means no event so far and is written as an empty text.
  EXPECT_EQ(cleared["lastEventDateTime"], "");
  // The error text and the working flag describe the present condition and are no statistics, so
  // they survive the clearing.
  EXPECT_EQ(cleared["configurationError"], "busy");
  EXPECT_EQ(cleared["working"], true);
  for (const std::size_t other : {0u, 2u}) {
    const TPrintServerTrigger& kept = *params.Triggers[other];
    EXPECT_EQ(kept.EventCount, 5) << other;
    EXPECT_EQ(kept.ErrorCount, 2) << other;
    EXPECT_EQ(kept.LastEventDateTime, 46000.5) << other;
  }
}

// Both operations must take the program lock. The test holds it on its own thread, starts them on
// two others and expects them to finish only after the release.
TEST_F(PrintServerParamsTest, SampleAndClearingWaitForTheProgramLock) {
  using namespace std::chrono_literals;
  TPrintServerParams params;
  TPrintServerTrigger_File trigger;
  trigger.EventCount = 3;
  std::unique_lock lock(ProgramCriticalSection());
  // launch::async forces real threads. A deferred task would not start by itself, and wait_for
  // would answer deferred instead of timeout. Both lambdas capture by reference, so params and
  // trigger are declared before the futures and outlive them.
  auto sample = std::async(std::launch::async, [&] { params.CreateSampleConfig(); });
  auto clear = std::async(std::launch::async, [&] { return trigger.ClearStatistics(); });
  // The 50 ms give both threads time to reach the lock, so the second check need not wait again.
  EXPECT_EQ(sample.wait_for(50ms), std::future_status::timeout);
  EXPECT_EQ(clear.wait_for(0ms), std::future_status::timeout);
  // The lock has to be released before the calls to get, which would otherwise wait forever for
  // threads that wait for this one.
  lock.unlock();
  sample.get();
  EXPECT_EQ(clear.get(), "");
  EXPECT_EQ(params.Triggers.size(), 2u);
  EXPECT_EQ(trigger.EventCount, 0);
}

TEST(TriggerFileOpenModeTest, ByAccessType) {
  struct Case {
    TFileAccessType type;
    TTriggerFileAccess access;
    TTriggerFileSharing sharing;
  };
  // Only fatOpenExclusively shuts other programs out. fatOpenReadWrite still lets them read, and
  // fatNone behaves like fatOpenReadOnly.
  const Case cases[] = {{fatOpenExclusively, tfaReadWrite, tfsNone},
                        {fatOpenReadWrite, tfaReadWrite, tfsRead},
                        {fatOpenReadOnly, tfaRead, tfsRead},
                        {fatNone, tfaRead, tfsRead}};
  for (const Case& c : cases) {
    TPrintServerTrigger_File file;
    file.AccessType = c.type;
    const TTriggerFileOpenMode mode = TriggerFileOpenMode(file);
    EXPECT_EQ(mode.Access, c.access) << int(c.type);
    EXPECT_EQ(mode.Sharing, c.sharing) << int(c.type);
  }
}

}  // namespace
}  // namespace kp
