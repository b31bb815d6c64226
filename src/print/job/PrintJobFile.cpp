#include "print/job/PrintJobFile.h"

#include "foundation/ByteOrderMark.h"
#include "foundation/Exceptions.h"
#include "foundation/Images.h"
#include "foundation/LogSaver.h"
#include "foundation/SafeFile.h"
#include "model/settings/AppSettings.h"
#include "model/settings/FolderMacros.h"
#include "model/settings/JsonFile.h"
#include "print/job/PageRanges.h"
#include "print/job/PrintObject.h"
#include "print/job/TemplateCache.h"
#include "print/outputs/PrintOutputSupport.h"
#include "print/settings/PrintSettings.h"
#include "render/VisualLabel.h"
#include "render/VisualLabelElement.h"
#include "render/VisualLabelElements.h"
#include "template/LabelElement.h"
#include "template/LabelFileReader.h"

#include <QBuffer>
#include <QImageWriter>

#include <algorithm>

namespace kp {

namespace {

const QString kReadingError = QStringLiteral("Error reading print object: ");
constexpr int kBase64LineLength = 76;
// The least pages whose text a thread of its own makes.
constexpr std::size_t kPagesPerTextRange = 64;

// The print settings of a label as the print layer keeps them; none for a label made before
// the layer registered its settings.
const TPrintSettings* PrintSettingsOf(const TVisualLabel* label) {
  return label ? dynamic_cast<const TPrintSettings*>(&label->PrintSettingsForPrint()) : nullptr;
}

// The resolution the job's rectangles are written at for that template's settings: the
// printer's, or, before the job has met a printer, the one the job was read at (scale 1), so
// that a read job saved again keeps its rectangles.
struct TFileResolution {
  int dpiX = 0;
  int dpiY = 0;
  double scaleX = 1;
  double scaleY = 1;
};

TFileResolution FileResolution(const TPrintTargetSettings& settings) {
  const TDrawParams& p = settings.DrawParams;
  const auto* own = dynamic_cast<const TPrintSettings*>(&settings);
  const TPoint jobDpi = own ? own->PrintJobDpi : TPoint{};
  TFileResolution r{p.DpiX, p.DpiY};
  if (r.dpiX <= 0 && jobDpi.X > 0) r.dpiX = jobDpi.X;
  if (r.dpiY <= 0 && jobDpi.Y > 0) r.dpiY = jobDpi.Y;
  if (jobDpi.X > 0) r.scaleX = double(r.dpiX) / jobDpi.X;
  if (jobDpi.Y > 0) r.scaleY = double(r.dpiY) / jobDpi.Y;
  return r;
}

// The picture in PNG, Base64 with CR LF after every 76 characters. A picture that cannot be
// written gives the Base64 of what was written.
QString PictureToBase64(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  writer.write(image);
  const QByteArray base64 = bytes.toBase64();
  QByteArray text;
  text.reserve(base64.size() + base64.size() / kBase64LineLength * 2);
  for (qsizetype i = 0; i < base64.size(); i += kBase64LineLength) {
    if (i > 0) text += "\r\n";
    text += base64.mid(i, kBase64LineLength);
  }
  return QString::fromLatin1(text);
}

// The picture of Base64 text whose line breaks are ignored; a null image for text that is no
// Base64 or data that is no picture.
QImage PictureFromBase64(const QString& text) {
  QByteArray base64 = text.toLatin1();
  base64.replace("\r", "").replace("\n", "");
  const auto decoded =
      QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || decoded.decoded.isEmpty()) return {};
  try {
    return LoadGPImageFromStream(decoded.decoded);
  } catch (...) {
    AddToLog(
        QStringLiteral("A picture of the print job cannot be read: ") + CurrentExceptionMessage(),
        lmtError);
    return {};
  }
}

Json ElementToJSON(const TShownElement& element) {
  Json obj = Json::object();
  obj["visible"] = element.Visible;
  if (!element.Visible) return obj;
  if (!element.IsImage) {
    obj["dataType"] = "text";
    obj["data"] = element.Text.toStdString();
  } else if (!element.Text.isEmpty()) {
    obj["dataType"] = "svgImage";
    obj["data"] = element.Text.toStdString();
  } else if (!element.Image.isNull()) {
    obj["dataType"] = "binImage";
    obj["data"] = PictureToBase64(element.Image).toStdString();
  }
  return obj;
}

}  // namespace

