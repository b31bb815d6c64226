#include "PrintDataTestSupport.h"

#include "foundation/Result.h"
#include "model/data/DataFieldHelpers.h"
#include "printdata/ImportData.h"
#include "printdata/ImportSettings.h"
#include "printdata/JSONPrintDataReader.h"
#include "printdata/XMLPrintDataReader.h"

#include <QElapsedTimer>

#include <algorithm>

namespace kp {
namespace {

class XmlJsonSourceTest : public PrintDataTest {
 protected:
  // Starts over: earlier sources and records are dropped before the new source is added, so do not
  // use a source or record reference from before the call. Fields are left alone, which lets a
  // test create typed fields first and read afterwards.
  TImportDataSource& XMLSource(const char* arrayName = "") {
    context.ImportSettings->Items.clear();
    context.PrintData->Clear();
    TImportDataSource& source = AddSource(kinds->edtXML);
    source.PrintDataArrayName = QString::fromLatin1(arrayName);
    return source;
  }
  // Replaces the source on each call, so it suits tests that need no setting beyond the array
  // name. Tests with row limits, listed fields or details take XMLSource and call the reader
  // themselves.
  QString ReadXML(const QString& text, const char* arrayName = "") {
    return ReadXMLText(*context.PrintData, &XMLSource(arrayName), text);
  }
  // Keeps the order of the source's own list, so a comparison checks the order in which fields
  // were met as well as their names.
  QString Loaded(const TImportDataSource& source) const {
    QStringList names;
    for (const TFieldProps* field : source.DataFieldsLoadedFromSource)
      names.append(field->TemplateVarName());
    return names.join(u',');
  }
};

TEST_F(XmlJsonSourceTest, RecordsOfTheArrayElementWithRepeatedAndNestedChildren) {
  // Lower case on purpose: the import test below finds the same element of this fixture as
  // "Items", so the name is matched without regard to case.
  TImportDataSource& source = XMLSource("items");
  ASSERT_EQ(ReadXMLFile(*context.PrintData, &source, Fixture("items.xml"), 65001), "");
  ASSERT_EQ(Count(), 2);
  EXPECT_EQ(Column(QStringLiteral("Name")), "Apple|Pear & Plum");
  EXPECT_EQ(Column(QStringLiteral("Price")), "2.5|3");
  // A name repeated among siblings is numbered; a single one is not.
  EXPECT_EQ(Column(QStringLiteral("Line.1")), "first|<none>");
  EXPECT_EQ(Column(QStringLiteral("Line.2")), "second|<none>");
  EXPECT_EQ(Column(QStringLiteral("Line")), "<none>|only");
  EXPECT_EQ(Column(QStringLiteral("Code")), "A-1|<none>");  // the "name" attribute names it
  // A child with children of its own gives no value itself; its name becomes a prefix, joined with
  // a dot.
  EXPECT_EQ(Column(QStringLiteral("Size.Width")), "10|<none>");
  EXPECT_EQ(Column(QStringLiteral("Size.Height")), "20|<none>");
  EXPECT_EQ(Field(QStringLiteral("Title")), nullptr);  // outside the array element
  // Fields come in the order of first appearance over all records. "Line" is last because the
  // unnumbered form first occurs in the second record.
  EXPECT_EQ(Loaded(source), "Name,Price,Line.1,Line.2,Code,Size.Width,Size.Height,Line");
}

TEST_F(XmlJsonSourceTest, ArrayElementRowLimitsAndErrors) {
  // The comment node between records 3 and 4 must not use up a row number: reading from row 4 has
  // to give "4|5".
  const QString five = QStringLiteral(
      "<data><Items><Item><N>1</N></Item><Item><N>2</N></Item><Item><N>3</N></Item>"
      "<!-- a comment is no record --><Item><N>4</N></Item><Item><N>5</N></Item></Items></data>");
  struct Case {
    const char* name;
    QString text;
    const char* arrayName;
    // Rows count from 1 and both ends are included; 0 sets no limit. With five records, 2 and 3
    // give "2|3", and 4 and 0 give "4|5".
    int firstRow, lastRow;
    const char* error;
    const char* column;  // of field N
  };
  const Case cases[] = {
      {"the root by default", QStringLiteral("<Items><Item><N>a</N></Item><x><N>b</N></x></Items>"),
       "", 0, 0, "", "a|b"},
      {"rows 2 to 3", five, "Items", 2, 3, "", "2|3"},
      {"from row 4", five, "items", 4, 0, "", "4|5"},
      {"last row before the first", five, "Items", 3, 2, "", ""},
      {"a name found nowhere", five, "Orders", 0, 0, "XML node \"Orders\" was not found.", ""},
      {"no root", QStringLiteral("<?xml version=\"1.0\"?>  "), "", 0, 0,
       "XML document has no root element.", ""},
      {"empty", QString(), "", 0, 0, "XML document has no root element.", ""},
      {"a leaf record holds nothing", QStringLiteral("<r><Item>text</Item></r>"), "", 0, 0, "",
       "<none>"},
  };
  for (const Case& c : cases) {
    // A fresh source for each case keeps row limits and records of the previous case out of this
    // one.
    TImportDataSource& source = XMLSource(c.arrayName);
    source.DataFirstRow = c.firstRow;
    source.DataLastRow = c.lastRow;
    EXPECT_EQ(ReadXMLText(*context.PrintData, &source, c.text), QString::fromUtf8(c.error))
        << c.name;
    EXPECT_EQ(Column(QStringLiteral("N")), QString::fromUtf8(c.column)) << c.name;
  }
  // Not well-formed: where it stopped, and the records are not read.
  const QString error = ReadXML(QStringLiteral("<data><Item><N>1</N></Item><Item></data>"));
  EXPECT_TRUE(error.startsWith(QLatin1String("XML error at line 1, column")))
      << error.toStdString();
  EXPECT_EQ(Count(), 0);
}

TEST_F(XmlJsonSourceTest, TheArrayElementIsSearchedDepthFirstDownToDepthTwenty) {
  // Wraps Items in the given number of n elements. With the root at depth 0, nested(20) puts Items
  // at depth 20, the last one searched, and nested(21) puts it one too deep.
  const auto nested = [](int depth) {
    QString text;
    for (int i = 0; i < depth; ++i) text += QStringLiteral("<n>");
    text += QStringLiteral("<Items><Item><N>found</N></Item></Items>");
    for (int i = 0; i < depth; ++i) text += QStringLiteral("</n>");
    return text;
  };
  ASSERT_EQ(ReadXML(nested(20), "Items"), "");
  EXPECT_EQ(Column(QStringLiteral("N")), "found");
  EXPECT_EQ(ReadXML(nested(21), "Items"), "XML node \"Items\" was not found.");
  // The first in document order wins, also when it lies deeper than a later one.
  ASSERT_EQ(ReadXML(QStringLiteral("<r><a><Items><i><N>deep</N></i></Items></a>"
                                   "<Items><i><N>shallow</N></i></Items></r>"),
                    "Items"),
            "");
  EXPECT_EQ(Column(QStringLiteral("N")), "deep");
}

TEST_F(XmlJsonSourceTest, DeepNestingIsCutAtTheRecordDepthWithoutExhaustingTheStack) {
  // Elements to depth 20 below the record give fields; deeper ones do not. 200,000 levels parse
  // and are freed without recursion.
  QString text = QStringLiteral("<r><rec>");
  QString name;
  // Builds e0 to e21 inside one another, each holding a v with its own number, and collects the
  // dotted path beside it. The value read back therefore tells which level it came from.
  for (int i = 0; i < 22; ++i) {
    text += QStringLiteral("<e%1><v>%1</v>").arg(i);
    name += (name.isEmpty() ? QString() : QStringLiteral(".")) + QStringLiteral("e%1").arg(i);
  }
  for (int i = 21; i >= 0; --i) text += QStringLiteral("</e%1>").arg(i);
  text += QStringLiteral("</rec></r>");
  ASSERT_EQ(ReadXML(text), "");
  const QStringList parts = name.split(u'.');
  // The first 20 parts are e0 to e19, so the v found there holds "19". One level further, the v in
  // e20 must not even have created a field.
  EXPECT_EQ(Column(parts.mid(0, 20).join(u'.') + QStringLiteral(".v")), "19");
  EXPECT_EQ(Field(parts.mid(0, 21).join(u'.') + QStringLiteral(".v")), nullptr);

  QString deep = QStringLiteral("<r>") + QStringLiteral("<d>").repeated(200000) +
                 QStringLiteral("x") + QStringLiteral("</d>").repeated(200000) +
                 QStringLiteral("</r>");
  EXPECT_EQ(ReadXML(deep), "");
  // The outermost d is the root's one child and so the one record, however much lies inside it.
  EXPECT_EQ(Count(), 1);
}

TEST_F(XmlJsonSourceTest, ValuesFollowTheSourcesFieldsAndTheFieldTypes) {
  // The fields exist before the read, so the reader must find them by name and convert to their
  // types instead of adding text fields.
  fields->GetOrAddField(QStringLiteral("Qty"), QString(), ptInteger, fptTemplateVar);
  fields->GetOrAddField(QStringLiteral("Weight"), QString(), ptFloat, fptTemplateVar);
  fields->GetOrAddField(QStringLiteral("Fragile"), QString(), ptBoolean, fptTemplateVar);
  const QString text = QStringLiteral(
      "<r><i><Qty>12abc</Qty><Weight>x</Weight><Fragile>true</Fragile><Name>A</Name></i></r>");
  ASSERT_EQ(ReadXML(text), "");
  // Valid until the next XMLSource call, which clears the records.
  const TDataRec& record = *context.PrintData->Items.at(0);
  // Conversion is lenient: "12abc" keeps its leading number 12, and "x" below becomes 0.0 instead
  // of an error or a missing value.
  EXPECT_EQ(record.GetValue(Field(QStringLiteral("Qty"))), QVariant(qint64(12)));
  EXPECT_EQ(record.GetValue(Field(QStringLiteral("Weight"))), QVariant(0.0));
  EXPECT_EQ(record.GetValue(Field(QStringLiteral("Fragile"))), QVariant(true));

  // A source that lists its data fields takes only those, but reports every field it met;
  // in fields-only mode it takes them all.
  TImportDataSource& listed = XMLSource();
  // Listed as "name" while the element is Name: listed fields are matched without regard to case
  // too.
  listed.DataFields.push_back(
      CreateDataFieldProps(QStringLiteral("name"), QString(), ptString, fptTemplateVar));
  // ReadXML would replace the source and lose the listed field, so the reader is called directly.
  ASSERT_EQ(ReadXMLText(*context.PrintData, &listed, text), "");
  EXPECT_EQ(Text(0, QStringLiteral("Name")), "A");
  EXPECT_EQ(Text(0, QStringLiteral("Qty")), "<none>");
  EXPECT_EQ(Loaded(listed), "Qty,Weight,Fragile,Name");
  listed.IsRetriveingDataFieldsFromSourceMode = true;
  // Clears the records but not the sources, because the same listed source is read again with its
  // mode changed.
  context.PrintData->Clear();
  ASSERT_EQ(ReadXMLText(*context.PrintData, &listed, text), "");
  EXPECT_EQ(Text(0, QStringLiteral("Qty")), "12");
}

TEST_F(XmlJsonSourceTest, NestedDetailRecordsUnderTheDetailsName) {
  TImportDataSource& source = XMLSource();
  TRecordDetailsSettings& details =
      context.ImportSettings->PrintDataSettings->RecordDetailsSettings;
  details.SetEnabled(true);
  details.SetGenerationMethod(dgmNestedRecords);
  // Blanks around the name and its case must not matter: this has to match the Lines element.
  details.SetDetailsArrayName(QStringLiteral(" lines "));
  // The second order holds its details in a group element whose name attribute is "Lines", so a
  // details array can be named by attribute as well as by tag. The orders have two and one detail
  // records.
  const QString text = QStringLiteral(
      "<orders><order><No>7</No><Lines><l><Sku>A</Sku></l><l><Sku>B</Sku></l></Lines></order>"
      "<order><No>8</No><group name=\"Lines\"><l><Sku>C</Sku></l></group></order></orders>");
  ASSERT_EQ(ReadXMLText(*context.PrintData, &source, text), "");
  ASSERT_EQ(Count(), 2);
  EXPECT_EQ(Column(QStringLiteral("No")), "7|8");
  const TRecordDetails& first = context.PrintData->Items[0]->RecordDetails;
  ASSERT_EQ(first.Count(), 2);
  EXPECT_EQ(Text(*first.Items[1], QStringLiteral("Sku")), "B");
  EXPECT_EQ(context.PrintData->Items[1]->RecordDetails.Count(), 1);
  EXPECT_EQ(Field(QStringLiteral("Lines.l.Sku")), nullptr);  // not read as fields too
}

TEST_F(XmlJsonSourceTest, LoftwarePrintJobs) {
  TImportDataSource& source = AddSource(kinds->edtLoftwareXML);
  ASSERT_EQ(ReadLoftwareXMLFile(*context.PrintData, &source, Fixture("loftware.xml"), 65001), "");
  ASSERT_EQ(Count(), 2);
  // The built-in fields are asked for their names, so the expectations hold whatever those names
  // are.
  const QString quantity = fields->PrintQuantity->TemplateVarName();
  const QString label = fields->label->TemplateVarName();
  const QString printer = fields->printer->TemplateVarName();
  EXPECT_EQ(Column(quantity), "1|3");  // empty or missing: one
  EXPECT_EQ(Column(label), "a.lbl|");
  EXPECT_EQ(Column(printer), "Shipping|");
  EXPECT_EQ(Column(QStringLiteral("Name")), "Apple|Pear");
  EXPECT_EQ(Column(QStringLiteral("Price")), "2.5|<none>");
  EXPECT_EQ(Field(QStringLiteral("Ignored")), nullptr);
  // The label's own settings come before its variables, in this fixed order.
  EXPECT_EQ(Loaded(source),
            QStringList({label, printer, quantity, QStringLiteral("Name"), QStringLiteral("Price")})
                .join(u','));

  struct Case {
    const char* text;
    const char* error;
    int count;
  };
  // The root's name is compared without regard to case, and a label without attributes or
  // variables still makes a record. Empty text gets the same root element error as a wrong root,
  // unlike in the plain XML reader.
  const Case cases[] = {
      {"<Labels><label/></Labels>", "", 1},
      {"<jobs><label/></jobs>", "Invalid Loftware XML: root element must be <labels>.", 0},
      {"", "Invalid Loftware XML: root element must be <labels>.", 0},
  };
  for (const Case& c : cases) {
    context.PrintData->Clear();
    EXPECT_EQ(ReadLoftwareXMLText(*context.PrintData, &source, QString::fromUtf8(c.text)),
              QString::fromUtf8(c.error))
        << c.text;
    EXPECT_EQ(Count(), c.count) << c.text;
  }
}

// A document type that declares entities, or a reference to one it cannot see, is refused
// before anything is expanded or fetched; a damaged file is named in its error.
TEST_F(XmlJsonSourceTest, HostileAndDamagedFilesGiveAnErrorQuickly) {
  struct Case {
    const char* file;
    bool loftware;
    const char* reason;
  };
  const Case cases[] = {
      {"billion_laughs.xml", true, "Documents that declare entities are not read."},
      {"external_entity.xml", false, "Documents that declare entities are not read."},
      {"damaged.xml", false, "Opening and ending tag mismatch."},
  };
  for (const Case& c : cases) {
    context.PrintData->Clear();
    const QString path = Fixture(c.file);
    // The time limit catches a reader that gives the right error only after expanding entities or
    // waiting for a fetch.
    QElapsedTimer timer;
    timer.start();
    // A null source is allowed: the file is then read without an array name or row limits.
    const QString error = c.loftware ? ReadLoftwareXMLFile(*context.PrintData, nullptr, path, 65001)
                                     : ReadXMLFile(*context.PrintData, nullptr, path, 65001);
    EXPECT_LT(timer.elapsed(), 1000) << c.file;
    EXPECT_TRUE(error.startsWith(QStringLiteral("Error reading file. ") + path + u':'))
        << error.toStdString();
    // Only the start and the end of the message are compared; what stands between the path and the
    // reason is left open.
    EXPECT_TRUE(error.endsWith(QLatin1String(c.reason))) << error.toStdString();
    EXPECT_EQ(Count(), 0) << c.file;
  }
  // An external document type is not loaded, and an entity it might declare is not read.
  const QString external = QStringLiteral(
      "<?xml version=\"1.0\" standalone=\"no\"?><!DOCTYPE r SYSTEM \"http://127.0.0.1:9/x.dtd\">"
      "<r><i><N>&outside;</N></i></r>");
  EXPECT_TRUE(ReadXML(external).endsWith(QLatin1String("The entity \"outside\" is not read.")));
  // Parameter entities are declarations too.
  const QString parameter = QStringLiteral(
      "<!DOCTYPE r [<!ENTITY % p SYSTEM \"file:///etc/passwd\"> %p;]><r><i><N>1</N></i></r>");
  EXPECT_TRUE(ReadXML(parameter).startsWith(QLatin1String("XML error at line 1")));
  // The predefined entities and character references are read.
  ASSERT_EQ(ReadXML(QStringLiteral("<r><i><N>&lt;&amp;&#x41;&#66;</N></i></r>")), "");
  EXPECT_EQ(Column(QStringLiteral("N")), "<&AB");
}

TEST_F(XmlJsonSourceTest, FilesAreDecodedByTheSourcesCodePage) {
  // The declaration names another encoding: the code page decides.
  const QByteArray latin1 =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><i><N>caf\xE9</N></i></r>";
  ASSERT_EQ(
      ReadXMLFile(*context.PrintData, nullptr, WriteFile(QStringLiteral("a.xml"), latin1), 1252),
      "");
  EXPECT_EQ(Column(QStringLiteral("N")), QStringLiteral("caf\u00E9"));
  context.PrintData->Clear();
  // Starts with the UTF-8 byte order mark, which must not reach the parser as text before the
  // root. C3 A9 is é in UTF-8.
  const QByteArray utf8 = "\xEF\xBB\xBF<r><i><N>caf\xC3\xA9</N></i></r>";
  ASSERT_EQ(
      ReadXMLFile(*context.PrintData, nullptr, WriteFile(QStringLiteral("b.xml"), utf8), 65001),
      "");
  EXPECT_EQ(Column(QStringLiteral("N")), QStringLiteral("caf\u00E9"));
  EXPECT_EQ(ReadXMLFile(*context.PrintData, nullptr, QStringLiteral(" /no/such.xml "), 65001),
            "Data file does not exist.");
  // A directory exists, so it passes the check for a missing file and has to fail at reading, with
  // the other message.
  EXPECT_TRUE(ReadLoftwareXMLFile(*context.PrintData, nullptr, dir.path(), 65001)
                  .startsWith(QLatin1String("Error reading file. ")));
}

TEST_F(XmlJsonSourceTest, InlineAndFileSourcesThroughTheImport) {
  // For an inline source the second argument is the document itself; for the file source below it
  // is a path.
  TImportDataSource& inlineJob = AddSource(
      kinds->edtLoftwareXML,
      QStringLiteral("<labels><label _QUANTITY=\"2\"><variable name=\"Name\">In</variable>"
                     "</label></labels>"));
  inlineJob.IsInline = true;
  TImportDataSource& file = AddSource(kinds->edtXML, Fixture("items.xml"));
  file.PrintDataArrayName = QStringLiteral("Items");
  // Both sources go into one record list in the order they were added, so the inline job's "In"
  // precedes the two records of the file.
  ASSERT_EQ(ImportData(context, 0, false), "");
  EXPECT_EQ(Column(QStringLiteral("Name")), "In|Apple|Pear & Plum");
  EXPECT_EQ(Column(fields->PrintQuantity->TemplateVarName()).section(u'|', 0, 0), "2");
  // The range counts rows within the file source, 1 to 2, although its records are the second and
  // third of the whole import.
  EXPECT_EQ(file.ImportedDataRange, QPoint(1, 2));
}

TEST_F(XmlJsonSourceTest, JSONRecordPathsAndNamedArrays) {
  // Wraps an object holding items in the given number of objects: nestedArray(1) is
  // {"k":{"items":[{"N":"deep"}]}}.
  const auto nestedArray = [](int depth) {
    QString text;
    for (int i = 0; i < depth; ++i) text += QStringLiteral("{\"k\":");
    text += QStringLiteral("{\"items\":[{\"N\":\"deep\"}]}");
    text += QString(depth, u'}');
    return text;
  };
  struct Case {
    const char* name;
    QString text;
    const char* arrayName;
    const char* error;
    // Empty stands for the print quantity field, whose name is known only at run time.
    const char* field;
    const char* column;
  };
  const QString quantity = fields->PrintQuantity->TemplateVarName();
  // Nested objects give dotted names and array values are numbered from 1, so tags.2 is "t2". A
  // named object must supply its records in data. A named array that is too deep ends with the
  // same error as a document in neither request form. Depths 19 and 25 lie on both sides of the
  // limit without fixing it exactly.
  const Case cases[] = {
      {"two records", QStringLiteral(R"([{"Name":"a","Price":1},{"Name":"b","Price":2}])"), "", "",
       "Name", "a|b"},
      {"nested object", QStringLiteral(R"([{"a":{"b":"x"}}])"), "", "", "a.b", "x"},
      {"array of texts", QStringLiteral(R"([{"tags":["t1","t2"]}])"), "", "", "tags.2", "t2"},
      {"quantity", QStringLiteral(R"([{"ProductLabelCount":4}])"), "", "", "", "4"},
      {"named array two levels down",
       QStringLiteral(R"({"w":{"v":{"items":[{"N":"x"},{"N":"y"}]}}})"), "items", "", "N", "x|y"},
      {"named object with data", QStringLiteral(R"({"w":{"items":{"data":[{"N":"d"}]}}})"), "items",
       "", "N", "d"},
      {"named object without data", QStringLiteral(R"({"w":{"items":{"other":1}}})"), "items",
       "data is missing", "N", ""},
      {"named array at depth 19", nestedArray(19), "items", "", "N", "deep"},
      {"named array deeper than 20", nestedArray(25), "items", "printData object is missing.", "N",
       ""},
      {"request", QStringLiteral(R"({"printData":{"source":"ready","data":[{"N":"r"}]}})"), "", "",
       "N", "r"},
      {"request of the first version",
       QStringLiteral(R"({"dataSource":{"sourceType":"readyData","readyData":[{"N":"v1"}]}})"), "",
       "", "N", "v1"},
      {"neither form", QStringLiteral(R"({"label":"a.ktpl"})"), "", "printData object is missing.",
       "N", ""},
      {"no JSON", QStringLiteral("<xml/>"), "", "Error parsing JSON", "N", ""},
  };
  for (const Case& c : cases) {
    context.ImportSettings->Items.clear();
    context.PrintData->Clear();
    TImportDataSource& source = AddSource(kinds->edtJSON);
    source.PrintDataArrayName = QString::fromLatin1(c.arrayName);
    EXPECT_EQ(ReadPrintDataFromJSONText(*context.PrintData, &source, c.text, false),
              QString::fromUtf8(c.error))
        << c.name;
    const QString field = *c.field ? QString::fromLatin1(c.field) : quantity;
    EXPECT_EQ(Column(field), QString::fromUtf8(c.column)) << c.name;
  }
}

}  // namespace
}  // namespace kp
