// The units Forms, Controls, StdCtrls and DB of data-source scripts: controls bound to the window
// seam (a recording fake here; the designer's widgets have their own test), their events and
// modal results, and queries on an SQLite file.
#include "foundation/SqliteDatabase.h"
#include "foundation/UserInteraction.h"
#include "model/data/DataRecords.h"
#include "pascalengine/PascalScript.h"
#include "pascalengine/ScriptWindowControls.h"
#include "printdata/ImportDataSource.h"
#include "scripthost/Script.h"
#include "support/TestCoreObjects.h"

#include <QDate>
#include <QHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// GoogleTest finds this printer by argument-dependent lookup, and QString lives in the global
// namespace, so the function has to stay outside kp. It makes a failed comparison show the quoted
// text.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace kp {
namespace {

// A control without a window: properties sit in a hash that the script and the test both read and
// write. No name or value is checked, so a misspelt property simply becomes a new entry.
class TFakeControl : public IScriptWindowControl {
 public:
  explicit TFakeControl(QString className) : className(std::move(className)) {}
  // A property nobody has set yields an invalid QVariant, which then converts to an empty string,
  // false or a null date.
  QVariant Get(const QString& property) const override { return values.value(property); }
  void Set(const QString& property, const QVariant& value) override { values[property] = value; }
  // The cast holds because the factory in SetUp hands out only TFakeControl objects. A null parent
  // stays null.
  void SetParent(IScriptWindowControl* newParent) override {
    parent = static_cast<TFakeControl*>(newParent);
  }
  void SetFocus() override {}
  // Plays the user synchronously: the callback may change controls and fire events while the
  // script waits in ShowModal, and what it returns is the modal result. Without a callback the
  // form counts as cancelled.
  int ShowModal() override { return answer ? answer(*this) : mrCancel; }
  void Close() override {}

  QString className;
  QHash<QString, QVariant> values;
  TFakeControl* parent = nullptr;
  std::function<int(TFakeControl&)> answer;
};

class PascalFormsAndDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    objects.Settings();
    objects.Fields();
    objects.ImportSettingsTypes();
    objects.PascalEngineFactory(TPascalScript::Factory());
    // The factory captures this fixture, so it must not stay installed once the fixture is gone;
    // TearDown replaces it with an empty one.
    InstallScriptWindowControls([this](const QString& className, QString& error) {
      // TPanel plays the class that cannot be made: a null control together with a filled error
      // text is how the factory reports failure.
      if (className == QLatin1String("TPanel")) {
        error = QStringLiteral("no panels here");
        return std::unique_ptr<IScriptWindowControl>();
      }
      auto control = std::make_unique<TFakeControl>(className);
      // The callback is copied when the script creates the form, so a test has to set formAnswer
      // before it calls Run.
      if (className == QLatin1String("TForm")) control->answer = formAnswer;
      // The plain pointer is noted before the move, because ownership then passes to the caller of
      // the factory.
      made.push_back(control.get());
      return std::unique_ptr<IScriptWindowControl>(std::move(control));
    });
  }
  void TearDown() override { InstallScriptWindowControls({}); }

  // Returns the outcome, which is empty when the script succeeded. The written text is handed over
  // only if the caller passes a string for it; the log is dropped.
  QString Run(const QString& script, QString* write = nullptr) {
    QString out;
    QString log;
    const QString outcome =
        TScript::Evaluate(ctPascal, script, false, QString(), out, log, false,
                          TScriptContext::New().SetCaller(&source).SetPrintData(&printData));
    if (write) *write = out;
    return outcome;
  }
  // Gives the earliest created control of the class, or null if the script made none.
  TFakeControl* Made(const char* className) const {
    for (TFakeControl* control : made)
      if (control->className == QLatin1String(className)) return control;
    return nullptr;
  }

  QTemporaryDir dir;
  test::TTestCoreObjects objects;
  TImportDataSource source;
  TDataRecords printData;
  std::vector<TFakeControl*> made;  // alive while the run holds them
  std::function<int(TFakeControl&)> formAnswer;
};

TEST_F(PascalFormsAndDatabaseTest, AFormAsksForADateAndItsButtonsEventsRun) {
  // The person picks 2026-03-14, ticks the box through its click and presses OK.
  formAnswer = [this](TFakeControl& form) {
    // This runs inside the script's ShowModal call, so whatever the script assigned before that
    // line must already have reached the controls.
    EXPECT_EQ(form.Get(QStringLiteral("Caption")).toString(), QStringLiteral("Print date"));
    TFakeControl* date = Made("TDateTimePicker");
    TFakeControl* check = Made("TCheckBox");
    EXPECT_EQ(date->parent, &form);
    // The two Items.Add calls of the script have to arrive as one string list property.
    EXPECT_EQ(Made("TComboBox")->Get(QStringLiteral("Items")).toStringList(),
              (QStringList{QStringLiteral("A4"), QStringLiteral("Letter")}));
    date->Set(QStringLiteral("Date"), QDate(2026, 3, 14));
    check->Set(QStringLiteral("Checked"), true);
    // Setting Checked on the fake only stores the value, so the click must be fired separately to
    // run the script's handler.
    check->OnClick();
    return mrOk;
  };
  QString write;
  const QString outcome = Run(QStringLiteral(R"(uses Forms, Controls, StdCtrls;
var F: TForm; D: TDateTimePicker; C: TCheckBox; B: TButton; L: TComboBox; Clicks: Integer;
procedure Clicked(Sender: TObject);
begin
  Inc(Clicks);
  if Sender = C then WriteLn('clicked the box');
end;
begin
  F := TForm.Create(nil);
  F.Caption := 'Print date';
  F.Position := poScreenCenter;
  D := TDateTimePicker.Create(F); D.Parent := F;
  C := TCheckBox.Create(F); C.Parent := F; C.Caption := 'Urgent'; C.OnClick := @Clicked;
  L := TComboBox.Create(F); L.Parent := F; L.Items.Add('A4'); L.Items.Add('Letter');
  B := TButton.Create(F); B.Parent := F; B.Caption := 'OK'; B.ModalResult := mrOk;
  if F.ShowModal = mrOk then
    WriteLn(FormatDateTime('yyyy-mm-dd', D.Date) + ' ' + BoolToStr(C.Checked, True) + ' ' +
            IntToStr(Clicks));
  F.Free;
end.)"),
                              &write);
  EXPECT_EQ(outcome, QString());
  // The first line comes from the handler, which also proves that Sender is the check box. The
  // second shows the values set during ShowModal and one counted click. The line break after the
  // last WriteLn is not part of the text.
  EXPECT_EQ(write, QStringLiteral("clicked the box\r\n2026-03-14 True 1"));
}

