// The label document without a window: saving through a temporary file with the history copy,
// undo back to the saved state, the save dialog for a file that another label holds, opening,
// the recent-labels list and a failed save that keeps the file.
#include "designer/DesignerTemplateList.h"
#include "designer/LabelDocument.h"
#include "designer/TemplateUndo.h"
#include "foundation/UserInteraction.h"
#include "model/settings/AppSettings.h"
#include "model/users/Users.h"
#include "print/job/TemplateCache.h"
#include "render/VisualLabel.h"
#include "support/DataFolder.h"
#include "support/FullDisk.h"
#include "support/PlainLabel.h"
#include "support/ScriptedInteraction.h"
#include "support/TestCoreObjects.h"
#include "template/Design.h"
#include "template/Designs.h"
#include "template/LabelElement.h"
#include "template/LabelElements.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace kp {
namespace {

// The file's bytes; none for a file that cannot be read.
QByteArray ContentOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Hidden ones too (a cleaned GUID may start with a dot), but the filler of a full disk.
QStringList FilesIn(const QString& folder) {
  QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
  files.removeAll(QStringLiteral(".filler"));
  return files;
}

// What the window that shows the document would be told.
struct TRecordingObserver : ILabelDocumentObserver {
  void LabelChanged(TLabelChangeTypes) override { ++changed; }
  void LabelReplaced(bool) override { ++replaced; }
  void LabelStateChanged() override { ++stateChanged; }
  void BeforeQuestion() override { ++questions; }
  int changed = 0;
  int replaced = 0;
  int stateChanged = 0;
  int questions = 0;
};

class LabelDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    TAppSettings& s = objects.Settings();
    ASSERT_TRUE(test::UseDataFolder(s, dir.path() + u'/'));
    TFolderLocations& f = s.Locations.Folders;
    f.Labels = dir.path() + QStringLiteral("/Labels/");
    f.History = dir.path() + QStringLiteral("/History/");
    ASSERT_TRUE(QDir().mkpath(f.Labels));
    s.Users.CurrentUser = s.Users.GetAdministrator();
    objects.TemplateCache();
    auto interaction = std::make_unique<TScriptedInteraction>();
    ui = interaction.get();
    objects.UserInteraction(std::move(interaction));
    document = std::make_unique<TLabelDocument>(&objects.DesignerTemplates(), &observer);
  }
  void TearDown() override {
    document.reset();
    objects.DesignerTemplates().Clear();
  }

  QString Labels() { return objects.Settings().Locations.Folders.Labels; }
  TUserSettings& User() { return objects.Settings().UserSettings; }

  // A label file of one design with one text; its GUID (or the one given).
  static QString WriteLabel(const QString& path, const QString& guid = {}) {
    TVisualLabel label(nullptr, QStringLiteral("fixture"));
    TDesign& design = *label.Designs().First();
    test::SetOneLabelPerPage(design.ActualPrintSettings(), 60, 30);
    auto text = test::NewPlainElement(design, eltPolygon, 4, 4, 40, 10, QStringLiteral("Sans"));
    text->SetText(QStringLiteral("Kestrelpad"));
    design.Elements().Add(std::move(text));
    if (!guid.isEmpty()) label.SetGuid(guid);
    label.SetIsNew(false);
    EXPECT_EQ(label.SaveToLocation(path), QString());
    return label.Guid();
  }
  // The label at the path opened as the window opens a file: read, current, its history
  // started, watched.
  TVisualLabel& Open(const QString& path) {
    TLabelDocument::TReadLabel read = document->ReadLabel(path, false, false);
    EXPECT_NE(read.Label, nullptr) << path.toStdString();
    const int index = document->Add(std::move(read.Label));
    TVisualLabel& label = *document->MakeCurrent(index);
    document->StartHistory(index);
    document->Watch(label);
    return label;
  }
  // One reported change of the current label's text; the pause keeps two changes two steps.
  void Change(const QString& text) {
    QThread::msleep(3);
    document->CurrentLabel()->Designs().First()->Elements().Items(0)->SetText(text);
  }
  QString Text() const {
    return document->CurrentLabel()->Designs().First()->Elements().Items(0)->Text();
  }

  QTemporaryDir dir;
  test::TTestCoreObjects objects;
  TScriptedInteraction* ui = nullptr;
  TRecordingObserver observer;
  std::unique_ptr<TLabelDocument> document;
};

