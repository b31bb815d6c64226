// The fixture of the editor window tests: scripted answers to the windows' questions, a data
// folder of the test and the built-in administrator logged on.
#pragma once

#include "model/settings/AppSettings.h"
#include "model/users/AccessRights.h"
#include "model/users/Users.h"
#include "support/DataFolder.h"
#include "support/ScriptedInteraction.h"
#include "support/TestCoreObjects.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kp::test {

class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    auto interaction = std::make_unique<TScriptedInteraction>();
    ui = interaction.get();
    objects.UserInteraction(std::move(interaction));
    settings = &objects.Settings();
    ASSERT_TRUE(UseDataFolder(*settings, dir.path() + u'/'));
    user = settings->Users.GetAdministrator();
    settings->Users.CurrentUser = user;
  }

  // The last message shown is the refusal for the user.
  void ExpectRefused(const TUser* refused) const {
    ASSERT_FALSE(ui->Texts.isEmpty());
    EXPECT_EQ(ui->Texts.last(), GetInsufficientRightsText(refused));
  }

  QTemporaryDir dir;
  TTestCoreObjects objects;
  TScriptedInteraction* ui = nullptr;
  TAppSettings* settings = nullptr;
  TUser* user = nullptr;  // the logged-on user
};

}  // namespace kp::test