std::vector<TShownElement> TPrintJobFile::ShownElements(const TVisualLabel& label) {
  std::vector<TShownElement> shown;
  const TVisualDesign* design = const_cast<TVisualLabel&>(label).GetDesign();
  if (!design) return shown;
  shown.reserve(static_cast<std::size_t>(design->VisualElements->Count()));
  for (const TVisualLabelElement* element : *design->VisualElements) {
    TShownElement& entry = shown.emplace_back();
    entry.Visible = element->Visible;
    if (!entry.Visible) continue;
    entry.IsImage = element->Source()->BackgroundImage_LoadDynamicImage();
    if (!entry.IsImage)
      entry.Text = element->OutputText;
    else if (!element->DynamicLoadingImageAsText.isEmpty())
      entry.Text = element->DynamicLoadingImageAsText;
    else
      entry.Image = element->DynamicLoadingImage;
  }
  return shown;
}

Json TPrintJobFile::ShownElementsToJSON(const std::vector<TShownElement>& shown) {
  Json elements = Json::array();
  for (const TShownElement& element : shown) elements.push_back(ElementToJSON(element));
  return elements;
}

Json TPrintJobFile::ShownElementsToJSON(const TVisualLabel& label) {
  return ShownElementsToJSON(ShownElements(label));
}

namespace {

void ElementFromJSON(const Json& obj, TVisualLabelElement& element) {
  element.Visible = GetJSONBool(obj, QStringLiteral("visible"), element.Visible, true);
  if (!element.Visible) return;
  const QString dataType = GetJSONStr(obj, QStringLiteral("dataType"), QString(), true);
  const QString data = GetJSONStr(obj, QStringLiteral("data"), QString(), true);
  if (dataType == QLatin1String("text")) {
    element.OutputText = data;
  } else if (dataType == QLatin1String("svgImage")) {
    if (!data.isEmpty()) element.DynamicLoadingImageAsText = data;
  } else if (dataType == QLatin1String("binImage")) {
    if (!data.isEmpty()) element.DynamicLoadingImage = PictureFromBase64(data);
  }
}

// The array under the key; none when the key is missing or null. Any other kind of value
// raises, as the reader expects an array there.
const Json* ArrayMember(const Json& obj, const char* key) {
  const Json* member = JSONMember(obj, key);
  if (member == nullptr || member->is_null()) return nullptr;
  if (!member->is_array())
    throw TException(
        QStringLiteral("The value of \"%1\" is not an array.").arg(QString::fromLatin1(key)));
  return member;
}

}  // namespace

