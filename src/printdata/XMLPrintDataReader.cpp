#include "printdata/XMLPrintDataReader.h"

#include "foundation/ByteOrderMark.h"
#include "foundation/CodePages.h"
#include "foundation/Conversions.h"
#include "foundation/Exceptions.h"
#include "foundation/LangConst.h"
#include "foundation/Result.h"
#include "foundation/UserInteraction.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/DataRec.h"
#include "model/data/DataRecords.h"
#include "model/data/RecordDetailsSettings.h"
#include "printdata/ImportDataSource.h"
#include "printdata/ImportSettings.h"

#include <QFile>
#include <QHash>
#include <QXmlStreamReader>

#include <vector>

namespace kp {

namespace {

constexpr int kMaxArraySearchDepth = 20;
constexpr int kMaxRecordDepth = 20;
constexpr int kMaxDetailRecordDepth = 7;
// Detail records inside detail records: each level starts its depth anew, so crafted input
// could nest them until the stack ends.
constexpr int kMaxDetailNesting = 32;

// An element or a text of a parsed document. The nodes are kept in document order, each
// knowing where its subtree ends, so that a document nested however deep is held, walked and
// freed without recursion.
struct TXMLNode {
  bool IsElement() const { return !tag.isEmpty(); }

  QString tag;  // the qualified name; empty for a text
  QXmlStreamAttributes attributes;
  QString text;   // the characters of a text
  int depth = 0;  // the root element is at 0
  int end = 0;    // one past the last node of the subtree
};

struct TXMLDocument {
  // The element children of the node at index, in order.
  template <typename TVisit>
  void ForEachChildElement(int index, TVisit visit) const {
    const int end = nodes[static_cast<size_t>(index)].end;
    for (int child = index + 1; child < end; child = nodes[static_cast<size_t>(child)].end)
      if (nodes[static_cast<size_t>(child)].IsElement()) visit(child);
  }
  bool HasChildElements(int index) const {
    bool found = false;
    ForEachChildElement(index, [&found](int) { found = true; });
    return found;
  }
  // The characters of the subtree, trimmed: blanks that only lay out the document are not
  // part of a value.
  QString TextOf(int index) const {
    QString text;
    const int end = nodes[static_cast<size_t>(index)].end;
    for (int i = index + 1; i < end; ++i) text += nodes[static_cast<size_t>(i)].text;
    return text.trimmed();
  }
  const TXMLNode& operator[](int index) const { return nodes[static_cast<size_t>(index)]; }
  bool HasRoot() const { return !nodes.empty(); }

  std::vector<TXMLNode> nodes;  // the root element first, when there is one
};

enum TParseResult { prParsed, prNoRoot, prUnparsed };

// Parses without reading a DTD or expanding an entity: a document type that declares
// entities, or a reference to an entity other than the predefined ones, is refused, so that
// neither a file outside nor an expansion without end can be reached through the text.
TParseResult ParseXML(const QString& text, TXMLDocument& document, QString& error) {
  QXmlStreamReader reader(WithoutByteOrderMark(text));
  std::vector<int> open;
  while (!reader.atEnd() && !reader.hasError()) {
    switch (reader.readNext()) {
      case QXmlStreamReader::DTD:
        if (!reader.entityDeclarations().isEmpty() ||
            reader.text().contains(QLatin1String("<!ENTITY")))
          reader.raiseError(QStringLiteral("Documents that declare entities are not read."));
        break;
      case QXmlStreamReader::EntityReference:
        reader.raiseError(QStringLiteral("The entity \"%1\" is not read.").arg(reader.name()));
        break;
      case QXmlStreamReader::StartElement: {
        TXMLNode& node = document.nodes.emplace_back();
        node.tag = reader.qualifiedName().toString();
        node.attributes = reader.attributes();
        node.depth = static_cast<int>(open.size());
        open.push_back(static_cast<int>(document.nodes.size()) - 1);
        break;
      }
      case QXmlStreamReader::EndElement:
        document.nodes[static_cast<size_t>(open.back())].end =
            static_cast<int>(document.nodes.size());
        open.pop_back();
        break;
      case QXmlStreamReader::Characters:
        if (open.empty() || (reader.isWhitespace() && !reader.isCDATA())) break;
        {
          TXMLNode& node = document.nodes.emplace_back();
          node.text = reader.text().toString();
          node.depth = static_cast<int>(open.size());
          node.end = static_cast<int>(document.nodes.size());
        }
        break;
      default:
        break;
    }
  }
  if (!reader.hasError()) return prParsed;
  if (!document.HasRoot() && reader.error() == QXmlStreamReader::PrematureEndOfDocumentError)
    return prNoRoot;
  error = QStringLiteral("XML error at line %1, column %2: %3")
              .arg(reader.lineNumber())
              .arg(reader.columnNumber())
              .arg(reader.errorString());
  return prUnparsed;
}

// Values by the field rules every XML kind shares: the catalogue's field of the name (added as
// a text field when new), recorded as loaded from the source, dropped when the source lists
// its data fields without it, and converted by the field's type.
class TValueStore {
 public:
  explicit TValueStore(TImportDataSource* source)
      : source_(source ? &source->RecordsSource() : nullptr), catalogue_(AllFieldsMain()) {}

