// The Other page and the window's actions on the settings as a whole: the link to shared
// import settings, the clipboard exchange and the history, checked in the saved settings.
#include "gui/importsettings/pages/ImportSettingsActions.h"
#include "gui/importsettings/pages/OtherPage.h"
#include "pages/PagesFixture.h"

#include "model/settings/AppSettings.h"
#include "model/settings/FolderMacros.h"
#include "template/LabelTemplate.h"

#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>

namespace kp {
namespace {

// Covers linking to a shared settings file, pasting and copying through the clipboard, and
// restoring from the history. SetUp writes a shared file with one recognisable source, so a
// source's name tells where the current settings came from: "Own", "From the shared file" or
// "Pasted". The tests work through the page or directly through TImportSettingsActions, both
// acting on the fixture's state. Hooks count the requests to store or reload the pages, and
// OpenForLabel supplies the copy that unlinking returns to.
class OtherPageTest : public test::PagesFixture {
 protected:
  void SetUp() override {
    PagesFixture::SetUp();
    TFolderLocations& folders = AppSettings()->Locations.Folders;
    // Without a closing slash, unlike the history folder; the linking test expects the slash to be
    // added when the catalogue opens here.
    folders.SharedImportSettings = folder.filePath(QStringLiteral("Shared import settings"));
    folders.History = folder.filePath(QStringLiteral("History")) + u'/';
    ASSERT_TRUE(QDir().mkpath(folders.SharedImportSettings));
    sharedFile = folders.SharedImportSettings + QStringLiteral("/Stock.json");
    TImportSettings shared;
    shared.Guid = QStringLiteral("shared-guid");
    // The source is created with its settings as owner and then handed to them, so both must refer
    // to the same object.
    auto source = std::make_unique<TImportDataSource>(&shared);
    source->SetImportSettingsType(Kinds().edtCSV);
    source->Name = QStringLiteral("From the shared file");
    shared.Items.push_back(std::move(source));
    // SaveToFile returns an error text, so an empty string means that the shared file is in place.
    ASSERT_EQ(shared.SaveToFile(sharedFile, satNone), QString());
  }
  // The edited settings belong to a label, with a copy taken at opening.
  void OpenForLabel() {
    settings = std::make_unique<TImportSettings>(&label);
    state.ImportSettings = settings.get();
    AddSource(Kinds().edtJSON).Name = QStringLiteral("Own");
    original = std::make_unique<TImportSettings>(&label);
    // The copy is taken after the source was added; taken earlier, it would lack "Own" and
    // unlinking would have nothing to bring back.
    original->Assign(*settings);
    // The state holds a plain pointer, so the fixture keeps the copy alive for the whole test.
    state.OrigImportSettings = original.get();
  }
  QString FirstSourceName() const { return Text(SettingsJson()["dataSources"][0]["name"]); }