namespace {

// A template's entry of "templates" without its label, which the caller puts under "template".
Json TemplateEntryRest(const TVisualLabel& t) {
  Json entry = Json::object();
  Json printSettings = Json::object();
  if (const TPrintSettings* ps = PrintSettingsOf(&t)) ps->ToJSON(printSettings);
  entry["printSettings"] = std::move(printSettings);
  const TFileResolution resolution = FileResolution(t.PrintSettingsForPrint());
  entry["dpiX"] = resolution.dpiX;
  entry["dpiY"] = resolution.dpiY;
  return entry;
}

// The keys before the pages: the mark, the version and the templates.
void AddHeadToJSON(const TPrintObject& job, Json& json) {
  json["Kestrelpad"] = "PrintJob";
  json["version"] = CurrentProgramVersion();

  Json templates = Json::array();
  for (const auto& t : job.PrintTemplates) {
    Json entry = Json::object();
    Json label = Json::object();
    t->ToJSON(label);
    entry["template"] = std::move(label);
    entry.update(TemplateEntryRest(*t));
    templates.push_back(std::move(entry));
  }
  json["templates"] = std::move(templates);
}

// The keys after the pages: the range and the copies.
void AddTailToJSON(const TPrintObject& job, Json& json) {
  json["firstPage"] = job.FirstPage;
  json["lastPage"] = job.LastPage;
  json["copies"] = job.Copies;
  json["collate"] = job.Collate;
  json["applyCopiesPerLabel"] = job.ApplyCopiesPerLabel;
}

// The pages up to the first one without labels, which ends the job's pages.
std::size_t PagesWritten(const TPrintObject& job) {
  std::size_t count = 0;
  while (count < job.PrintPages.size() && !job.PrintPages[count]->Labels.empty()) ++count;
  return count;
}

// The index of the label's template in the job's templates; -1 for none of them.
int TemplateIndexOf(const TPrintObject& job, const TPlacedLabel& label) {
  const auto source = std::find_if(job.PrintTemplates.begin(), job.PrintTemplates.end(),
                                   [&](const auto& t) { return t.get() == label.Source(); });
  return source == job.PrintTemplates.end() ? -1 : int(source - job.PrintTemplates.begin());
}

// How a page's rectangles are written: measured from the sheet corner, in pixels of the
// template's "dpiX" and "dpiY".
struct TPageScale {
  TFileResolution resolution;
  double offsetX = 0;
  double offsetY = 0;
};

TPageScale PageScaleOf(const TPrintObject& job, const TPrintPage& page) {
  const TPlacedLabel& first = page.Labels.front();
  const TVisualLabel* owner = first.Source() ? first.Source() : first.get();
  const TPrintTargetSettings& settings = owner->PrintSettingsForPrint();
  TPageScale scale;
  scale.resolution = FileResolution(settings);
  scale.offsetX = job.IsPrintJob ? 0 : settings.DrawParams.PhysicalOffsetX;
  scale.offsetY = job.IsPrintJob ? 0 : settings.DrawParams.PhysicalOffsetY;
  return scale;
}

Json PageToJSON(const TPrintObject& job, const TPrintPage& page) {
  Json entry = Json::object();
  entry["groupingFieldValue"] = page.GroupingFieldValue.trimmed().toStdString();
  entry["printToFilePath"] = page.PrintToFilePath.trimmed().toStdString();
  Json labels = Json::array();
  for (const auto& label : page.Labels) {
    Json labelEntry = Json::object();
    labelEntry["templateIndex"] = TemplateIndexOf(job, label);
    labelEntry["designIndex"] = label.DesignIndex();
    labelEntry["elements"] = label.ShownElements()
                                 ? TPrintJobFile::ShownElementsToJSON(*label.ShownElements())
                                 : TPrintJobFile::ShownElementsToJSON(*label);
    labels.push_back(std::move(labelEntry));
  }
  entry["labels"] = std::move(labels);

  const TPageScale scale = PageScaleOf(job, page);
  const double sx = scale.resolution.scaleX, sy = scale.resolution.scaleY;
  Json coordinates = Json::array();
  for (int i = 0; i < page.CoordinateCount(); ++i) {
    const QRectF r = page.StoredCoordinate(i);
    coordinates.push_back({{"left", JSONNumberOfDouble((r.left() + scale.offsetX) * sx)},
                           {"right", JSONNumberOfDouble((r.right() + scale.offsetX) * sx)},
                           {"top", JSONNumberOfDouble((r.top() + scale.offsetY) * sy)},
                           {"bottom", JSONNumberOfDouble((r.bottom() + scale.offsetY) * sy)}});
  }
  entry["coordinates"] = std::move(coordinates);
  return entry;
}

// Compact JSON text, as the file writer makes it.
std::string CompactText(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The text as CompactText writes it; a plain ASCII text, with nothing to escape, as it is.
void AppendText(std::string& out, const QString& text) {
  const std::string utf8 = text.toStdString();
  const bool plain = std::all_of(utf8.begin(), utf8.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\';
  });
  if (!plain) {
    out += CompactText(Json(utf8));
    return;
  }
  out += '"';
  out += utf8;
  out += '"';
}

// An element's entry as ElementToJSON gives it, written as CompactText writes it.
void AppendElement(std::string& out, const TShownElement& element) {
  out += element.Visible ? R"({"visible":true)" : R"({"visible":false)";
  if (element.Visible) {
    if (!element.IsImage) {
      out += R"(,"dataType":"text","data":)";
      AppendText(out, element.Text);
    } else if (!element.Text.isEmpty()) {
      out += R"(,"dataType":"svgImage","data":)";
      AppendText(out, element.Text);
    } else if (!element.Image.isNull()) {
      out += R"(,"dataType":"binImage","data":)";
      AppendText(out, PictureToBase64(element.Image));
    }
  }
  out += '}';
}

std::string LabelText(const TVisualLabel& label) {
  Json json = Json::object();
  label.ToJSON(json);
  return CompactText(json);
}

// The master's text for a template copied from it, when that is the template's own text; none
// otherwise. Every change of a label's content but for the fields that the model writes without a
// report sets its Modified flag, which the copy starts without: an unmodified copy of a master
// that is unmodified and still the cache's shows what the master's text holds once those fields
// are equal too.
const std::string* MasterTextOf(const TPrintObject& job, const TVisualLabel& t) {
  if (t.Modified()) return nullptr;
  const auto link = std::find_if(job.CopiedFromMasters.begin(), job.CopiedFromMasters.end(),
                                 [&](const auto& copied) { return copied.first == &t; });
  if (link == job.CopiedFromMasters.end()) return nullptr;
  TMasterLabelText& master = *link->second;
  if (master.Master == nullptr || master.Master->Modified()) return nullptr;
  if (master.Text.empty()) {
    master.Text = LabelText(*master.Master);
    master.Guid = master.Master->Guid();
    master.Location = master.Master->Location();
    master.CreateDate = master.Master->CreateDate();
    master.ModifiedDate = master.Master->ModifiedDate();
  }
  if (t.Guid() != master.Guid || t.Location() != master.Location ||
      t.CreateDate() != master.CreateDate || t.ModifiedDate() != master.ModifiedDate)
    return nullptr;
  return &master.Text;
}

// The "templates" array's text, as the head's JSON writes it.
std::string TemplatesText(const TPrintObject& job, bool reuseMasterTexts) {
  std::string text = "[";
  for (const auto& t : job.PrintTemplates) {
    if (text.size() > 1) text += ',';
    text += "{\"template\":";
    const std::string* master = reuseMasterTexts ? MasterTextOf(job, *t) : nullptr;
    text += master ? *master : LabelText(*t);
    text += ',';
    text += CompactText(TemplateEntryRest(*t)).substr(1);  // past the opening brace
  }
  return text + ']';
}

}  // namespace