TEST_F(LabelDocumentTest, SaveGoesThroughATemporaryFileAndKeepsAHistoryCopy) {
  // The history copy is named by the label's GUID, cleaned as a file name.
  struct Case {
    QString guid;  // empty: the one the writer made
    QString historyKey;
  };
  const Case cases[] = {{QString(), QString()},
                        {QStringLiteral("../../Escaped"), QStringLiteral("..-..-Escaped")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.guid.toStdString());
    QDir(dir.path() + QStringLiteral("/History")).removeRecursively();
    const QString path = Labels() + QStringLiteral("Shipping.ktpl");
    const QString guid = WriteLabel(path, c.guid);
    TVisualLabel& label = Open(path);
    Change(QStringLiteral("changed"));
    ASSERT_TRUE(document->IsModified(0));
    const int stateChanges = observer.stateChanged;
    ui->Texts.clear();

    ASSERT_TRUE(document->SaveCurrentLabel());
    EXPECT_TRUE(ui->Texts.isEmpty()) << ui->Texts.join(u'|').toStdString();
    EXPECT_EQ(FilesIn(Labels()), QStringList{QStringLiteral("Shipping.ktpl")});
    TVisualLabel reread;
    ASSERT_EQ(reread.LoadFromLocation(path), QString());
    EXPECT_EQ(reread.Designs().First()->Elements().Items(0)->Text(), QStringLiteral("changed"));
    EXPECT_EQ(reread.Guid(), guid);
    const QString key = c.historyKey.isEmpty() ? guid : c.historyKey;
    const QStringList copies = FilesIn(dir.path() + QStringLiteral("/History/Labels"));
    ASSERT_EQ(copies.size(), 1) << copies.join(u' ').toStdString();
    EXPECT_TRUE(QRegularExpression(u'^' + QRegularExpression::escape(key) +
                                   QStringLiteral("_\\d{8}_\\d{6}\\.ktpl$"))
                    .match(copies[0])
                    .hasMatch())
        << copies[0].toStdString();

    EXPECT_FALSE(document->IsModified(0));
    EXPECT_GT(observer.stateChanged, stateChanges);
    EXPECT_EQ(User().RecentTemplateLocations.value(0), path);
    EXPECT_EQ(User().CurrentLabelLocation, path);
    // The print side reads the saved label from the template cache.
    EXPECT_NE(objects.TemplateCache().FindCachedTemplate(path), nullptr);
    EXPECT_EQ(label.Location(), path);
    document->Clear();
  }
}

TEST_F(LabelDocumentTest, UndoBackToTheSavedStateLeavesTheLabelSaved) {
  const QString path = Labels() + QStringLiteral("A.ktpl");
  WriteLabel(path);
  Open(path);
  EXPECT_FALSE(document->CanUndo());
  EXPECT_FALSE(document->CanRedo());
  Change(QStringLiteral("one"));
  Change(QStringLiteral("two"));
  // One snapshot per reported change, after the opened state.
  EXPECT_EQ(document->CurrentUndo()->Count(), 3);
  EXPECT_EQ(observer.changed, 2);
  EXPECT_TRUE(document->IsModified(0));

  document->Undo();
  document->Undo();
  EXPECT_EQ(Text(), QStringLiteral("Kestrelpad"));
  EXPECT_EQ(observer.replaced, 2);
  EXPECT_FALSE(document->IsModified(0));
  EXPECT_TRUE(document->IsSaved(0));
  EXPECT_FALSE(document->CanUndo());
  EXPECT_TRUE(document->CanRedo());
  // Nothing to ask about.
  EXPECT_TRUE(document->AskToSaveCurrentLabel(false));
  EXPECT_TRUE(ui->Texts.isEmpty());

  // Saved at "one": that state is the saved one, through undo and redo.
  document->Redo();
  ASSERT_TRUE(document->SaveCurrentLabel());
  EXPECT_FALSE(document->IsModified(0));
  document->Undo();
  EXPECT_TRUE(document->IsModified(0));
  document->Redo();
  EXPECT_EQ(Text(), QStringLiteral("one"));
  EXPECT_FALSE(document->IsModified(0));
  document->Redo();
  EXPECT_EQ(Text(), QStringLiteral("two"));
  EXPECT_TRUE(document->IsModified(0));
  // A change after an undo cuts the redo branch.
  document->Undo();
  Change(QStringLiteral("other"));
  EXPECT_FALSE(document->CanRedo());
  EXPECT_EQ(document->CurrentUndo()->Count(), 3);
}

