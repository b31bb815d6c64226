/*
 * Checks how print-data JSON becomes records and how records are written back. Reading flattens
 * nested objects and arrays into dotted names such as "Size.W" or "Tags.1", ties each value to a
 * field, and lets the first number or Boolean set that field's type. Writing uses the flat names,
 * so a round trip keeps the values but not the nesting. FakeSource supplies the import settings
 * that limit rows, filter fields and name the details array. The text and stream readers report
 * most failures as a returned message, with an empty string for success.
 */
#include "ModelTestSupport.h"

#include "foundation/Conversions.h"
#include "foundation/Exceptions.h"
#include "foundation/UserInteraction.h"
#include "model/data/DataRecords.h"
#include "model/data/RecordDetailsSettings.h"

#include <algorithm>
#include <sstream>

namespace kp {
namespace {

// An import source whose answers are plain public members. A test sets them, passes the object to
// FromJSON and afterwards looks at which fields were reported in loaded.
class FakeSource : public IImportDataSource {
 public:
  // Points into this object, so the source has to outlive the read that uses it.
  const TRecordDetailsSettings* OwnerRecordDetailsSettings() const override { return &details; }
  int DataFirstRow() const override { return firstRow; }
  int DataLastRow() const override { return lastRow; }
  bool IsRetriveingDataFieldsFromSourceMode() const override { return collecting; }
  // An empty list means that no filter applies and every field of the data is kept.
  bool HasDataFields() const override { return !dataFields.empty(); }
  // A match is signalled by a non-null pointer to the one shared dummy, so the result says whether
  // a name is known but not which field it is. ASCII case is ignored, so "N" lets "n" through.
  const TFieldProps* GetDataFieldByTemplateVarName(const QString& name, bool) const override {
    for (const QString& field : dataFields)
      if (SameNameAscii(field, name)) return &dummy;
    return nullptr;
  }
  void AddDataFieldLoadedFromSource(TFieldProps* field) override {
    // Each field is stored once, however many records contain it, so the size of loaded counts
    // distinct fields.
    if (std::find(loaded.begin(), loaded.end(), field) == loaded.end()) loaded.push_back(field);
  }