QString TPrintJobFile::ToJSON(const TPrintObject& job, Json& json) {
  AddHeadToJSON(job, json);
  Json pages = Json::array();
  const std::size_t count = PagesWritten(job);
  for (std::size_t i = 0; i < count; ++i) pages.push_back(PageToJSON(job, *job.PrintPages[i]));
  json["pages"] = std::move(pages);
  AddTailToJSON(job, json);
  return {};
}

std::string TPrintJobFile::PageText(const TPrintObject& job, const TPrintPage& page) {
  // PageToJSON's entry, written straight: a long job has thousands of them.
  std::string out;
  out.reserve(512);
  out += R"({"groupingFieldValue":)";
  AppendText(out, page.GroupingFieldValue.trimmed());
  out += R"(,"printToFilePath":)";
  AppendText(out, page.PrintToFilePath.trimmed());
  out += R"(,"labels":[)";
  for (std::size_t l = 0; l < page.Labels.size(); ++l) {
    const TPlacedLabel& label = page.Labels[l];
    if (l > 0) out += ',';
    out += R"({"templateIndex":)";
    out += std::to_string(TemplateIndexOf(job, label));
    out += R"(,"designIndex":)";
    out += std::to_string(label.DesignIndex());
    out += R"(,"elements":[)";
    const std::vector<TShownElement> made =
        label.ShownElements() ? std::vector<TShownElement>() : ShownElements(*label);
    const std::vector<TShownElement>& shown = label.ShownElements() ? *label.ShownElements() : made;
    for (std::size_t e = 0; e < shown.size(); ++e) {
      if (e > 0) out += ',';
      AppendElement(out, shown[e]);
    }
    out += "]}";
  }
  out += R"(],"coordinates":[)";
  const TPageScale scale = PageScaleOf(job, page);
  const double sx = scale.resolution.scaleX, sy = scale.resolution.scaleY;
  for (int i = 0; i < page.CoordinateCount(); ++i) {
    const QRectF r = page.StoredCoordinate(i);
    if (i > 0) out += ',';
    out += R"({"left":)";
    out += CompactText(JSONNumberOfDouble((r.left() + scale.offsetX) * sx));
    out += R"(,"right":)";
    out += CompactText(JSONNumberOfDouble((r.right() + scale.offsetX) * sx));
    out += R"(,"top":)";
    out += CompactText(JSONNumberOfDouble((r.top() + scale.offsetY) * sy));
    out += R"(,"bottom":)";
    out += CompactText(JSONNumberOfDouble((r.bottom() + scale.offsetY) * sy));
    out += '}';
  }
  out += "]}";
  return out;
}