// A new label whose name is taken in the Labels folder, and an older-form label whose file in
// the current form exists: the save dialog asks; Cancel keeps both files, a chosen file saves.
TEST_F(LabelDocumentTest, AFileThatAnotherLabelHoldsGoesThroughTheSaveDialog) {
  const QString taken = Labels() + QStringLiteral("Box.ktpl");
  WriteLabel(taken);
  const QString old = dir.path() + QStringLiteral("/Old.ktpj");
  ASSERT_TRUE(QFile::copy(QStringLiteral(KP_TEMPLATE_DATA_DIR "/old_v15.ktpj"), old));
  const QString oldTaken = dir.path() + QStringLiteral("/Old.ktpl");
  WriteLabel(oldTaken);
  struct Case {
    const char* name;
    QString held;  // the file another label holds
  };
  for (const Case& c : {Case{"new label", taken}, Case{"older form", oldTaken}}) {
    SCOPED_TRACE(c.name);
    const QByteArray before = ContentOf(c.held);
    if (c.held == taken) {
      document->Add(std::make_unique<TVisualLabel>(nullptr, QStringLiteral("Box")));
      EXPECT_EQ(document->CurrentLabel()->Location(), QStringLiteral("Box.ktpl"));
    } else {
      Open(old);
      Change(QStringLiteral("changed"));
    }
    ui->FilesToSave.clear();
    EXPECT_FALSE(document->SaveCurrentLabel());
    EXPECT_EQ(ContentOf(c.held), before) << "replaced unasked";
    EXPECT_TRUE(document->IsModified(document->CurrentIndex()));
    const QString chosen = Labels() + QStringLiteral("Chosen %1.ktpl").arg(c.name);
    ui->FilesToSave = {chosen};
    EXPECT_TRUE(document->SaveCurrentLabel());
    EXPECT_TRUE(QFileInfo(chosen).isFile());
    EXPECT_EQ(document->CurrentLabel()->Location(), chosen);
    EXPECT_FALSE(document->IsModified(document->CurrentIndex()));
    EXPECT_EQ(ContentOf(c.held), before);
    document->Clear();
  }
}

TEST_F(LabelDocumentTest, OpeningFindsAnOpenLabelInAnyLetterCaseAndMarksAMissingOne) {
  const QString path = Labels() + QStringLiteral("A.ktpl");
  WriteLabel(path);
  Open(path);
  ui->Texts.clear();
  TLabelDocument::TReadLabel again = document->ReadLabel(path.toUpper(), false, false);
  EXPECT_EQ(again.OpenIndex, 0);
  EXPECT_EQ(again.Label, nullptr);
  EXPECT_EQ(ui->Texts,
            QStringList{QStringLiteral("Label \"A\" is already open in the Label designer.")});
  // Quietly (the start labels): the same answer, no message.
  EXPECT_EQ(document->ReadLabel(path, true, true).OpenIndex, 0);
  EXPECT_EQ(ui->Texts.size(), 1);

  User().RecentTemplateLocations.clear();
  const QString missing = Labels() + QStringLiteral("Gone.ktpl");
  TLabelDocument::TReadLabel gone = document->ReadLabel(missing, false, false);
  ASSERT_NE(gone.Label, nullptr);
  EXPECT_TRUE(gone.Label->IsLabelMissing());
  EXPECT_EQ(gone.Label->Location(), missing);
  EXPECT_TRUE(User().RecentTemplateLocations.isEmpty());
}