  QTemporaryDir folder;
  QString sharedFile;
  TLabelTemplate label;
  std::unique_ptr<TImportSettings> original;
};

TEST_F(OtherPageTest, LinkingLoadsTheSharedFileAndUnlinkingRestoresTheOpenedSettings) {
  OpenForLabel();
  QString initial;
  // One entry per click: an empty text for a cancelled picker, a file that does not exist, and the
  // shared file.
  QStringList chosen = {QString(), folder.filePath(QStringLiteral("none.json")), sharedFile};
  InstallImportSettingsContext(
      test::PageEditors({}, {}, {}, [&](bool shared, const QString& start, bool multi, QWidget*) {
        EXPECT_TRUE(shared);
        EXPECT_FALSE(multi);
        initial = start;
        const QString file = chosen.takeFirst();
        return file.isEmpty() ? QStringList() : QStringList{file};
      }));
  TOtherPage page(state);
  int loads = 0;
  page.Hooks.LoadAll = [&](bool tabs) {
    EXPECT_TRUE(tabs);
    ++loads;
  };
  page.LoadControls();
  page.show();
  EXPECT_TRUE(page.panUseSettingsFromCatalog->isVisible());
  QTest::mouseClick(page.btnLink, Qt::LeftButton);  // cancelled
  QTest::mouseClick(page.btnLink, Qt::LeftButton);  // a file that is not there
  // With no link yet, the catalogue starts in the shared folder.
  EXPECT_EQ(initial, AppSettings()->Locations.Folders.SharedImportSettings + u'/');
  // Neither a cancelled choice nor a missing file may reload the pages or touch the settings.
  EXPECT_EQ(loads, 0);
  EXPECT_EQ(FirstSourceName(), QStringLiteral("Own"));

  QTest::mouseClick(page.btnLink, Qt::LeftButton);
  EXPECT_EQ(loads, 1);
  // The saved link is the full path, while the edit field shows it with folder macros.
  EXPECT_EQ(Text(SettingsJson()["linkedSharedImportSettingsLocation"]), sharedFile);
  EXPECT_EQ(FirstSourceName(), QStringLiteral("From the shared file"));
  EXPECT_EQ(page.edConnectedImportSettingsLocation->text(), CollapseFolderMacros(sharedFile));
  EXPECT_TRUE(state.IsDataFieldsChanged);
  Picture(page, QStringLiteral("ImportSettings_Other"));

  // The typed file is where the catalogue starts.
  chosen = {QString()};
  QTest::mouseClick(page.btnLink, Qt::LeftButton);
  EXPECT_EQ(initial, sharedFile);

  // A change made while linked is dropped on unlinking: the name returns to "Own" from the copy
  // taken at opening, not to "edited".
  settings->Items[0]->Name = QStringLiteral("edited");
  QTest::mouseClick(page.btnUnlink, Qt::LeftButton);
  EXPECT_EQ(Text(SettingsJson()["linkedSharedImportSettingsLocation"]), QString());
  EXPECT_EQ(FirstSourceName(), QStringLiteral("Own"));
  EXPECT_EQ(page.edConnectedImportSettingsLocation->text(), QString());
}

TEST_F(OtherPageTest, PastedSettingsFollowTheirLinkOnlyInALabel) {
  TImportSettings pasted;
  auto source = std::make_unique<TImportDataSource>(&pasted);
  source->SetImportSettingsType(Kinds().edtCSV);
  source->Name = QStringLiteral("Pasted");
  pasted.Items.push_back(std::move(source));
  // The pasted text carries both a link and a source of its own, so the result shows which of the
  // two was used.
  pasted.LinkedImportSettingsLocation = sharedFile;
  const QString text = pasted.ToJSON();
  struct Case {
    const char* name;
    bool label;
    QString expectedSource;
    QString expectedLink;
  };
  // In a label the link wins and the shared file replaces the pasted source. In a shared item the
  // pasted source stays and the link is emptied.
  const Case cases[] = {{"label", true, "From the shared file", sharedFile},
                        {"shared item", false, "Pasted", ""}};
  for (const Case& c : cases) {
    if (c.label) {
      OpenForLabel();
    } else {
      settings = std::make_unique<TImportSettings>();
      state.ImportSettings = settings.get();
      // Cleared so that the copy from the label case does not serve settings that have no label.
      state.OrigImportSettings = nullptr;
    }
    dialogs->Clipboard = text;
    state.IsDataFieldsChanged = false;
    // No hooks and no parent window are given, so pasting has to work without them.
    TImportSettingsActions(state, {}, nullptr).PasteFromClipboard();
    EXPECT_EQ(FirstSourceName(), c.expectedSource) << c.name;
    EXPECT_EQ(Text(SettingsJson()["linkedSharedImportSettingsLocation"]), c.expectedLink) << c.name;
    // The JSON replaces the content but not the owner, so a label's settings still belong to that
    // label.
    EXPECT_EQ(settings->Owner, c.label ? static_cast<void*>(&label) : nullptr) << c.name;
    EXPECT_TRUE(state.IsDataFieldsChanged) << c.name;
    EXPECT_EQ(state.CurrentImportSettingsIndex, 0) << c.name;
  }
  // A text that is no settings JSON is taken without a message.
  dialogs->Clipboard = QStringLiteral("not json");
  TImportSettingsActions(state, {}, nullptr).PasteFromClipboard();
  EXPECT_TRUE(dialogs->Texts.isEmpty());
}

TEST_F(OtherPageTest, CopiesAndPastesTheSettingsAndOneSource) {
  TImportDataSource& first = AddSource(Kinds().edtCSV);
  first.ConnStr = QStringLiteral("/data/a.csv");
  first.FieldsDelimiter = QStringLiteral("|");
  int stores = 0;
  TPageHooks hooks;
  hooks.StoreAll = [&] { ++stores; };
  TImportSettingsActions actions(state, hooks, nullptr);
  EXPECT_TRUE(actions.CanCopy());
  EXPECT_FALSE(actions.CanRestoreFromHistory());
  actions.CopyToClipboard();
  EXPECT_EQ(dialogs->Clipboard, settings->ToJSON());
  actions.CopySourceToClipboard();
  EXPECT_EQ(dialogs->Clipboard, first.ToJSON());
  // Each of the two copies asks the pages to store first, so that pending edits are part of the
  // copied text.
  EXPECT_EQ(stores, 2);

  // The added source becomes the current one, so the paste lands in it and not in the first.
  TImportDataSource& second = AddSource(Kinds().edtJSON);
  second.ConnStr = QStringLiteral("/data/b.json");
  actions.PasteSourceFromClipboard();
  const Json pastedSource = SourceJson(1);
  // The clipboard still holds the first source, whose path and delimiter replace those of the
  // second.
  EXPECT_EQ(Text(pastedSource["connectionString"]), QStringLiteral("/data/a.csv"));
  EXPECT_EQ(Text(pastedSource["delimiter"]), QStringLiteral("|"));

  // A source text that does not parse leaves the source without connection text and kind.
  dialogs->Clipboard = QStringLiteral("{");
  actions.PasteSourceFromClipboard();
  EXPECT_EQ(second.ConnStr, QString());
  EXPECT_EQ(second.ImportSettingsType(), nullptr);

  // The settings own their sources, so the references first and second must not be used after this
  // line.
  settings->Items.clear();
  EXPECT_FALSE(actions.CanCopy());
  dialogs->Clipboard = QStringLiteral("kept");
  // With no source left, copying does nothing and the earlier clipboard text stays.
  actions.CopyToClipboard();
  EXPECT_EQ(dialogs->Clipboard, QStringLiteral("kept"));
}

TEST_F(OtherPageTest, RestoringFromTheHistoryListsEveryCopyAndAppliesThePickedOne) {
  settings->Guid = QStringLiteral("restore-guid");
  settings->LinkedImportSettingsLocation = QStringLiteral("[SharedImportSettings]/Own.json");
  AddSource(Kinds().edtCSV).Name = QStringLiteral("first");
  settings->SaveToHistory();
  QTest::qWait(1100);  // copies are named by the second
  // Renamed after the first copy was saved, so the history says "first" while the current settings
  // say "second".
  settings->Items[0]->Name = QStringLiteral("second");
  int loads = 0;
  TPageHooks hooks;
  // A call without the tabs flag adds 100, so a final count of 1 proves both a single call and the
  // flag.
  hooks.LoadAll = [&](bool tabs) { loads += tabs ? 1 : 100; };
  TImportSettingsActions actions(state, hooks, nullptr);
  EXPECT_TRUE(actions.CanRestoreFromHistory());

  dialogs->Answers = {QStringLiteral("<cancel>")};
  actions.RestoreFromHistory();
  EXPECT_EQ(FirstSourceName(), QStringLiteral("second"));
  EXPECT_EQ(dialogs->Texts.last(), QStringLiteral("Select the date and time from the history."));

  const QList<THistoryEntry> entries = ListHistoryCopies(*settings);
  ASSERT_EQ(entries.size(), 2);  // the cancelled restore saved the current state too
  const QLocale locale = QLocale::system();
  // The answer must equal the list's own text: the date in the system's short format, a space and
  // the time to the second. Entry 0 is the copy named "first".
  dialogs->Answers = {locale.toString(entries[0].time.date(), QLocale::ShortFormat) + u' ' +
                      entries[0].time.time().toString(QStringLiteral("hh:mm:ss"))};
  // The next restore saves the current state as well, and within the same second its copy would
  // get the name of the previous one.
  QTest::qWait(1100);
  actions.RestoreFromHistory();
  // Three copies: "first", then "second" saved by the cancelled restore and again by this one.
  EXPECT_EQ(dialogs->SelectLists.last().size(), 3);
  EXPECT_EQ(FirstSourceName(), QStringLiteral("first"));
  // The link comes back as it was written, with its folder macro unexpanded.
  EXPECT_EQ(Text(SettingsJson()["linkedSharedImportSettingsLocation"]),
            QStringLiteral("[SharedImportSettings]/Own.json"));
  EXPECT_EQ(loads, 1);
}

}  // namespace
}  // namespace kp