QByteArray TPrintJobFile::FileBytes(const TPrintObject& job, bool reuseMasterTexts,
                                    int threadCount) {
  // The text of ToJSON's object, written a template and a page at a time: a job of thousands of
  // pages is never one tree in memory. Compact JSON holds no line break, so the line is the
  // file's one line.
  Json head = Json::object();
  head["Kestrelpad"] = "PrintJob";
  head["version"] = CurrentProgramVersion();
  std::string text = CompactText(head);
  text.pop_back();  // the closing brace
  text += ",\"templates\":";
  text += TemplatesText(job, reuseMasterTexts);
  text += ",\"pages\":[";
  const std::size_t count = PagesWritten(job);
  // A label that makes its copy reads its template, which other threads would read at once.
  const bool onThreads = std::none_of(
      job.PrintPages.begin(), job.PrintPages.begin() + static_cast<std::ptrdiff_t>(count),
      [](const std::unique_ptr<TPrintPage>& page) {
        return std::any_of(page->Labels.begin(), page->Labels.end(),
                           [](const TPlacedLabel& label) { return label.CopyMadeWhenAsked(); });
      });
  const int threads = onThreads ? threadCount : 1;
  const std::size_t ranges = PageRangeCount(count, kPagesPerTextRange, threads);
  std::vector<std::string> pageTexts(ranges);
  ForEachPageRange(
      count, kPagesPerTextRange,
      [&](std::size_t range, std::size_t begin, std::size_t end) {
        std::string& part = pageTexts[range];
        for (std::size_t i = begin; i < end; ++i) {
          if (i > begin) part += ',';
          part += PageText(job, *job.PrintPages[i]);
        }
      },
      threads);
  Json tail = Json::object();
  AddTailToJSON(job, tail);
  const std::string tailText = CompactText(tail);
  const QByteArray mark = Utf8ByteOrderMark();
  std::size_t size = mark.size() + text.size() + tailText.size() + 4 + ranges;
  for (const std::string& part : pageTexts) size += part.size();
  QByteArray bytes;
  bytes.reserve(static_cast<qsizetype>(size));
  bytes += mark;
  bytes.append(text.data(), static_cast<qsizetype>(text.size()));
  for (std::size_t r = 0; r < ranges; ++r) {
    if (r > 0) bytes += ',';
    bytes.append(pageTexts[r].data(), static_cast<qsizetype>(pageTexts[r].size()));
  }
  bytes += "],";
  bytes.append(tailText.data() + 1, static_cast<qsizetype>(tailText.size() - 1));  // past "{"
  bytes += "\r\n";
  return bytes;
}

QString TPrintJobFile::SaveToFile(const TPrintObject& job, const QString& fileName) {
  try {
    return WriteFileSafely(fileName, FileBytes(job));
  } catch (...) {
    return CurrentExceptionMessage();
  }
}