// A file that is there but cannot be read is no missing label: no tab, no recent entry, and the
// reader's reason after what failed.
TEST_F(LabelDocumentTest, AFileThatCannotBeReadGivesTheReasonAndNoLabel) {
  struct Case {
    const char* name;
    QByteArray content;
    const char* reason;
  };
  const Case cases[] = {
      {"Garbage.ktpl", "garbage{", "Error parsing JSON: line 1, column 1"},
      {"Empty.ktpl", "", "The file is empty."},
      {"Other.ktpl", R"({"something": "else"})", "Not a Kestrelpad label."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = Labels() + QString::fromLatin1(c.name);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.content);
    file.close();
    User().RecentTemplateLocations.clear();
    TLabelDocument::TReadLabel read = document->ReadLabel(path, false, false);
    EXPECT_EQ(read.Label, nullptr);
    EXPECT_EQ(read.OpenIndex, -1);
    EXPECT_TRUE(read.Error.startsWith(QStringLiteral("The label \"") + path +
                                      QStringLiteral("\" could not be read. ")))
        << read.Error.toStdString();
    EXPECT_TRUE(read.Error.contains(QString::fromLatin1(c.reason))) << read.Error.toStdString();
    EXPECT_TRUE(User().RecentTemplateLocations.isEmpty());
  }
}

TEST_F(LabelDocumentTest, TheRecentListKeeps99PathsNewestFirstWithoutDuplicates) {
  for (int i = 0; i < 120; ++i)
    document->AddToRecentLabels(dir.path() + QStringLiteral("/L%1.ktpl").arg(i));
  const QString again = dir.path() + QStringLiteral("/L100.ktpl");
  document->AddToRecentLabels(again);
  const QStringList& recent = User().RecentTemplateLocations;
  EXPECT_EQ(recent.size(), 99);
  EXPECT_EQ(recent.first(), again);
  EXPECT_EQ(QSet<QString>(recent.begin(), recent.end()).size(), 99);
  EXPECT_EQ(recent.last(), dir.path() + QStringLiteral("/L21.ktpl"));

  // A label read at the start is no recent label; one opened later goes on top.
  const QString path = Labels() + QStringLiteral("A.ktpl");
  WriteLabel(path);
  EXPECT_NE(document->ReadLabel(path, true, false).Label, nullptr);
  EXPECT_EQ(recent.first(), again);
  EXPECT_NE(document->ReadLabel(path, false, false).Label, nullptr);
  EXPECT_EQ(recent.first(), path);
  EXPECT_EQ(recent.size(), 99);
}

TEST_F(LabelDocumentTest, AFailedSaveKeepsTheFileAndTheLabelChanged) {
  test::TFullDisk disk(dir.path() + QStringLiteral("/Full"));
  if (!disk.IsMounted()) GTEST_SKIP() << disk.Reason().toStdString();
  const QString path = disk.Folder() + QStringLiteral("/Kept.ktpl");
  WriteLabel(path);
  const QByteArray content = ContentOf(path);
  Open(path);
  Change(QStringLiteral("changed"));
  ASSERT_TRUE(disk.Fill());
  ui->Texts.clear();
  EXPECT_FALSE(document->SaveCurrentLabel());
  // The user is told once; the file keeps its bytes and no temporary file stays beside it.
  EXPECT_EQ(ui->Texts.size(), 1) << ui->Texts.join(u'|').toStdString();
  EXPECT_EQ(ContentOf(path), content);
  EXPECT_EQ(FilesIn(disk.Folder()), QStringList{QStringLiteral("Kept.ktpl")});
  EXPECT_TRUE(FilesIn(dir.path() + QStringLiteral("/History/Labels")).isEmpty());
  EXPECT_TRUE(document->IsModified(0));
  EXPECT_FALSE(document->AskToSaveCurrentLabel(true));
  // The labels go before the disk is unmounted.
  document->Clear();
}

}  // namespace
}  // namespace kp