  void Store(TDataRec& record, const QString& name, const QString& text) {
    TFieldProps* field = FieldFor(name);
    if (!field) return;
    QVariant value;
    switch (field->FieldDataType()) {
      case ptString:
      case ptDate:
        value = text;
        break;
      case ptFloat:
        value = StrToFloatLenient(text);
        break;
      case ptInteger:
        value = StrToInt64Lenient(text);
        break;
      case ptBoolean:
        value = StrToBoolLenient(text);
        break;
      default:
        return;
    }
    record.SetValue(field, value);
  }

  // A built-in field's text as it stands.
  void StoreText(TDataRec& record, TFieldProps* field, const QString& text) {
    if (!field) return;
    if (source_) source_->AddDataFieldLoadedFromSource(field);
    record.SetValue(field, text);
  }

  TAllFieldsMain* Catalogue() const { return catalogue_; }

 private:
  // Looked up once per name and read: records repeat the same names.
  TFieldProps* FieldFor(const QString& name) {
    if (name.isEmpty() || !catalogue_) return nullptr;
    if (const auto known = fields_.constFind(name); known != fields_.cend()) return known.value();
    TFieldProps* field = catalogue_->GetOrAddField(name, QString(), ptString, fptTemplateVar);
    if (source_ && field) {
      source_->AddDataFieldLoadedFromSource(field);
      if (!source_->IsRetriveingDataFieldsFromSourceMode() && source_->HasDataFields() &&
          !source_->GetDataFieldByTemplateVarName(name, true))
        field = nullptr;
    }
    fields_.insert(name, field);
    return field;
  }

  IImportDataSource* const source_;
  TAllFieldsMain* const catalogue_;
  QHash<QString, TFieldProps*> fields_;  // none: the source does not take the name
};

// A load starts from no fields met.
void StartLoad(TImportDataSource* source) {
  if (source) source->DataFieldsLoadedFromSource.clear();
}

QString DetailsNameOf(const TImportDataSource* source) {
  if (!source || !source->Owner) return {};
  const TRecordDetailsSettings& details = source->Owner->PrintDataSettings->RecordDetailsSettings;
  if (!details.Enabled() || details.GenerationMethod() != dgmNestedRecords) return {};
  return details.DetailsArrayName().trimmed();
}

// One read of generic XML records from a parsed document.
class TXMLRecordsReader {
 public:
  TXMLRecordsReader(const TXMLDocument& document, TImportDataSource* source)
      : document_(document), source_(source), values_(source), details_(DetailsNameOf(source)) {}

