/*
 * Reads tasks from JSON, saves them and copies them to the history folder, checking the TTask at
 * each stage. The version in the data picks the reader: data up to 1504 is read by older keys such
 * as "task_type", data from 1505 by newer ones such as "type", and a text without a version is
 * refused. Scripts from early versions are also rewritten to newer function names. A task's kind
 * is a pointer into the catalogue of task types, so kinds are compared by address.
 */
#include "SettingsTestSupport.h"

#include "model/settings/Task.h"

namespace kp {
namespace {

class TaskTest : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    types = &objects.TaskTypes();
    settings->Locations.Folders.History = DataPath("History/");
  }
  // Reads the JSON text into `task`; the error text.
  static QString Read(TTask& task, const char* json) {
    return task.FromJSON(QString::fromUtf8(json));
  }

  TAllTaskTypesMain* types = nullptr;
};

TEST_F(TaskTest, CatalogueAndNewTask) {
  ASSERT_EQ(types->Items.size(), 3u);
  EXPECT_EQ(types->Items[0].get(), types->ttScript);
  EXPECT_EQ(types->ttScript->Caption, "Run script");
  EXPECT_EQ(types->ttBatchPrint->Caption, "Batch printing");
  EXPECT_EQ(types->ttForm->Caption, "Open data entry form");

  const TTask task;
  EXPECT_EQ(task.Script, "#javascript#");
  EXPECT_EQ(task.TaskType, nullptr);
  EXPECT_EQ(task.TaskTypeToStr(), "");
}

TEST_F(TaskTest, TheVersionChoosesTheForm) {
  // The text carries keys of both forms, so the version alone decides which are used; its opening
  // brace is supplied by withVersion.
  const char* content = R"("type":"batchPrint","task_type":"Script","label":"[Labels]/old.ktpl",
      "batchPrint":{"settingsSourceType":"SHAREDIMPORTSETTINGS","settingsSourceLocation":"x.json"}})";
  const auto withVersion = [&](const char* version) {
    std::string text = R"({"version":)";
    text += version;
    text += ',';
    text += content;
    return text;
  };
  TTask current;
  ASSERT_EQ(Read(current, withVersion("1505").c_str()), "");
  EXPECT_EQ(current.TaskType, types->ttBatchPrint);
  // "SHAREDIMPORTSETTINGS" gives 1, so letter case does not matter for this value, unlike for the
  // kind of task.
  EXPECT_EQ(current.BatchPrintSettingsSourceType, 1);
  EXPECT_EQ(current.BatchPrintSettingsSourceLocation, "x.json");

  TTask legacy;
  ASSERT_EQ(Read(legacy, withVersion("1504").c_str()), "");
  EXPECT_EQ(legacy.TaskType, types->ttScript);  // from "task_type"; "type" is not read
  EXPECT_EQ(legacy.BatchPrintSettingsSourceType, 0);
  // The old reader passes over the batchPrint section and takes the location from "label", with
  // the source type left at 0.
  EXPECT_EQ(legacy.BatchPrintSettingsSourceLocation, "[Labels]/old.ktpl");
}

TEST_F(TaskTest, KindsAreNamedExactly) {
  struct Case {
    const char* json;
    QString error;
  };
  // Letter case counts in both forms. Blanks around the name are dropped in the old form, where "
  // BatchPrint " is found, but count in the current one: " script" is refused although the error
  // text shows it trimmed.
  const Case cases[] = {
      {R"({"version":2634,"type":"Script"})", "Unknown task type \"Script\""},
      {R"({"version":2634,"type":" script"})", "Unknown task type \"script\""},
      {R"({"version":1400,"task_type":"script"})", "Unknown task type \"script\""},
      {R"({"version":1400,"task_type":" BatchPrint "})", ""},
      {R"({"version":2634})", ""},            // no kind
      {R"({"version":2634,"type":""})", ""},  // the writer's form of no kind
      {R"({"guid":"x"})", "There is no program version in the data."},
  };
  for (const Case& c : cases) {
    TTask task;
    EXPECT_EQ(Read(task, c.json), c.error) << c.json;
  }
}

TEST_F(TaskTest, CurrentFormValues) {
  TTask task;
  // Numbers and flags may come as text: "1" is read as 1 or as true. A value that does not fit,
  // such as "somewhere", leaves the field at its default without an error.
  ASSERT_EQ(Read(task, R"({"version":2634,"type":"openForm","description":"  Morning run ",
      "autoRunType":"1","actionAtEnd":"yes","priority":12,"scriptLocation":" /s/a.js ",
      "useExternalScript":"1","openForm":{"labelLocation":"a.ktpl|b.ktpl"},
      "batchPrint":{"settingsSourceType":"somewhere"}})"),
            "");
  EXPECT_EQ(task.TaskType, types->ttForm);
  EXPECT_EQ(task.Description, "Morning run");
  EXPECT_EQ(task.AutoRunType, 1);
  EXPECT_EQ(task.ActionAtEnd, 0);  // no integer: skipped
  EXPECT_EQ(task.Priority, 12);
  EXPECT_EQ(task.ScriptLocation, "/s/a.js");
  EXPECT_TRUE(task.UseExternalScript);
  EXPECT_EQ(task.OpenFormLabelLocations, "a.ktpl|b.ktpl");
  EXPECT_EQ(task.BatchPrintSettingsSourceType, 0);
  EXPECT_EQ(task.Script, "#javascript#");
}

