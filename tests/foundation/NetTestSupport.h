// Shared set-up of the network tests: an https-capable server on 127.0.0.1 whose certificate
// the HTTP layer trusts for the span of a test, and the global log collected into a file.
#pragma once

#include "foundation/HttpClient.h"
#include "foundation/LogSaver.h"
#include "support/HttpKit.h"
#include "support/TestCoreObjects.h"
#include "support/TestTls.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace kp {

class NetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    certificate = std::make_unique<test::TestCertificate>(Path("ca.pem").toStdString());
    SetCertificateAuthoritiesFile(Path("ca.pem"));
    log = &objects.Log(Path("log.log"), TLogSaver::Timing{20, 600000, 60000});
  }
  void TearDown() override { SetCertificateAuthoritiesFile({}); }

  QString Path(const QString& name) const { return dir.filePath(name); }
  // A server that speaks TLS to clients that start with a handshake and HTTP to the others.
  std::unique_ptr<test::LocalHttpServer> Serve(test::HttpHandler handler) const {
    return std::make_unique<test::LocalHttpServer>(std::move(handler), certificate->Connections());
  }
  // Stops the log writer and returns what it wrote.
  QString LogText() {
    objects.Free(log);
    QFile file(Path("log.log"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }
  static QString Url(const test::LocalHttpServer& server, const std::string& path = {},
                     const char* scheme = "http") {
    return QString::fromStdString(server.Url(path, scheme));
  }

  QTemporaryDir dir;
  std::unique_ptr<test::TestCertificate> certificate;
  test::TTestCoreObjects objects;
  TLogSaver* log = nullptr;
};

}  // namespace kp
