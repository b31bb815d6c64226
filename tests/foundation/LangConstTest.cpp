/*
 * Checks how a key becomes a text: from the built-in English table, from a language file laid over
 * it, or as a fallback when the chosen language lacks the key. Most tests fill a TLangConst of
 * their own and look keys up through Text; those that call GetLangConst work on the shared table,
 * which the data-folder test therefore sets back to English at its end. Other tests read single
 * language files, compare the table with the keys named in the program's sources, and look texts
 * up from several threads while the language changes.
 */
#include "foundation/Exceptions.h"
#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "support/TestCoreObjects.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace kp {
namespace {

// KP_TEST_DATA_DIR must be defined as a string literal by the build, because it is joined with
// "/lang" at compile time.
const QString kLangData = QStringLiteral(KP_TEST_DATA_DIR "/lang");
const QString kProgramLangs = kLangData + "/program/langs";
const QString kDataLangs = kLangData + "/data/langs";

// The marker keeps a key that was not found apart from one whose text is empty.
QString Text(const TLangConst& manager, const QString& key) {
  QString text;
  return manager.Find(key, text) ? text : QStringLiteral("<missing>");
}

TEST(LangConstTest, BuiltInTableHoldsTheTextsAsWritten) {
  struct Case {
    const char* key;
    QString expected;
  };
  // The expected texts hold real line breaks, tabs, quotes, a backslash and a character outside
  // ASCII, so a table that returned its escape sequences unresolved would fail here.
  const Case cases[] = {
      {"cMsg250", "There is no program version in the data."},
      {"cMsgQForm01", "Yes|Close"},
      {"cBarcode_ErrorCorrectionCapacity", "Error correction capacity"},
      {"cBarcode_KeyWordsForAutodetection", "barcode|bar-code"},
      {"cPrintServer_msg002", "Error starting trigger. Error: %s"},
      {"cBatchPrinting15", "Label \"%s\" is ready for printing."},
      {"cMsg731", "The sheet \"%s\" was not found.\r\n\r\nPlease check the Import settings."},
      {"cMsg579",
       "%s\r\n\tClears Label print data and adds records\r\n\r\n%s\r\n\tAdds records"
       "\r\n\r\n%s\r\n\tUpdates existing records and adds new records\r\n\r\n%s\r\n\t"
       "Updates existing records only"},
      {"cMsg003",
       "The file name contains invalid characters: / \\ : * ? \" < > |\r\n"
       "Would you like the program to automatically resolve this?"},
      {"cMsg704", QString::fromUtf8("Select a data field\u2026")},
  };
  // Nothing is scanned or selected first: the English table has to be usable straight after
  // construction.
  const TLangConst manager;
  for (const auto& c : cases) EXPECT_EQ(Text(manager, c.key), c.expected) << c.key;
  EXPECT_EQ(manager.CurrentLangId(), kDefaultLangId);
  EXPECT_EQ(manager.LanguageName(kDefaultLangId), "English");
  // Only the beginning is compared; the text is a list of date formats separated by "|||".
  EXPECT_TRUE(Text(manager, "cMsg121").startsWith("d MMMM, yyyy|||d. MMM. yyyy|||"));
}

TEST(LangConstTest, MissingKeyGivesBracketedKeyAndOneErrorLine) {
  QTemporaryDir dir;
  const QString logFile = dir.filePath("log.log");
  test::TTestCoreObjects objects;
  // The log has to exist before the first lookup, since the line about the missing key is expected
  // in its file.
  TLogSaver& log = objects.Log(logFile, TLogSaver::Timing{20, 600000, 60000});
  EXPECT_EQ(GetLangConst("cMsg250"), "There is no program version in the data.");
  EXPECT_EQ(GetLangConst("cNoSuchKey"), "[cNoSuchKey]");
  try {
    // With true the missing key raises instead of returning its name in brackets. It must not be
    // logged as well, as the file is expected to hold one line.
    GetLangConst("cNoSuchStrictKey", true);
    ADD_FAILURE() << "strict lookup of a missing key did not raise";
  } catch (const TException& e) {
    EXPECT_EQ(e.Message(), "No lang constant. [cNoSuchStrictKey]");
  }
  // The saver is freed before its file is opened, so nothing is written to the file any more while
  // it is read.
  objects.Free(&log);

  QFile file(logFile);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
  EXPECT_TRUE(lines[0].endsWith("ERROR  No lang constant: [cNoSuchKey]."))
      << lines[0].toStdString();
}

// The key families of the built-in table: a key's letters up to its first '_' or digit.
QString FamilyOf(const QString& key) {
  // Starts at 1, so the leading character belongs to the family whatever it is: "cMsg250" gives
  // "cMsg" and "cBarcode_KeyWordsForAutodetection" gives "cBarcode".
  qsizetype end = 1;
  while (end < key.size() && key[end].isLetter()) ++end;
  return key.left(end);
}

TEST(LangConstTest, EveryKeyTheSourcesNameHasAnEnglishText) {
  // The test reads the source tree itself, three folders above the test data, so that tree must be
  // present when it runs.
  const QString top = QDir::cleanPath(QStringLiteral(KP_TEST_DATA_DIR "/../../.."));
  TLanguageTexts builtIn;
  ASSERT_TRUE(ReadLanguageFile(top + "/resources/lang/builtin_en.txt", builtIn).IsOk());
  QSet<QString> families;
  for (auto it = builtIn.texts.cbegin(); it != builtIn.texts.cend(); ++it)
    families.insert(FamilyOf(it.key()));

  // A string literal of a known family is a key; one ending in '_' starts a composed key.
  static const QRegularExpression literal(QStringLiteral("\"(c[A-Z][A-Za-z0-9_]*)\""));
  const TLangConst manager;
  int keys = 0;
  QStringList missing;
  QDirIterator files(top + "/src", {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    QFile file(files.next());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QString source = QString::fromUtf8(file.readAll());
    for (const QRegularExpressionMatch& m : literal.globalMatch(source)) {
      const QString key = m.captured(1);
      // Many literals may have the shape of a key, a "c" followed by a capital; those whose family
      // does not occur in the English table are passed over.
      if (!families.contains(FamilyOf(key))) continue;
      ++keys;
      QString text;
      // The rest of a composed key is known only at run time, so one table key with that beginning
      // is enough. A complete key must be found and have a text that is not empty.
      const bool found = key.endsWith('_')
                             ? std::any_of(builtIn.texts.keyBegin(), builtIn.texts.keyEnd(),
                                           [&](const QString& k) { return k.startsWith(key); })
                             : manager.Find(key, text) && !text.isEmpty();
      if (!found) missing << key + " (" + QFileInfo(file.fileName()).fileName() + ")";
    }
  }
  // Guards against a scan that passes because it found no sources or no keys.
  EXPECT_GT(keys, 100);
  EXPECT_TRUE(missing.isEmpty()) << missing.join(", ").toStdString();
}

// Keys the windows pick by the chosen entry, and texts they fill with "%s": each has its
// English text, with as many "%s" as the caller fills.
TEST(LangConstTest, TextsOfChosenEntriesAndFilledMessagesAreComplete) {
  struct Case {
    const char* key;
    int placeholders;
  };
  const Case cases[] = {
      {"cFirstSourceIsFilter_Type_Filter_Descr", 0},
      {"cFirstSourceIsFilter_Type_LeftJoin_Descr", 0},
      {"cFirstSourceIsFilter_Type_Join_Descr", 0},
      {"cFirstSourceIsFilter_Type_RightJoin_Descr", 0},
      {"cMsg034", 0},  // the Google Sheets note and the hint of its help button
      {"cMsg035", 0},
      {"cMsg024", 1},  // the support archive, saved only or also sent
      {"cMsg089", 1},
  };
  const TLangConst manager;
  for (const Case& c : cases) {
    QString text;
    EXPECT_TRUE(manager.Find(c.key, text)) << c.key;
    // A blank text would still be found, so finding the key is not enough.
    EXPECT_FALSE(text.trimmed().isEmpty()) << c.key;
    EXPECT_EQ(text.count(QStringLiteral("%s")), c.placeholders) << c.key;
  }
}

TEST(LangConstTest, LanguageFileOverridesAndFallsBackToEnglish) {
  TLangConst manager;
  // The second argument is the language to use once the files are read, so no separate
  // SelectLanguage is needed here.
  manager.ScanLanguageFiles({kProgramLangs}, 1031);
  ASSERT_EQ(manager.CurrentLangId(), 1031);
  EXPECT_EQ(Text(manager, "cMsg007"), "Sind Sie sicher?");
  // The escapes of the language file arrive as a line break, a tab and a single backslash.
  EXPECT_EQ(Text(manager, "cMsg036"), "Zeile eins\r\nZeile zwei\tTab \\ Ende");
  // An empty translation and an untranslated key give the English text.
  EXPECT_EQ(Text(manager, "cMsg250"), "There is no program version in the data.");
  EXPECT_EQ(Text(manager, "cMsg257"), "Operation canceled by user.");
  EXPECT_EQ(Text(manager, "cOnlyInGerman"), "Nur deutsch");

  // Built-in first; the file without an identifier and the one in a sub-folder are not there.
  std::vector<int> ids;
  for (const TLanguageInfo& info : manager.Languages()) ids.push_back(info.id);
  EXPECT_EQ(ids, std::vector<int>({kDefaultLangId, 1031, 1049}));
  EXPECT_EQ(manager.LanguageName(1049), QString::fromUtf8("Русский"));

  // SelectLanguage returns the identifier now in use, which is the requested one only if a file
  // supplied it; 1040 below gives the default instead.
  EXPECT_EQ(manager.SelectLanguage(1049), 1049);
  EXPECT_EQ(Text(manager, "cMsg007"), QString::fromUtf8("Вы уверены?"));

  // An identifier that no file has selects English.
  EXPECT_EQ(manager.SelectLanguage(1040), kDefaultLangId);
  EXPECT_EQ(Text(manager, "cMsg007"), "Are you sure?");
  // This key exists in the German file alone, so finding it now would mean that texts of the
  // previous language were left behind.
  EXPECT_EQ(Text(manager, "cOnlyInGerman"), "<missing>");

  // A rescan without the files keeps the configured identifier but falls back to English.
  manager.ScanLanguageFiles({kProgramLangs}, 1031);
  manager.ScanLanguageFiles({}, 1031);
  EXPECT_EQ(manager.CurrentLangId(), kDefaultLangId);
  EXPECT_EQ(manager.Languages().size(), 1u);
}

TEST(LangConstTest, DataFolderFileReplacesProgramFolderFileOfSameLanguage) {
  // The free function takes the folders above "langs", unlike the method, which is given the
  // "langs" folders themselves. Both folders hold a file for 1031.
  ScanLanguageFiles(kLangData + "/program", kLangData + "/data", 1031);
  EXPECT_EQ(TLangConst::Global().LanguageName(1031), "Deutsch (neu)");
  EXPECT_EQ(GetLangConst("cMsg007"), "Wirklich?");
  // The two German files are not merged: the program folder's file translates this key, yet the
  // English text is returned.
  EXPECT_EQ(GetLangConst("cMsg036").left(9), "Enter the");  // not in the newer file

  ScanLanguageFiles(kLangData + "/program", QString(), 1031);
  EXPECT_EQ(GetLangConst("cMsg007"), "Sind Sie sicher?");
  // Puts the shared table back to built-in English for the tests that run after this one.
  ScanLanguageFiles(QString(), QString(), kDefaultLangId);
  EXPECT_EQ(GetLangConst("cMsg007"), "Are you sure?");
}

TEST(LangConstTest, FilesThatCannotBeReadAreRefused) {
  QTemporaryDir dir;
  auto write = [&](const char* name, const QByteArray& bytes) {
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
  };
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* error;
  };
  // The name is split after \xe7 because a hexadecimal escape takes in all hex digits that follow,
  // and the "a" of "ais" is one. That byte followed by an ASCII letter is not valid UTF-8.
  const Case cases[] = {
      {"badid.lng", "[Language]\nid=abc\n[Texts]\ncMsg007=x\n", "No language identifier"},
      {"cp.lng", "codepage=4711\n[Language]\nid=5\n", "unknown code page 4711"},
      {"latin1.lng",
       "[Language]\nid=7\nname=Fran\xe7"
       "ais\n",
       "not valid UTF-8"},
      {"missing.lng", {}, ""},
  };
  for (const auto& c : cases) {
    // The null byte array of "missing.lng" means that no file is written. Its expected text is
    // empty and so always contained, which leaves the check of the prefix with the path.
    const QString path = c.bytes.isNull() ? dir.filePath(c.name) : write(c.name, c.bytes);
    TLanguageTexts language;
    const TResult result = ReadLanguageFile(path, language);
    EXPECT_TRUE(result.ErrS.startsWith("Language file \"" + path + "\": ")) << c.name;
    EXPECT_TRUE(result.ErrS.contains(c.error)) << result.ErrS.toStdString();
  }
  // A code page line after a byte-order mark is dropped and the text read as UTF-8.
  TLanguageTexts language;
  // Section and identifier names are in other letter case here and must still be recognised. If
  // code page 1251 were obeyed, the two bytes of each "é" would turn into two characters.
  const QString path = write("bom.lng",
                             "\xEF\xBB\xBF"
                             "codepage=1251\n[language]\nID=9\n[texts]\n"
                             " cMsg007 = \xC3\xA9t\xC3\xA9 \n");
  ASSERT_TRUE(ReadLanguageFile(path, language).IsOk());
  EXPECT_EQ(language.info.id, 9);
  // Without a name line the language is called after its file, minus the extension.
  EXPECT_EQ(language.info.name, "bom");
  // The blanks around the key are dropped, those around the text are kept.
  EXPECT_EQ(language.texts.value("cMsg007"), QString::fromUtf8(" été "));
}

TEST(LangConstTest, ReadersSeeWholeLanguagesWhileItIsSwitched) {
  TLangConst manager;
  manager.ScanLanguageFiles({kProgramLangs}, 1031);
  const QString german = "Sind Sie sicher?";
  const QString russian = QString::fromUtf8("Вы уверены?");
  const QString english = "Are you sure?";

  // Shared between the readers and this thread without a lock, hence atomic.
  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0};
  std::atomic<long> lookups{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < 4; ++i) {
    readers.emplace_back([&] {
      while (!stop) {
        const QString text = Text(manager, "cMsg007");
        // A reader may meet any of the three languages, but nothing else: "<missing>" would mean
        // that it saw a table while it was being replaced.
        if (text != german && text != russian && text != english) ++wrong;
        // This text is English in whichever language is current, so it tests the fallback during a
        // switch.
        if (Text(manager, "cMsg250") != "There is no program version in the data.") ++wrong;
        ++lookups;
      }
    });
  }
  const int order[] = {1049, 1033, 1031};
  // Runs at least 300 switches, and longer if needed until 5000 lookups are done, so that the
  // threads have really read meanwhile.
  for (int i = 0; i < 300 || lookups < 5000; ++i) {
    manager.SelectLanguage(order[i % 3]);
    // A full rescan at every hundredth step: i = 99, 199 and 299 select 1049, 1033 and 1031 in
    // turn.
    if (i % 100 == 99) manager.ScanLanguageFiles({kProgramLangs}, order[i % 3]);
  }
  // The readers end only once this is set, and they must be joined before the manager they use is
  // destroyed.
  stop = true;
  for (auto& t : readers) t.join();
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(lookups, 0);
}

}  // namespace
}  // namespace kp