  TRecordDetailsSettings details;
  int firstRow = 0;
  int lastRow = 0;
  bool collecting = false;
  QStringList dataFields;
  std::vector<TFieldProps*> loaded;
  TFieldProps dummy;
};

class DataRecordsJson : public ModelTest {
 protected:
  QVariant Value(const TDataRec& record, const char* name) const {
    // The lookup by name has a side effect: a field that so far only the records held is taken
    // into the catalogue for good.
    return record.GetValue(fields->GetFieldByTemplateVarName(name));
  }
  TFieldDataType TypeOf(const char* name) const {
    // The lookup result is used unchecked, so the name must belong to a field that was already
    // read or added.
    return fields->GetFieldByTemplateVarName(name)->FieldDataType();
  }
  static QString Written(const TDataRecords& records, bool allFields = false) {
    Json array = Json::array();
    // ToJSON fills an array made by the caller and returns an error text, which is empty on
    // success. The dump has no spaces, so the tests compare exact text, including order and
    // quoting.
    EXPECT_EQ(records.ToJSON(array, allFields), "");
    return QString::fromStdString(array.dump());
  }
};

TEST_F(DataRecordsJson, ExampleReadsIntoItsRecordsAndWritesBack) {
  TDataRecords records;
  ASSERT_EQ(records.FromJSON(ReadFixture("print_data_example.json")), "");
  ASSERT_EQ(records.Count(), 1);
  const TDataRec& record = *records.Items[0];
  EXPECT_EQ(Value(record, "Item"), QVariant("A1"));
  EXPECT_EQ(Value(record, "Size.W").toDouble(), 10.0);
  EXPECT_EQ(TypeOf("Size.W"), ptFloat);
  EXPECT_EQ(Value(record, "Size.H"), QVariant("20"));
  EXPECT_EQ(TypeOf("Size.H"), ptString);
  // Array elements are numbered from 1.
  EXPECT_EQ(Value(record, "Tags.1"), QVariant("x"));
  EXPECT_EQ(Value(record, "Tags.2"), QVariant("y"));
  // Item, two sizes and two tags make five. The value in the detail record belongs to that record
  // and is not counted here.
  EXPECT_EQ(record.ValuesCount(), 5);
  ASSERT_EQ(record.RecordDetails.Count(), 1);
  EXPECT_EQ(Value(*record.RecordDetails.Items[0], "Lot"), QVariant("7"));

  // The dotted names are written as they are and the details are left out. W is a number because
  // its field is ptFloat, while the text "20" keeps its quotes.
  EXPECT_EQ(records.ToJSON(),
            R"([{"Item":"A1","Size.W":10,"Size.H":"20","Tags.1":"x","Tags.2":"y"}])");
}

TEST_F(DataRecordsJson, ContainersAndErrors) {
  TDataRecords records;
  EXPECT_EQ(records.FromJSON(QString("[]")), "");
  EXPECT_EQ(records.Count(), 0);
  // Each successful read replaces the earlier content, so the counts are 0, 1 and 2 and do not add
  // up.
  EXPECT_EQ(records.FromJSON(QString(R"({"readyData":[{"a":"1"}]})")), "");
  EXPECT_EQ(records.Count(), 1);
  // When both names are present "data" wins; the empty "readyData" would have given no records.
  EXPECT_EQ(records.FromJSON(QString(R"({"data":[{"a":"1"},{"a":"2"}],"readyData":[]})")), "");
  EXPECT_EQ(records.Count(), 2);

  // Without either array name the read ends before the list is touched, so the two records from
  // the last read remain. The same holds for the next failures.
  EXPECT_EQ(records.FromJSON(QString(R"({"rows":[{"a":"1"}]})")), "data is missing");
  EXPECT_EQ(records.Count(), 2);  // unchanged
  EXPECT_EQ(records.FromJSON(QString("{not json")),
            "Error reading DataRecords: Error parsing JSON");
  EXPECT_EQ(records.FromJSON(QString(R"({"data":5})")),
            "Error reading DataRecords: The print data is not an array.");
  EXPECT_EQ(records.Count(), 2);
  EXPECT_FALSE(records.FromJSON(QString("5")).isEmpty());
  // Given parsed JSON instead of text, the reader throws rather than returning a message.
  EXPECT_THROW(records.FromJSON(Json::parse(R"({"data":{}})")), EConvertError);

  // An element that is no object ends the reading; the records before it stay.
  EXPECT_EQ(records.FromJSON(QString(R"([{"a":"1"},7,{"a":"3"}])")),
            "Error reading DataRecords: A print-data record is not an object.");
  // Unlike the failures above, this one comes after the old content was dropped: the two earlier
  // records are gone and the one read before the 7 remains.
  EXPECT_EQ(records.Count(), 1);
}

TEST_F(DataRecordsJson, PrintQuantityAndRenamedPaths) {
  TDataRecords records;
  // NumberOfLabelsToPrint and ProductLabelCount are read as PrintQuantity, and LabelLocation as
  // label. The whole path has to match, so the same name inside "x" keeps its own field.
  ASSERT_EQ(records.FromJSON(QString(R"([{"PrintQuantity":3},
      {"NumberOfLabelsToPrint":"2","LabelLocation":"/labels/a.ktpl"},
      {"ProductLabelCount":"4","x":{"NumberOfLabelsToPrint":"5"}}])")),
            "");
  ASSERT_EQ(records.Count(), 3);
  EXPECT_EQ(records.Items[0]->GetValue(fields->PrintQuantity).toInt(), 3);
  // The number 3 does not turn this field into a numeric one, which is why it is written back as
  // "3" in quotes.
  EXPECT_EQ(fields->PrintQuantity->FieldDataType(), ptString);
  EXPECT_EQ(records.Items[1]->GetValue(fields->PrintQuantity), QVariant("2"));
  EXPECT_EQ(records.Items[1]->GetValue(fields->label), QVariant("/labels/a.ktpl"));
  EXPECT_EQ(records.Items[2]->GetValue(fields->PrintQuantity), QVariant("4"));
  EXPECT_EQ(Value(*records.Items[2], "x.NumberOfLabelsToPrint"), QVariant("5"));
  EXPECT_EQ(records.Items[2]->ValuesCount(), 2);
  EXPECT_EQ(records.ToJSON(), R"([{"PrintQuantity":"3"},{"PrintQuantity":"2",)"
                              R"("label":"/labels/a.ktpl"},{"PrintQuantity":"4",)"
                              R"("x.NumberOfLabelsToPrint":"5"}])");
}

// The field type follows the first number or Boolean, but no value loses characters to it.
TEST_F(DataRecordsJson, ValuesKeepWhatTheySay) {
  TDataRecords records;
  ASSERT_EQ(records.FromJSON(QString(R"([{"a":5,"b":true,"big":12345678901234567},
      {"a":"abc","b":"yes","big":"x"},
      {"a":"00123","b":"false","big":3},
      {"a":"2.5","b":1,"big":2.5},
      {"a":null}])")),
            "");
  // The first value, 5, made this field numeric, and the later "abc" does not change that.
  EXPECT_EQ(TypeOf("a"), ptFloat);
  EXPECT_EQ(TypeOf("b"), ptBoolean);
  EXPECT_EQ(Value(*records.Items[0], "a").toDouble(), 5.0);
  EXPECT_EQ(Value(*records.Items[1], "a"), QVariant("abc"));
  // As a number this would become 123 and lose its zeros, so it stays text. The "2.5" in the next
  // record says the same either way and becomes a number.
  EXPECT_EQ(Value(*records.Items[2], "a"), QVariant("00123"));
  EXPECT_EQ(Value(*records.Items[3], "a").toDouble(), 2.5);
  // A JSON null is read as the text "null" and is also written as that text.
  EXPECT_EQ(Value(*records.Items[4], "a"), QVariant("null"));
  EXPECT_EQ(Value(*records.Items[1], "b"), QVariant("yes"));
  // In a Boolean field the text "false" becomes a real Boolean, while "yes" stays text.
  EXPECT_EQ(Value(*records.Items[2], "b"), QVariant(false));
  // A double holds whole numbers exactly up to 2^53, about 9.0e15. This one is larger, so it has
  // to be kept as an integer to survive.
  EXPECT_EQ(Value(*records.Items[0], "big").toLongLong(), 12345678901234567LL);

  EXPECT_EQ(Written(records),
            R"([{"a":5,"b":true,"big":12345678901234567},{"a":"abc","b":"yes","big":"x"},)"
            R"({"a":"00123","b":false,"big":3},{"a":2.5,"b":1,"big":2.5},{"a":"null"}])");

  // Typed values coming from elsewhere are written by the field's type.
  TFieldProps* count = fields->GetOrAddField("Count", "", ptInteger, fptTemplateVar);
  TDataRecords typed;
  auto record = std::make_unique<TDataRec>();
  // In an integer field "7" is written as a bare number, but "007" keeps its quotes because a
  // number would drop the zeros.
  record->SetValue(count, "7");
  typed.Add(std::move(record));
  auto leading = std::make_unique<TDataRec>();
  leading->SetValue(count, "007");
  typed.Add(std::move(leading));
  EXPECT_EQ(Written(typed), R"([{"Count":7},{"Count":"007"}])");
}

TEST_F(DataRecordsJson, NestingStopsAtTheEighthLevel) {
  // Record at level 0; v1 sits in the object at level 1, ... v8 in the one at level 8.
  QString json = QStringLiteral(R"({"v0":"0")");
  // Every round opens another object "o" inside the one before, so eight objects are open after
  // the loop. The next line closes those eight and then the record itself.
  for (int level = 1; level <= 8; ++level) json += QStringLiteral(R"(,"o":{"v%1":"%1")").arg(level);
  json += QString(8, '}') + '}';
  TDataRecords records;
  ASSERT_EQ(records.FromJSON("[" + json + "]"), "");
  const TDataRec& record = *records.Items[0];
  EXPECT_EQ(Value(record, "v0"), QVariant("0"));
  EXPECT_EQ(Value(record, "o.o.o.o.o.o.o.v7"), QVariant("7"));
  // Values v0 to v7 are kept. The one at level 8 is dropped without an error, and no field is made
  // for it.
  EXPECT_EQ(record.ValuesCount(), 8);
  EXPECT_EQ(fields->GetFieldByTemplateVarName("o.o.o.o.o.o.o.o.v8"), nullptr);

  // Arrays count as levels too.
  ASSERT_EQ(
      records.FromJSON(QString(R"([{"a":[[[[[[["seven"]]]]]]],"b":[[[[[[[["eight"]]]]]]]]}])")),
      "");
  // Seven brackets give seven ".1" parts and are still within the limit. The eighth bracket under
  // "b" puts its text one level too deep, so a is the record's only value.
  EXPECT_EQ(Value(*records.Items[0], "a.1.1.1.1.1.1.1"), QVariant("seven"));
  EXPECT_EQ(records.Items[0]->ValuesCount(), 1);
}

TEST_F(DataRecordsJson, BinaryValues) {
  TDataRecords records;
  // Binary content comes in two forms: "source":"base64" with "data", or "sourceType" with the
  // content in "source". In the second form the data-URI prefix and the line breaks are skipped.
  // An object with "source" alone is ordinary nesting and gives the field "meta.source".
  ASSERT_EQ(records.FromJSON(QString(R"([{"img":{"source":"base64","data":"QUJD"},
      "pic":{"sourceType":"file","source":"data:image/png;base64,QU\r\nJD"},
      "meta":{"source":"only source"}}])")),
            "");
  const TDataRec& record = *records.Items[0];
  const TFieldProps* img = fields->GetFieldByTemplateVarName("img");
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(*record.GetValueBinary(img), "ABC");
  // The bytes go to the binary part of the entry, and its plain value stays unset.
  EXPECT_FALSE(record.GetValue(img).isValid());
  EXPECT_EQ(*record.GetValueBinary(fields->GetFieldByTemplateVarName("pic")), "ABC");
  EXPECT_EQ(Value(record, "meta.source"), QVariant("only source"));

