// What the designer tools' tests share: a program context in a temporary data folder whose
// common resources are the repository's, scripted answers, and answering a modal dialog of a
// given class from a timer while the code under test waits in it.
#pragma once

#include "foundation/Fonts.h"
#include "model/settings/AppSettings.h"
#include "model/users/Users.h"
#include "support/DataFolder.h"
#include "support/ScriptedInteraction.h"
#include "support/TestCoreObjects.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace kp::test {

inline const QString kToolsFont = QStringLiteral("Liberation Sans");

// The next modal dialog of the class gets the routine (which closes it); polled every 10 ms.
template <class TDialog>
void AnswerModal(std::function<void(TDialog&)> answer) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, answer] {
    auto* dialog = dynamic_cast<TDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    timer->stop();
    timer->deleteLater();
    answer(*dialog);
  });
  timer->start();
}

// The scripted interaction with a clipboard that takes pictures.
class TPictureClipboardInteraction : public TScriptedInteraction {
 public:
  bool SetClipboardImage(const QByteArray& png) override {
    ClipboardImage = QImage::fromData(png, "PNG");
    return !ClipboardImage.isNull();
  }
  QImage ClipboardImage;
};

class ToolsTestBase : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    SetDefaultFontName(kToolsFont);
    SetDefaultFontFamily(kToolsFont);
    TAppSettings& s = objects.Settings();
    ASSERT_TRUE(UseDataFolder(s, dir.path() + u'/'));
    s.Locations.Folders.CommonResources = QStringLiteral(KP_COMMON_RESOURCES);
    s.Locations.Folders.EnglishResources = QStringLiteral(KP_ENGLISH_RESOURCES);
    s.ProgramVersionText = QStringLiteral("26.1");
    s.Users.CurrentUser = s.Users.GetAdministrator();
    s.UserSettings.UnitOfLengthClass.SetUnitOfLength(uolMM);
    objects.DesignerTemplates();
    objects.DownloadedImages();
    auto interaction = std::make_unique<TPictureClipboardInteraction>();
    ui = interaction.get();
    objects.UserInteraction(std::move(interaction));
    // The icon font as the program loads it at start (the build copies this file).
    LoadPrivateIconFont(
        QStringLiteral("/usr/share/fonts/truetype/fork-awesome/forkawesome-webfont.ttf"));
  }
  void TearDown() override { RemovePrivateIconFont(); }

  TUserSettings& User() { return objects.Settings().UserSettings; }
  QString Path(const QString& name) const { return dir.path() + u'/' + name; }

  QTemporaryDir dir;
  TTestCoreObjects objects;
  TPictureClipboardInteraction* ui = nullptr;
};

}  // namespace kp::test