QString TPrintJobFile::FromJSON(TPrintObject& job, const Json& json) {
  try {
    const QString marker = GetJSONStr(json, QStringLiteral("Kestrelpad"), QString(), true);
    if (marker == QLatin1String("Label")) return QString::fromLatin1(kOldPrintJobFormat);
    if (marker != QLatin1String("PrintJob"))
      throw TException(QStringLiteral("Not a Kestrelpad print job."));

    // "version" is not used.
    job.IsPrintJob = true;
    job.FirstPage = GetJSONInt(json, QStringLiteral("firstPage"), job.FirstPage, true);
    job.LastPage = GetJSONInt(json, QStringLiteral("lastPage"), job.LastPage, true);
    job.Copies = GetJSONInt(json, QStringLiteral("copies"), job.Copies, true);
    job.Collate = GetJSONBool(json, QStringLiteral("collate"), job.Collate, true);
    job.ApplyCopiesPerLabel =
        GetJSONBool(json, QStringLiteral("applyCopiesPerLabel"), job.ApplyCopiesPerLabel, true);

    if (const Json* templates = ArrayMember(json, "templates")) {
      TPoint dpi;  // a missing value keeps the entry before's
      for (const Json& entry : *templates) {
        const Json* labelJson = JSONMember(entry, "template");
        if (labelJson == nullptr || !labelJson->is_object()) continue;
        TLabelTemplate source;
        if (!LabelTemplateFromJSON(labelJson, source).isEmpty()) continue;
        auto label = std::make_unique<TVisualLabel>(&source);
        TPrintSettings& ps = GetPrintSettingsForPrint(*label);
        if (const Json* printSettings = JSONMember(entry, "printSettings");
            printSettings && printSettings->is_object())
          ps.FromJSON(*printSettings);
        ps.IsPrintJob = true;
        label->IsPrintJob = true;
        dpi.X = GetJSONInt(entry, QStringLiteral("dpiX"), dpi.X, true);
        dpi.Y = GetJSONInt(entry, QStringLiteral("dpiY"), dpi.Y, true);
        ps.PrintJobDpi = dpi;
        job.PrintTemplates.push_back(std::move(label));
      }
    }

    if (const Json* pages = ArrayMember(json, "pages")) {
      for (const Json& entry : *pages) {
        if (entry.is_null()) continue;
        job.PrintPages.push_back(std::make_unique<TPrintPage>());
        TPrintPage& page = *job.PrintPages.back();
        page.GroupingFieldValue =
            GetJSONStr(entry, QStringLiteral("groupingFieldValue"), page.GroupingFieldValue, true);
        if (const Json* labels = ArrayMember(entry, "labels")) {
          for (const Json& labelEntry : *labels) {
            if (labelEntry.is_null()) continue;
            const int index = GetJSONInt(labelEntry, QStringLiteral("templateIndex"), -1, true);
            if (index < 0 || index >= int(job.PrintTemplates.size()))
              throw TException(QStringLiteral(
                  "The template index is less than zero, or greater than, or equal to the "
                  "template count."));
            TVisualLabel* source = job.PrintTemplates[std::size_t(index)].get();
            auto label = std::make_unique<TVisualLabel>();
            label->Assign(source);
            label->SetDesignIndex(
                GetJSONInt(labelEntry, QStringLiteral("designIndex"), label->DesignIndex(), true));
            label->LabelTemplateSource = source;
            label->IsPrintJob = true;
            if (const Json* elements = ArrayMember(labelEntry, "elements")) {
              const TVisualLabelElements& visualElements = *label->GetDesign()->VisualElements;
              int position = 0;
              for (const Json& elementEntry : *elements) {
                if (position >= visualElements.Count())
                  throw TException(
                      QStringLiteral("The number of elements is greater than in the template."));
                TVisualLabelElement* element = visualElements.Items(position++);
                if (!elementEntry.is_null()) ElementFromJSON(elementEntry, *element);
              }
            }
            page.Labels.push_back(std::move(label));
          }
        }
        if (const Json* coordinates = ArrayMember(entry, "coordinates")) {
          for (const Json& c : *coordinates) {
            if (c.is_null()) continue;
            // Read leniently, in double precision: a rectangle written comes back unchanged.
            double left = 0, right = 0, top = 0, bottom = 0;
            ReadJSONDouble(c, QStringLiteral("left"), left, true);
            ReadJSONDouble(c, QStringLiteral("right"), right, true);
            ReadJSONDouble(c, QStringLiteral("top"), top, true);
            ReadJSONDouble(c, QStringLiteral("bottom"), bottom, true);
            page.AddCoordinate(QRectF(QPointF(left, top), QPointF(right, bottom)));
          }
        }
      }
    }
  } catch (...) {
    return kReadingError + CurrentExceptionMessage();
  }
  return {};
}

QString TPrintJobFile::FromJSON(TPrintObject& job, const QString& jsonData) {
  Json json;
  QString error;
  if (!ParseJSONText(jsonData, json, error) || !json.is_object())
    return kReadingError + QStringLiteral("Error parsing JSON");
  return FromJSON(job, json);
}

QString TPrintJobFile::LoadFromFile(TPrintObject& job, const QString& fileName) {
  QString text;
  const QString error = ReadUtf8File(ExpandFolderMacros(fileName), text);
  if (!error.isEmpty()) return error;
  return FromJSON(job, text);
}

}  // namespace kp