  // Whichever form was read, the output uses the first one.
  EXPECT_EQ(Written(records), R"([{"img":{"source":"base64","data":"QUJD"},)"
                              R"("pic":{"source":"base64","data":"QUJD"},)"
                              R"("meta.source":"only source"}])");

  // Long content is written with CR LF after every 76 characters and reads back whole.
  TDataRecords big;
  auto image = std::make_unique<TDataRec>();
  const QByteArray bytes(100, '\x7f');
  // The cast is needed because img was declared const above, while creating a value takes a
  // pointer to a non-const field.
  image->CreateValueIfNotExists(const_cast<TFieldProps*>(img))->SetBinary(bytes);
  big.Add(std::move(image));
  Json array = Json::array();
  ASSERT_EQ(big.ToJSON(array, false), "");
  const QString data = QString::fromStdString(array[0]["img"]["data"].get<std::string>());
  EXPECT_EQ(data.indexOf("\r\n"), 76);
  // 100 bytes make 34 groups of three, the last one padded, so 34 * 4 = 136 characters. One break
  // falls after character 76, and the remaining 60 need no other, which adds two characters.
  EXPECT_EQ(data.size(), 136 + 2);
  TDataRecords back;
  ASSERT_EQ(back.FromJSON(array), "");
  EXPECT_EQ(*back.Items[0]->GetValueBinary(img), bytes);
}

TEST_F(DataRecordsJson, DataSourceRowsAndFieldFilter) {
  const QString fiveRecords =
      QStringLiteral(R"([{"n":"1"},{"n":"2"},{"n":"3","extra":"e"},{"n":"4"},{"n":"5"}])");
  FakeSource source;
  // Rows count from 1 and both ends are included, so 2 to 3 keeps the second and third records.
  source.firstRow = 2;
  source.lastRow = 3;
  TDataRecords records;
  ASSERT_EQ(records.FromJSON(fiveRecords, {}, false, &source), "");
  ASSERT_EQ(records.Count(), 2);
  EXPECT_EQ(Value(*records.Items[0], "n"), QVariant("2"));
  EXPECT_EQ(Value(*records.Items[1], "n"), QVariant("3"));
  // A first row after the last row selects nothing and is not an error.
  source.firstRow = 4;
  ASSERT_EQ(records.FromJSON(fiveRecords, {}, false, &source), "");
  EXPECT_EQ(records.Count(), 0);

  // Only the source's own fields are kept, but every field met is reported.
  source.firstRow = source.lastRow = 0;
  // With both rows set to 0 there is no limit, so the five records come back.
  source.dataFields = {"N"};
  ASSERT_EQ(records.FromJSON(fiveRecords, {}, false, &source), "");
  EXPECT_EQ(records.Count(), 5);
  EXPECT_FALSE(records.Items[2]->IsValueExists(fields->GetFieldByTemplateVarName("extra")));
  // These are "n" and "extra": the second was reported although the filter kept its value out of
  // the record.
  EXPECT_EQ(source.loaded.size(), 2u);
  // While the source is collecting its fields the filter is off, so "extra" now reaches the
  // record.
  source.collecting = true;
  ASSERT_EQ(records.FromJSON(fiveRecords, {}, false, &source), "");
  EXPECT_EQ(Value(*records.Items[2], "extra"), QVariant("e"));
}

TEST_F(DataRecordsJson, DetailRecords) {
  TDataRecords records;
  // "recordDetails" met anywhere names the details array for the rest of the read.
  ASSERT_EQ(records.FromJSON(QString(R"([{"id":"1","box":{"recordDetails":[{"Lot":"7"},5]}},
      {"id":"2","recordDetails":[{"Lot":"8","recordDetails":[{"Sub":"s"}]}]}])")),
            "");
  const TDataRec& first = *records.Items[0];
  // The details array sits inside "box", yet its elements become details of the record itself. The
  // 5 also gives a detail record, one without values.
  ASSERT_EQ(first.RecordDetails.Count(), 2);
  EXPECT_EQ(Value(*first.RecordDetails.Items[0], "Lot"), QVariant("7"));
  EXPECT_EQ(first.RecordDetails.Items[1]->ValuesCount(), 0);  // a scalar element
  const TDataRec& second = *records.Items[1];
  ASSERT_EQ(second.RecordDetails.Count(), 1);
  const TDataRec& detail = *second.RecordDetails.Items[0];
  // Details may have details of their own, read by the same rule.
  ASSERT_EQ(detail.RecordDetails.Count(), 1);
  EXPECT_EQ(Value(*detail.RecordDetails.Items[0], "Sub"), QVariant("s"));

  // The import settings name the array (ASCII case ignored); other arrays stay values.
  FakeSource source;
  source.details.SetEnabled(true);
  source.details.SetGenerationMethod(dgmNestedRecords);
  // The blanks around the name are ignored, and "LINES" in the data matches it.
  source.details.SetDetailsArrayName(" Lines ");
  ASSERT_EQ(records.FromJSON(QString(R"([{"LINES":[{"q":"1"},{"q":"2"}],"recordDetails":["r"]}])"),
                             {}, false, &source),
            "");
  EXPECT_EQ(records.Items[0]->RecordDetails.Count(), 2);
  // Once the settings name another array, "recordDetails" is flattened like any other.
  EXPECT_EQ(Value(*records.Items[0], "recordDetails.1"), QVariant("r"));
  // With this method the array name has no effect, so "Lines" is flattened into values and no
  // details are made.
  source.details.SetGenerationMethod(dgmRows);
  ASSERT_EQ(records.FromJSON(QString(R"([{"Lines":[{"q":"1"}]}])"), {}, false, &source), "");
  EXPECT_EQ(records.Items[0]->RecordDetails.Count(), 0);
  EXPECT_EQ(Value(*records.Items[0], "Lines.1.q"), QVariant("1"));
}

TEST_F(DataRecordsJson, DeeplyNestedDetailsAreCutOffWithoutError) {
  std::string json;
  constexpr int kDepth = 20000;
  // Opens 20000 records, each inside the details array of the one before; the second loop closes
  // them again.
  for (int i = 0; i < kDepth; ++i) json += R"({"d":"x","recordDetails":[)";
  for (int i = 0; i < kDepth; ++i) json += "]}";
  TDataRecords records;
  ASSERT_EQ(records.FromJSON(QString::fromStdString("[" + json + "]")), "");
  int depth = 0;
  // Follows the first detail of each level with a loop, so the check itself needs no deep
  // recursion. The bounds prove a cut-off without fixing the level at which it happens.
  for (const TDataRec* r = records.Items[0].get(); r->RecordDetails.Count() > 0;
       r = r->RecordDetails.Items[0].get())
    ++depth;
  EXPECT_GE(depth, 8);
  EXPECT_LT(depth, kDepth);
}

TEST_F(DataRecordsJson, ProgressAndCancel) {
  std::vector<std::pair<int, bool>> calls;
  const auto progress = [&](int position, bool isMax) { calls.emplace_back(position, isMax); };
  QString json = "[";
  for (int i = 0; i < 25; ++i) json += QString(i ? "," : "") + R"({"n":"x"})";
  json += "]";
  TDataRecords records;
  ASSERT_EQ(records.FromJSON(json, progress), "");
  // The first call gives the maximum, which is the last index, 24, for 25 records. Then every
  // second position is reported, from 0 to 24.
  const std::vector<std::pair<int, bool>> expected = {
      {24, true},  {0, false},  {2, false},  {4, false},  {6, false},  {8, false},  {10, false},
      {12, false}, {14, false}, {16, false}, {18, false}, {20, false}, {22, false}, {24, false}};
  EXPECT_EQ(calls, expected);

  // The cancel request stays set until it is cleared. A read with true as third argument stops
  // with no records, and one with false ignores the request. It is cleared at the end so that it
  // cannot stop later reads.
  RequestProgressCancel();
  EXPECT_EQ(records.FromJSON(json, {}, true), kOperationCanceledByUser);
  EXPECT_EQ(records.Count(), 0);
  EXPECT_EQ(records.FromJSON(json, {}, false), "");
  ClearProgressCancel();
  EXPECT_EQ(records.Count(), 25);
}

// Everything the reading gave, field types included: each record's values in order, with
// their types and binary content, then its details.
QString Dump(const TDataRec& record) {
  // The variant's type name is part of the dump because the number 1 and the text "1" would
  // otherwise look the same.
  QStringList parts;
  for (const TFieldValue& value : record.FieldsValues)
    parts << (value.Field ? value.Field->TemplateVarName() : QStringLiteral("-")) + u':' +
                 QString::number(value.Field ? value.Field->FieldDataType() : -1) + u':' +
                 QString::fromLatin1(value.Value.typeName() ? value.Value.typeName() : "none") +
                 u'=' + VariantToText(value.Value) + u'/' +
                 QString::fromLatin1(value.Binary().toBase64());
  for (const auto& detail : record.RecordDetails.Items) parts << u'{' + Dump(*detail) + u'}';
  return parts.join(u',');
}

// Read element by element, a JSON array gives exactly what reading the parsed document gives:
// the records, their values and the types the fields take.
TEST_F(DataRecordsJson, AnArrayReadElementByElementReadsAsTheParsedDocument) {
  // Each text stresses another point, among them an empty array, mixed nesting, repeated keys with
  // differing types, numbers near the limits of 64 bits, binary content, nested details and blanks
  // between tokens.
  const char* const documents[] = {
      R"([])",
      R"([{"Item":"A1","Size":{"W":10,"H":"20"},"Tags":["x","y",[1,[2]]],"n":null}])",
      R"([{"a":"1","a":2,"b":{"c":1,"c":{"d":"x"}}},{"a":"text"},{}])",  // repeated keys
      R"([{"u":18446744073709551615,"i":-9223372036854775807,"f":1.5e300,"e":"\u00e9\ud83d\ude00"}])",
      R"([{"img":{"source":"base64","data":"QUJD"},"pic":{"sourceType":"x","source":"REVG"}}])",
      R"([{"id":"1","recordDetails":[{"Lot":"7","recordDetails":[{"Sub":"s"}]},3]},{"id":"2"}])",
      R"( [ {"n":"1"} , {"n":"2"} , {"n":"3"} , {"n":"4"} ] )",
  };
  FakeSource source;
  source.firstRow = 2;
  source.lastRow = 3;
  for (const char* document : documents) {
    // Each document is read once without a source and once with rows 2 to 3, so skipping rows must
    // agree in both readers too.
    for (FakeSource* link : {static_cast<FakeSource*>(nullptr), &source}) {
      // Field types set by one read stay in the catalogue and would influence the next, so each
      // reader starts with a new one. The fields pointer has to be fetched again because the old
      // catalogue is gone.
      objects.Free(fields);
      fields = &objects.Fields();
      TDataRecords parsed;
      ASSERT_EQ(parsed.FromJSON(Json::parse(document), {}, false, link), "") << document;
      QStringList expected;
      // Dumped before the catalogue is freed again, because Dump follows the Field pointers of the
      // values.
      for (const auto& record : parsed.Items) expected << Dump(*record);

      objects.Free(fields);
      fields = &objects.Fields();
      TDataRecords streamed;
      std::istringstream input(document);
      ASSERT_EQ(streamed.FromJSONArray(input, false, link), "") << document;
      QStringList read;
      for (const auto& record : streamed.Items) read << Dump(*record);
      EXPECT_EQ(read, expected) << document;
    }
  }

  // An element that is no object fails as in FromJSON; a text that holds no array reads nothing.
  TDataRecords records;
  std::istringstream mixed(R"([{"a":"1"},7])");
  EXPECT_THROW(records.FromJSONArray(mixed), EConvertError);
  std::istringstream object(R"({"data":[{"a":"1"}]})");
  // The stream reader takes a bare array and does not look inside an object for "data". The error
  // is returned here, whereas the element that is no object throws.
  EXPECT_FALSE(records.FromJSONArray(object).isEmpty());
  EXPECT_EQ(records.Count(), 0);
}

TEST_F(DataRecordsJson, WritingLeavesOutCountersAndEmptyValues) {
  TFieldProps* name = fields->GetOrAddField("Name", "", ptString, fptTemplateVar);
  TFieldProps* price = fields->GetOrAddField("Price", "", ptFloat, fptTemplateVar);
  TFieldProps* count = fields->GetOrAddField("Count", "", ptInteger, fptTemplateVar);
  TFieldProps* image = fields->GetOrAddField("Image", "", ptString, fptTemplateVar);
  TDataRecords records;
  // The list owns the record and Add returns a plain pointer to it, so it can be filled
  // afterwards.
  TDataRec* record = records.Add(std::make_unique<TDataRec>());
  record->SetValue(name, "Bolt");
  record->SetValue(price, 2.5);
  record->SetValue(count, 3);
  record->CreateValueIfNotExists(image)->SetBinary("PNG");
  record->SetValue(fields->LabelCounter, 4);
  record->SetValue(fields->AuxiliaryInteger, 1);         // no name
  record->CreateValueIfNotExists(fields->UserName);      // empty
  record->SetValue(fields->PrintJobs_DateTime, "2024");  // a date is text
  // Neither this mark nor the detail record added next shows up in the output.
  record->SelectedForPrint = true;
  record->RecordDetails.Add(std::make_unique<TDataRec>())->SetValue(name, "inner");

  EXPECT_EQ(Written(records), R"([{"Name":"Bolt","Price":2.5,"Count":3,)"
                              R"("Image":{"source":"base64","data":"UE5H"},)"
                              R"("PrintJobs_DateTime":"2024"}])");
  // With allFields set, counters are written as well.
  EXPECT_NE(Written(records, true).indexOf(R"("LabelCounter":4)"), -1);

  // If the target is no array, nothing is written and no error is reported.
  Json notArray = Json::object();
  EXPECT_EQ(records.ToJSON(notArray, false), "");
  EXPECT_TRUE(notArray.empty());
}

}  // namespace
}  // namespace kp