TEST_F(PascalFormsAndDatabaseTest, ControlsThatCannotBeMadeAndFreedControlsAreErrors) {
  EXPECT_TRUE(Run(QStringLiteral("var P: TPanel; begin P := TPanel.Create(nil); "
                                 "end."))
                  .startsWith(QStringLiteral("no panels here")));
  // Using a control after Free must end the run with a message instead of reaching the destroyed
  // object.
  EXPECT_TRUE(Run(QStringLiteral("var E: TEdit; begin E := TEdit.Create(nil); E.Free; "
                                 "E.Text := 'x'; end."))
                  .contains(QStringLiteral("freed")));
  // Without the window seam nobody sees a window: the script fails with the reason.
  InstallScriptWindowControls({});
  EXPECT_TRUE(Run(QStringLiteral("var F: TForm; begin F := TForm.Create(nil); end."))
                  .startsWith(QStringLiteral("No window can be shown here")));
}

TEST_F(PascalFormsAndDatabaseTest, AQueryReadsTheRowsOfAnSqliteFile) {
  const QString file = dir.path() + QStringLiteral("/shop.db");
  {
    // The inner block destroys this database object before the script opens the same file.
    TSqliteDatabase db;
    ASSERT_EQ(db.Open(file), "");
    // Pear gets a NULL price so that IsNull has both a false and a true case.
    ASSERT_EQ(db.Exec(QStringLiteral("CREATE TABLE Products (Id INTEGER, Name TEXT, Price REAL);"
                                     "INSERT INTO Products VALUES (1, 'Apple', 0.5);"
                                     "INSERT INTO Products VALUES (2, 'Pear', NULL);")),
              "");
  }
  QString write;
  // The %1 takes the file path through arg. The script asks for 'id' while the column is Id, so
  // FieldByName has to ignore case; FindField returns nil for an unknown name where FieldByName
  // raises an error.
  const QString script = QStringLiteral(R"(uses DB;
var Q: TQuery;
begin
  Q := TQuery.Create(nil);
  Q.DatabaseType := 'SQLite';
  Q.DatabaseName := '%1';
  Q.SQL.Text := 'SELECT Id, Name, Price FROM Products ORDER BY Id';
  Q.Open;
  WriteLn(IntToStr(Q.RecordCount) + ' ' + IntToStr(Q.FieldCount) + ' ' + Q.Fields[1].FieldName);
  while not Q.Eof do begin
    WriteLn(IntToStr(Q.FieldByName('id').AsInteger) + ' ' + Q.FieldByName('Name').AsString + ' ' +
            BoolToStr(Q.FieldByName('Price').IsNull, True));
    Q.Next;
  end;
  if Q.FindField('Missing') = nil then WriteLn('no such field');
  Q.Close;
  Q.Free;
end.)");
  EXPECT_EQ(Run(script.arg(file), &write), QString());
  // Two rows and three fields; Fields counts from 0, so Fields[1] is Name.
  EXPECT_EQ(write, QStringLiteral("2 3 Name\r\n1 Apple False\r\n2 Pear True\r\nno such field"));

  // Errors of the database and of the script's use of it are the run's outcome.
  const struct {
    const char* body;
    const char* outcome;
  } errors[] = {
      {"Q.DatabaseType := 'Oracle'; Q.SQL.Text := 'x'; Q.Open;", "Unknown database type 'Oracle'"},
      {"Q.DatabaseName := '%1'; Q.Open;", "The query has no SQL text."},
      {"Q.DatabaseName := '%1'; Q.SQL.Text := 'SELECT * FROM Nope'; Q.Open;", "no such table"},
      {"Q.DatabaseName := '%1'; Q.SQL.Text := 'SELECT Id FROM Products'; Q.Open; "
       "Q.FieldByName('Name');",
       "Field 'Name' not found"},
      {"Q.Next;", "The data set is not open."},
  };
  for (const auto& e : errors) {
    // Bodies without %1 pass through arg unchanged; Qt merely logs a warning for them.
    const QString body = QString::fromUtf8(e.body).arg(file);
    const QString outcome = Run(QStringLiteral("uses DB; var Q: TQuery; begin Q := "
                                               "TQuery.Create(nil); ") +
                                body + QStringLiteral(" end."));
    // Only a part of the outcome is compared, since the message may carry more text, such as the
    // missing table's name or a position.
    EXPECT_TRUE(outcome.contains(QString::fromUtf8(e.outcome)))
        << e.body << ": " << outcome.toStdString();
  }
}

}  // namespace
}  // namespace kp