TEST_F(TaskTest, OldFormScriptsAreBroughtUpToDate) {
  struct Case {
    const char* json;
    QString script;
  };
  // A script without a language mark gets #pascal#. At versions 5 and 7 GetParam and SetParam are
  // renamed along with the ImportedData functions; at 1500 "GetParam(" stays as it is, and at 1501
  // the text is left alone. The j delimiter lets a raw string contain )" itself, as the last row
  // does.
  const Case cases[] = {
      {R"({"version":5,"script":"x := GetParam('a'); SetExecResult(1); GetImportedData;"})",
       "#pascal#x := GetFieldValue('a'); SetExitCode(1); GetPrintData;"},
      {R"j({"version":7,"script":"#javascript#setparam('a'); getimporteddata();"})j",
       "#javascript#SetFieldValue('a'); getPrintData();"},
      {R"({"version":1500,"script":"#pascal#SetImportedData(d); GetParam("})",
       "#pascal#SetPrintData(d); GetParam("},
      {R"j({"version":1501,"script":"#javascript#getImportedData()"})j",
       "#javascript#getImportedData()"},
  };
  for (const Case& c : cases) {
    TTask task;
    ASSERT_EQ(Read(task, c.json), "") << c.json;
    EXPECT_EQ(task.Script, c.script) << c.json;
  }

  TTask task;
  ASSERT_EQ(Read(task, R"({"version":1504,"action_at_end":1,"auto_run_type":"1",
      "auto_run_priority":"high","script_use_from_file":"true","script_file_path":" /a.pas "})"),
            "");
  EXPECT_EQ(task.ActionAtEnd, 0);  // the old form's key is "action_at_en"
  EXPECT_EQ(task.AutoRunType, 1);
  EXPECT_EQ(task.Priority, 0);
  EXPECT_TRUE(task.UseExternalScript);
  EXPECT_EQ(task.ScriptLocation, "/a.pas");
  ASSERT_EQ(Read(task, R"({"version":1504,"action_at_en":1})"), "");
  EXPECT_EQ(task.ActionAtEnd, 1);
}

TEST_F(TaskTest, SavedAndReadBackInBothKinds) {
  TTask task;
  task.Guid = "7d6c";
  task.Description = "Nightly";
  task.SetTaskType(types->ttScript);
  task.Script = "#pascal#begin end.";
  task.AutoRunType = 1;
  task.ActionAtEnd = 1;
  task.Priority = 5;
  task.BatchPrintSettingsSourceType = 1;
  task.BatchPrintSettingsSourceLocation = "[Catalogs]/Shared import settings/s.json";
  const QString fileName = DataPath("Catalogs/Tasks/Nightly.json");
  ASSERT_EQ(task.SaveToFile(fileName, satNone), "");
  const QString text = QString::fromUtf8(ReadBytes(fileName));
  // One literal covers the end of the file, so the order of the keys is checked as well as the
  // values. Both the batchPrint and openForm sections are written though the kind is a script, and
  // source type 1 becomes its name.
  EXPECT_TRUE(text.contains(
      R"("modifiedByComputer":"TESTPC","description":"Nightly","type":"script","script":"#pascal#begin end.","useExternalScript":false,"scriptLocation":"","batchPrint":{"settingsSourceType":"sharedImportSettings","settingsSourceLocation":"[Catalogs]/Shared import settings/s.json"},"openForm":{"labelLocation":""},"autoRunType":1,"actionAtEnd":1,"priority":5})"))
      << text.toStdString();

  TTask reread;
  ASSERT_EQ(reread.LoadFromFile(fileName), "");
  EXPECT_EQ(reread.TaskType, types->ttScript);
  EXPECT_EQ(reread.Script, task.Script);
  EXPECT_EQ(reread.BatchPrintSettingsSourceType, 1);
  EXPECT_EQ(reread.Priority, 5);

  // A task without a kind reads back as one.
  reread.SetTaskType(nullptr);
  ASSERT_EQ(reread.SaveToFile(fileName, satNone), "");
  TTask kindless;
  ASSERT_EQ(kindless.LoadFromFile(fileName), "");
  EXPECT_EQ(kindless.TaskType, nullptr);
  EXPECT_EQ(kindless.Description, "Nightly");
}

TEST_F(TaskTest, HistoryCopiesNeverReplaceEachOther) {
  TTask task;
  task.Guid = "7d6c";
  task.Description = "first";
  const QString first = task.SaveToHistory();
  task.Description = "second";
  const QString second = task.SaveToHistory();
  ASSERT_FALSE(first.isEmpty());
  ASSERT_FALSE(second.isEmpty());
  EXPECT_NE(first, second);
  // Guid, date and time make the name, so two copies saved in the same second would collide; the
  // optional number at the end, as in 7d6c_20260101_120000_2.json, keeps them apart.
  static const QRegularExpression name(R"(^7d6c_\d{8}_\d{6}(_\d+)?\.json$)");
  for (const QString& copy : {first, second}) {
    EXPECT_EQ(QFileInfo(copy).absolutePath(), DataPath("History/Tasks"));
    EXPECT_TRUE(name.match(QFileInfo(copy).fileName()).hasMatch()) << copy.toStdString();
  }
  TTask earlier;
  ASSERT_EQ(earlier.LoadFromFile(first), "");
  EXPECT_EQ(earlier.Description, "first");
  EXPECT_TRUE(ReadBytes(second).endsWith("\"priority\":0}\r\n"));

  // A history folder that cannot be made is not reported.
  WriteBytes(DataPath("blocked"), "file");
  settings->Locations.Folders.History = DataPath("blocked/");
  EXPECT_EQ(task.SaveToHistory(), "");
  EXPECT_EQ(task.Description, "second");
}

}  // namespace
}  // namespace kp