  QString ReadRecords(int arrayIndex, TDataRecords& records) {
    const int firstRow = source_ ? source_->DataFirstRow : 0;
    const int lastRow = source_ ? source_->DataLastRow : 0;
    if (firstRow > 0 && lastRow > 0 && lastRow < firstRow) return {};
    int number = 0;
    std::vector<int> elements;
    document_.ForEachChildElement(arrayIndex,
                                  [&elements](int child) { elements.push_back(child); });
    for (int element : elements) {
      if (ProgressCancelRequested()) return kOperationCanceledByUser;
      ++number;
      if (lastRow > 0 && number > lastRow) break;
      if (firstRow > 0 && number < firstRow) continue;
      auto record = std::make_unique<TDataRec>();
      Fill(element, QString(), 0, kMaxRecordDepth, *record);
      records.Add(std::move(record));
    }
    return {};
  }

 private:
  QString NameOf(int index) const {
    const TXMLNode& node = document_[index];
    const QString name = node.attributes.value(QLatin1String("name")).toString();
    return name.isEmpty() ? node.tag : name;
  }

  // Reads the element's children as detail records of the record when it is the details
  // element; whether it is.
  bool ReadDetailsIfNamed(int index, TDataRec& record) {
    if (details_.isEmpty() || NameOf(index).compare(details_, Qt::CaseInsensitive) != 0)
      return false;
    if (detailNesting_ >= kMaxDetailNesting) return true;
    ++detailNesting_;
    document_.ForEachChildElement(index, [this, &record](int child) {
      auto detail = std::make_unique<TDataRec>();
      Fill(child, QString(), 0, kMaxDetailRecordDepth, *detail);
      record.RecordDetails.Add(std::move(detail));
    });
    --detailNesting_;
    return true;
  }

  // A child whose name repeats among its siblings is numbered among them: Line.1, Line.2.
  void Fill(int index, const QString& prefix, int depth, int maxDepth, TDataRec& record) {
    if (depth > maxDepth) return;
    ReadDetailsIfNamed(index, record);
    if (!document_.HasChildElements(index)) {
      if (!prefix.isEmpty()) values_.Store(record, prefix, document_.TextOf(index));
      return;
    }
    QHash<QString, int> counts;
    document_.ForEachChildElement(index, [this, &counts](int child) { ++counts[NameOf(child)]; });
    QHash<QString, int> running;
    document_.ForEachChildElement(index, [&](int child) {
      QString name = NameOf(child);
      if (counts.value(name) > 1) name += u'.' + QString::number(++running[name]);
      const QString field = prefix.isEmpty() ? name : prefix + u'.' + name;
      const bool isDetails = ReadDetailsIfNamed(child, record);
      if (!document_.HasChildElements(child))
        values_.Store(record, field, document_.TextOf(child));
      else if (!isDetails)
        Fill(child, field, depth + 1, maxDepth, record);
    });
  }

