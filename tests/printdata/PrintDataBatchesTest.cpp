#include "PrintDataTestSupport.h"

#include "foundation/JsonHelpers.h"
#include "model/data/DataRecords.h"
#include "printdata/PrintDataBatches.h"

namespace kp {
namespace {

class PrintDataBatchesTest : public PrintDataTest {
 protected:
  QString Save(const QByteArray& bytes) {
    const QString path = TempPath(QStringLiteral("records.json"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    return path;
  }
  // The texts of the records' fields, one line a record.
  QStringList Texts(const TDataRecords& records) {
    QStringList lines;
    for (const auto& record : records.Items) {
      QString line;
      for (const char* name : {"Name", "Note"}) {
        const TFieldProps* field = fields->GetFieldByTemplateVarName(QLatin1String(name));
        if (field && record->IsValFilled(field)) line += record->GetValue(field).toString();
        line += u'|';
      }
      lines << line;
    }
    return lines;
  }
  // A file of count records whose texts hold the array's own marks.
  static QByteArray Records(int count) {
    QByteArray text = "\xEF\xBB\xBF[";
    for (int i = 1; i <= count; ++i)
      text +=
          (i > 1 ? ",\n " : "") +
          QStringLiteral(R"({"Name": "R%1", "Note": "a,]}{[\"\\ %2"})").arg(i).arg(i * 7).toUtf8();
    return text + "]\n";
  }
};

// The batches the check keeps, those the reader thread reads ahead and a short last one give
// the records of the whole file read at once, in its order.
TEST_F(PrintDataBatchesTest, BatchesGiveTheRecordsOfTheWholeReadInOrder) {
  const int batch = 3;
  for (const int count : {1, batch * TPrintDataBatches::kBatchesKept,
                          batch * (TPrintDataBatches::kBatchesKept + 5) + 2}) {
    const QByteArray text = Records(count);
    TDataRecords whole;
    Json json;
    QString reason;
    ASSERT_TRUE(ParseJSONTextWithReason(QString::fromUtf8(text), json, reason))
        << reason.toStdString();
    ASSERT_EQ(whole.FromJSON(json, {}, false, nullptr), QString());

    TPrintDataBatches batches(batch);
    ASSERT_EQ(batches.Open(Save(text)), QString());
    EXPECT_EQ(batches.Total(), count);
    TDataRecords read;
    while (!batches.AtEnd()) {
      const int before = read.Count();
      ASSERT_EQ(batches.ReadNext(read), QString());
      ASSERT_EQ(read.Count() - before, std::min(batch, count - before));
    }
    EXPECT_EQ(batches.Read(), count);
    EXPECT_EQ(Texts(read), Texts(whole)) << count;
  }
}

// A file cut short while it prints gives an error from then on, not a hang; batches let go
// before the end stop their reader.
TEST_F(PrintDataBatchesTest, AFileCutShortAfterItsCheckGivesAnError) {
  const int batch = 2;
  const int count = batch * (TPrintDataBatches::kBatchesKept + 6);
  const QByteArray text = Records(count);
  {
    TPrintDataBatches batches(batch);
    ASSERT_EQ(batches.Open(Save(text)), QString());
    TDataRecords read;
    ASSERT_EQ(batches.ReadNext(read), QString());
  }
  TPrintDataBatches batches(batch);
  const QString path = Save(text);
  ASSERT_EQ(batches.Open(path), QString());
  Save(text.left(text.size() * 3 / 4));
  TDataRecords read;
  QString error;
  while (!batches.AtEnd() && error.isEmpty()) error = batches.ReadNext(read);
  EXPECT_FALSE(error.isEmpty());
  EXPECT_GE(read.Count(), batch * TPrintDataBatches::kBatchesKept);
  EXPECT_LT(read.Count(), count);
  EXPECT_EQ(batches.ReadNext(read), error);
}

// The batches are checked side by side, yet the error is the first fault's in file order, as a
// read of one batch after the other finds it.
TEST_F(PrintDataBatchesTest, TheCheckGivesTheFirstFaultOfTheFile) {
  const int batch = 2;
  const int count = batch * (TPrintDataBatches::kBatchesKept + 20);
  const QByteArray builtIn = R"({"Name": "B", "LabelLocation": "other.ktpl"})";
  const QByteArray notObject = "5";
  const QString builtInError = QStringLiteral("a record names a built-in field");
  const QString notObjectError = QStringLiteral("an element is not an object");
  struct Case {
    int first;  // the record replaced by the first fault, from 0
    QByteArray firstFault;
    int second;
    QByteArray secondFault;
    QString error;
  };
  const Case cases[] = {
      {5, builtIn, 40, notObject, builtInError},
      {5, notObject, 40, builtIn, notObjectError},
      {33, builtIn, 34, notObject, builtInError},
      {1, builtIn, 2, notObject, builtInError},
  };
  for (const Case& c : cases) {
    QList<QByteArray> elements;
    for (int i = 0; i < count; ++i)
      elements << QStringLiteral(R"({"Name": "R%1"})").arg(i + 1).toUtf8();
    elements[c.first] = c.firstFault;
    elements[c.second] = c.secondFault;
    TPrintDataBatches batches(batch);
    EXPECT_EQ(batches.Open(Save("[" + elements.join(",\n") + "]")), c.error) << c.first;
  }
  // A sound file after a faulty one reads whole.
  TPrintDataBatches batches(batch);
  ASSERT_EQ(batches.Open(Save(Records(count))), QString());
  TDataRecords read;
  while (!batches.AtEnd()) ASSERT_EQ(batches.ReadNext(read), QString());
  EXPECT_EQ(Texts(read).size(), count);
  EXPECT_TRUE(Texts(read).last().startsWith(QStringLiteral("R%1|").arg(count)));
}

}  // namespace
}  // namespace kp
