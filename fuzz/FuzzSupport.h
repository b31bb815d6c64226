// What every fuzz target shares: one application object made once, Qt's messages kept quiet,
// the separators and locale the tests use, and the input as text.
#pragma once

#include "foundation/FormatSettings.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLocale>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace kp::fuzz {

// Call from LLVMFuzzerInitialize. A GUI application (offscreen) where fonts or text layout
// are reached, else a core one.
inline void InitFuzzing(bool gui) {
  static int argc = 1;
  static char name[] = "kp_fuzz";
  static char* argv[] = {name, nullptr};
  // Never destroyed: libFuzzer ends the process with exit(), when Qt's own globals may be gone.
  static QCoreApplication* app = nullptr;
  if (app) return;
  // Readers warn about what they skip; at thousands of inputs a second that drowns the
  // fuzzer's own report.
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  if (gui) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    app = new QGuiApplication(argc, argv);
  } else {
    app = new QCoreApplication(argc, argv);
  }
  TFormatSettings settings;
  settings.decimalSeparator = '.';
  settings.thousandSeparator = ',';
  settings.timeSeparator = ':';
  SetFormatSettings(settings);
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
}

inline QByteArray Bytes(const std::uint8_t* data, std::size_t size) {
  return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

inline QString Text(const std::uint8_t* data, std::size_t size) {
  return QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

}  // namespace kp::fuzz
