// Shared set-up of the label file tests: the barcode and field catalogues, fixture paths, a
// temporary folder, and labels written as JSON text.
#pragma once

#include "TemplateTestSupport.h"

#include "barcode/AllBarcodes.h"
#include "model/data/AllFieldsMain.h"
#include "template/LabelFileReader.h"

#include <QFile>
#include <QTemporaryDir>

namespace kp {

class LabelFileTest : public TemplateTest {
 protected:
  void SetUp() override {
    TemplateTest::SetUp();
    objects.Barcodes();
    objects.Fields();
    ASSERT_TRUE(dir.isValid());
  }

  static QString Fixture(const QString& name) {
    return QStringLiteral(KP_TEST_DATA_DIR "/") + name;
  }
  QString TempPath(const QString& name) const { return dir.filePath(name); }

  static QByteArray ReadBytes(const QString& fileName) {
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  static void WriteBytes(const QString& fileName, const QByteArray& bytes) {
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }

  // A current-form label object of that version around the given root members.
  static QString LabelText(int version, const QString& members = QString()) {
    QString text = QStringLiteral(R"({"Kestrelpad":"Label","version":%1)").arg(version);
    if (!members.isEmpty()) text += u',' + members;
    return text + u'}';
  }
  // A label of that version whose one design holds the one element object.
  static QString ElementLabelText(int version, const QString& element) {
    return LabelText(version, QStringLiteral(R"("designs":[{"elements":[%1]}])").arg(element));
  }
  // The first element of the first design after reading the element object.
  TLabelElement& ReadElement(const QString& element, int version = 2630) {
    const QString error = LabelTemplateFromJSONText(ElementLabelText(version, element), label);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return *label.Designs().First()->Elements().First();
  }

  TLabelTemplate label;
  QTemporaryDir dir;
};

}  // namespace kp