  const TXMLDocument& document_;
  TImportDataSource* const source_;
  TValueStore values_;
  const QString details_;
  int detailNesting_ = 0;
};

// The first element in document order down to the depth whose tag is the name, letter case
// ignored; -1 when none.
int FindArrayElement(const TXMLDocument& document, const QString& name) {
  for (int i = 0; i < static_cast<int>(document.nodes.size()); ++i) {
    const TXMLNode& node = document[i];
    if (node.IsElement() && node.depth <= kMaxArraySearchDepth &&
        node.tag.compare(name, Qt::CaseInsensitive) == 0)
      return i;
  }
  return -1;
}

// The text readers, with whether the document could not be parsed.
QString ReadXML(TDataRecords& records, TImportDataSource* source, const QString& text,
                bool& unparsed) {
  StartLoad(source);
  TXMLDocument document;
  QString error;
  const TParseResult parsed = ParseXML(text, document, error);
  unparsed = parsed == prUnparsed;
  if (parsed == prUnparsed) return error;
  if (parsed == prNoRoot || !document.HasRoot())
    return QStringLiteral("XML document has no root element.");
  const QString arrayName = source ? source->PrintDataArrayName.trimmed() : QString();
  const int array = arrayName.isEmpty() ? 0 : FindArrayElement(document, arrayName);
  if (array < 0) return QStringLiteral("XML node \"%1\" was not found.").arg(arrayName);
  return TXMLRecordsReader(document, source).ReadRecords(array, records);
}

QString ReadLoftwareXML(TDataRecords& records, TImportDataSource* source, const QString& text,
                        bool& unparsed) {
  StartLoad(source);
  TXMLDocument document;
  QString error;
  const TParseResult parsed = ParseXML(text, document, error);
  unparsed = parsed == prUnparsed;
  if (parsed == prUnparsed) return error;
  if (!document.HasRoot() ||
      document[0].tag.compare(QLatin1String("labels"), Qt::CaseInsensitive) != 0)
    return QStringLiteral("Invalid Loftware XML: root element must be <labels>.");
  TValueStore values(source);
  TAllFieldsMain* catalogue = values.Catalogue();
  document.ForEachChildElement(0, [&](int labelIndex) {
    const TXMLNode& label = document[labelIndex];
    if (label.tag.compare(QLatin1String("label"), Qt::CaseInsensitive) != 0) return;
    auto record = std::make_unique<TDataRec>();
    const auto attribute = [&label](const char* name) {
      return label.attributes.value(QLatin1String(name)).toString();
    };
    QString quantity = attribute("_QUANTITY");
    if (quantity.isEmpty()) quantity = QStringLiteral("1");
    if (catalogue) {
      values.StoreText(*record, catalogue->label, attribute("_FORMAT"));
      values.StoreText(*record, catalogue->printer, attribute("_PRINTERNAME"));
      values.StoreText(*record, catalogue->PrintQuantity, quantity);
    }
    document.ForEachChildElement(labelIndex, [&](int variableIndex) {
      const TXMLNode& variable = document[variableIndex];
      if (variable.tag.compare(QLatin1String("variable"), Qt::CaseInsensitive) != 0) return;
      const QString name = variable.attributes.value(QLatin1String("name")).toString();
      if (!name.isEmpty()) values.Store(*record, name, document.TextOf(variableIndex));
    });
    records.Add(std::move(record));
  });
  return {};
}

using TTextReader = QString (*)(TDataRecords&, TImportDataSource*, const QString&, bool&);

QString ReadText(TTextReader reader, TDataRecords& records, TImportDataSource* source,
                 const QString& text) {
  try {
    bool unparsed = false;
    return reader(records, source, text, unparsed);
  } catch (...) {
    return CurrentExceptionMessage();
  }
}

QString ReadFile(TTextReader reader, TDataRecords& records, TImportDataSource* source,
                 const QString& path, int codePage) {
  const QString name = path.trimmed();
  if (!QFile::exists(name)) return GetLangConst(QStringLiteral("cMsg255"));
  const QString failed = GetLangConst(QStringLiteral("cMsg253")) + u' ';
  try {
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
      return failed + name + QStringLiteral(": ") + file.errorString();
    QByteArray bytes = file.readAll();
    file.close();
    if (codePage == 65001) StripUtf8ByteOrderMark(bytes);
    const QString text = CodePageToUnicode(bytes, codePage);
    bytes = QByteArray();
    bool unparsed = false;
    const QString error = reader(records, source, text, unparsed);
    return unparsed ? failed + name + QStringLiteral(": ") + error : error;
  } catch (...) {
    return failed + CurrentExceptionMessage();
  }
}

}  // namespace

QString ReadXMLText(TDataRecords& records, TImportDataSource* source, const QString& text) {
  return ReadText(ReadXML, records, source, text);
}

QString ReadLoftwareXMLText(TDataRecords& records, TImportDataSource* source, const QString& text) {
  return ReadText(ReadLoftwareXML, records, source, text);
}

QString ReadXMLFile(TDataRecords& records, TImportDataSource* source, const QString& path,
                    int codePage) {
  return ReadFile(ReadXML, records, source, path, codePage);
}

QString ReadLoftwareXMLFile(TDataRecords& records, TImportDataSource* source, const QString& path,
                            int codePage) {
  return ReadFile(ReadLoftwareXML, records, source, path, codePage);
}

}  // namespace kp
