/*
 * Resolves dotted property paths for scripts, with one walk serving both reads and writes: an
 * empty new value means read. A path is split into segments, whose keys are joined step by step
 * and compared with the print-context names. The first step that is not such a name goes to the
 * caller's data source or, without one, to its element. A path that leads nowhere gives an
 * unassigned value and raises no error. All of this needs a caller in ScriptContext; without one
 * nothing is read or written.
 */
#include "scripthost/ScriptProperties.h"

#include "foundation/Conversions.h"
#include "model/data/DataRec.h"
#include "model/data/FieldTypes.h"
#include "print/job/PrintObject.h"
#include "printdata/ImportDataSource.h"
#include "render/VisualDesign.h"
#include "render/VisualLabel.h"
#include "render/VisualLabelElement.h"
#include "render/VisualLabelElements.h"
#include "template/Design.h"
#include "template/LabelElement.h"

namespace kp {

namespace {

bool SamePathKey(const QString& a, const char* b) {
  return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// The label that a placed label shows, without making its drawing copy.
const TLabelTemplate* JobLabelTemplate(const TPlacedLabel& placed) {
  if (TVisualLabel* source = placed.Source()) return source;
  return placed.Made();
}

// Label n of the job, counted over all pages in each page's label order.
const TPlacedLabel* JobLabelAt(const std::vector<std::unique_ptr<TPrintPage>>* pages, int index) {
  // A segment without a usable index carries -1, so "labels" without a number finds no label here.
  if (pages == nullptr || index < 0) return nullptr;
  for (const std::unique_ptr<TPrintPage>& page : *pages) {
    // Empty page slots are skipped here and in JobLabelsCount, so each index below that count
    // finds a label.
    if (!page) continue;
    if (index < page->LabelCount()) return &page->Labels[std::size_t(index)];
    // Turns the job-wide index into one relative to the next page. With pages of 3 and 2 labels,
    // index 4 is not below 3, becomes 1 and finds the second label of the second page.
    index -= page->LabelCount();
  }
  return nullptr;
}

int JobLabelsCount(const std::vector<std::unique_ptr<TPrintPage>>* pages) {
  int count = 0;
  if (pages)
    for (const std::unique_ptr<TPrintPage>& page : *pages)
      if (page) count += page->LabelCount();
  return count;
}

// The print-context table: what a step name continues with, or the value it yields.
enum class TPrintContextStep { None, Intermediate, Value };

// The step name is the keys so far, joined without dots and indexes. For
// printContext.labels[2].name the first call sees "printcontextlabels" and answers Intermediate;
// the second sees "printcontextlabelsname" and sets the value, with index 2 passed both times.
TPrintContextStep PrintContextValue(const QString& stepName, const TScriptContext& context,
                                    int index, QVariant& value) {
  const QString step = stepName.toLower();
  static const QStringList intermediate{
      QStringLiteral("printcontextlabels"), QStringLiteral("printcontextlabelsdesign"),
      QStringLiteral("printcontextprintpages"), QStringLiteral("printcontextprintpageslabels"),
      QStringLiteral("printcontextprintresult")};
  if (intermediate.contains(step)) return TPrintContextStep::Intermediate;

  // Null outside a print job. The steps below then yield counts of 0, empty names and a design
  // index of -1 instead of failing.
  const auto* pages = context.PrintPages;
  if (step == QLatin1String("printcontextlabelscount")) {
    value = JobLabelsCount(pages);
    return TPrintContextStep::Value;
  }
  if (step == QLatin1String("printcontextlabelslocation") ||
      step == QLatin1String("printcontextlabelsname")) {
    const TPlacedLabel* placed = JobLabelAt(pages, index);
    const TLabelTemplate* label = placed ? JobLabelTemplate(*placed) : nullptr;
    QString text;
    // Only two names reach this block, so the ending is enough to tell them apart. A missing label
    // gives an empty text, not an unassigned value.
    if (label) text = step.endsWith(QLatin1String("location")) ? label->Location() : label->Name();
    value = text;
    return TPrintContextStep::Value;
  }
  if (step == QLatin1String("printcontextlabelsdesignname")) {
    const TPlacedLabel* placed = JobLabelAt(pages, index);
    const TVisualDesign* design = placed ? placed->SourceDesign() : nullptr;
    value = design && design->Source ? design->Source->Name() : QString();
    return TPrintContextStep::Value;
  }
  if (step == QLatin1String("printcontextlabelsdesignindex")) {
    const TPlacedLabel* placed = JobLabelAt(pages, index);
    value = placed ? placed->DesignIndex() : -1;
    return TPrintContextStep::Value;
  }
  if (step == QLatin1String("printcontextprintpagescount")) {
    // Counts page slots, empty ones included, because printPages[n] below indexes the same slots.
    value = pages ? int(pages->size()) : 0;
    return TPrintContextStep::Value;
  }
  if (step == QLatin1String("printcontextprintpageslabelscount")) {
    int count = 0;
    if (pages && index >= 0 && index < int(pages->size()) && (*pages)[std::size_t(index)])
      count = (*pages)[std::size_t(index)]->LabelCount();
    value = count;
    return TPrintContextStep::Value;
  }
  if (step.startsWith(QLatin1String("printcontextprintresult"))) {
    const TPrintJobResult& result = context.PrintJobResult;
    const QString key = step.mid(int(qstrlen("printcontextprintresult")));
    // Checked before the job's state, so that an unknown name answers None and a known one answers
    // Value even when there is nothing to report yet.
    const bool known = key == QLatin1String("pagecount") || key == QLatin1String("isok") ||
                       key == QLatin1String("error") || key == QLatin1String("starttime") ||
                       key == QLatin1String("endtime");
    if (!known) return TPrintContextStep::None;
    // The values exist only for a job that printed pages.
    if (result.PageNumberList.empty()) return TPrintContextStep::Value;
    // The last branch needs no test for an unknown key: after the check above only the start and
    // end times are left.
    if (key == QLatin1String("pagecount"))
      value = int(result.PageNumberList.size());
    else if (key == QLatin1String("isok"))
      value = BoolToText(result.IsOK());
    else if (key == QLatin1String("error"))
      value = result.ErrS;
    else
      value = FormatDateTimeText(
          false, true, true, key == QLatin1String("starttime") ? result.StartTime : result.EndTime);
    return TPrintContextStep::Value;
  }
  return TPrintContextStep::None;
}

QVariant ResolveDataSourceProperty(TImportDataSource& source, const QString& key,
                                   const QVariant& newValue) {
  // Points at the field itself, so one lookup serves the read and the write below.
  QString* property = nullptr;
  if (SamePathKey(key, "userName"))
    property = &source.UserName;
  else if (SamePathKey(key, "userPassword"))
    property = &source.Password;
  else if (SamePathKey(key, "sourceLocation"))
    property = &source.ConnStr;
  if (property == nullptr) return {};
  // The old value is returned only for a read; a write answers with an unassigned value.
  if (IsVariantEmpty(newValue)) return *property;
  *property = VariantToText(newValue);
  return {};
}

// element.<name>.<property>: the name is "__self__" for the calling element.
QVariant ResolveElementProperty(TVisualLabelElement& caller,
                                const std::vector<TPathSegment>& segments,
                                const QVariant& newValue) {
  // The path needs the word element, a name and a property. Segments after the third are not
  // looked at.
  if (segments.size() < 3) return {};
  TVisualLabelElement* element = nullptr;
  if (SamePathKey(segments[1].Key, "__self__"))
    element = &caller;
  else if (caller.Owner && caller.Owner->VisualElements)
    element = caller.Owner->VisualElements->GetElementByName(segments[1].Key);
  // The source is required for every property, even for those kept on the visual element itself,
  // such as visible.
  if (element == nullptr || element->Source() == nullptr) return {};
  // Text and the dynamic-image switch are written to this source, while visibility and background
  // colour are written to the visual element. The target decides which object a later reader has
  // to ask.
  TLabelElement& source = *element->Source();
  const QString& property = segments[2].Key;
  const bool read = IsVariantEmpty(newValue);
  if (SamePathKey(property, "text")) {
    if (read) return source.Text();
    source.SetText(VariantToText(newValue));
  } else if (SamePathKey(property, "visible")) {
    if (read) return element->Visible;
    element->Visible = newValue.toBool();
  } else if (SamePathKey(property, "backgroundVisible")) {
    if (read) return element->BackgroundVisible;
    element->BackgroundVisible = newValue.toBool();
  } else if (SamePathKey(property, "backgroundColor")) {
    // The design colour, not one written earlier in the run.
    if (read) return ColorToHTMLColor(source.BrushColor1());
    element->BackgroundColor = HTMLColorToColor(VariantToText(newValue), clNone);
  } else if (SamePathKey(property, "loadDynamicImage")) {
    // Written to the element's source, as text is: the element's next evaluation loads (or
    // stops loading) its picture from the content.
    if (read) return source.BackgroundImage_LoadDynamicImage();
    source.SetBackgroundImage_LoadDynamicImage(newValue.toBool());
  }
  return {};
}

}  // namespace

// Reads by handing an unassigned new value to the same resolver that SetProperty uses.
QVariant TScriptProperties::GetProperty(const QString& propertyPath) {
  if (ScriptContext.Caller.IsNone()) return {};
  QString path = propertyPath;
  // A bare name means the calling element's own property: "visible" becomes
  // "element.__self__.visible". A name with a dot is taken as a full path, and other callers get
  // no prefix.
  if (ScriptContext.Caller.Element && !path.contains(u'.'))
    path = QStringLiteral("element.__self__.") + path;
  const std::vector<TPathSegment> segments = ParsePropertyPath(path);
  if (segments.empty()) return {};
  return ResolveProperty(segments, QVariant(), path);
}

void TScriptProperties::SetProperty(const QString& propertyPath, const QVariant& propertyVal,
                                    bool isTestMode) {
  Q_UNUSED(isTestMode);
  if (ScriptContext.Caller.IsNone()) return;
  // The same prefix rule as in GetProperty; the two must stay alike, or a script could not read
  // back what it wrote under the same name.
  QString path = propertyPath;
  if (ScriptContext.Caller.Element && !path.contains(u'.'))
    path = QStringLiteral("element.__self__.") + path;
  const std::vector<TPathSegment> segments = ParsePropertyPath(path);
  if (segments.empty()) return;
  ResolveProperty(segments, propertyVal, path);
}

// Splits at each dot, so a name that itself contains a dot becomes two segments. Empty parts are
// kept: "a..b" gives three segments, the middle one with an empty key.
std::vector<TPathSegment> TScriptProperties::ParsePropertyPath(const QString& path) {
  std::vector<TPathSegment> segments;
  if (path.isEmpty()) return segments;
  for (const QString& part : path.split(u'.')) {
    TPathSegment segment;
    const qsizetype open = part.indexOf(u'[');
    const qsizetype close = open >= 0 ? part.indexOf(u']', open + 1) : -1;
    // Taken only for an opening bracket with a closing one after it. "labels[2]" gives key
    // "labels" and index 2, "labels[x]" the same key with -1, and "labels[2" stays a key as a
    // whole. Text after the closing bracket is dropped.
    if (close > open && open >= 0) {
      segment.Key = part.left(open);
      bool ok = false;
      const int index = part.mid(open + 1, close - open - 1).toInt(&ok);
      segment.Index = ok ? index : -1;
    } else {
      segment.Key = part;
    }
    segments.push_back(std::move(segment));
  }
  return segments;
}

QVariant TScriptProperties::ResolveProperty(const std::vector<TPathSegment>& segments,
                                            const QVariant& newValue, const QString& propertyPath) {
  Q_UNUSED(propertyPath);
  const TScriptCaller& caller = ScriptContext.Caller;
  if (caller.IsNone() || segments.empty()) return {};
  QString stepName = segments[0].Key;
  // Starts at the second segment, so a path of one segment resolves to nothing.
  for (std::size_t i = 1; i < segments.size(); ++i) {
    // Adds to the name built so far; the print-context table compares the joined keys, not single
    // segments.
    stepName += segments[i].Key;
    QVariant value;
    // The indexed segment of the print-context paths is the second one (labels[n],
    // printPages[n]).
    switch (PrintContextValue(stepName, ScriptContext, segments[1].Index, value)) {
      case TPrintContextStep::Intermediate:
        // Continues the loop, not the switch: the next key is needed to complete the name. A path
        // that ends here falls out of the loop and gives an unassigned value.
        continue;
      case TPrintContextStep::Value:
        // Print-context values are read-only. A write ends here without effect and does not go on
        // to the caller's own properties.
        return IsVariantEmpty(newValue) ? value : QVariant();
      case TPrintContextStep::None:
        // Leaves only the switch. The code after it returns in each case, so the walk ends at the
        // first step outside the print context.
        break;
    }
    // A data source is asked before an element. The key is that of the current segment; the first
    // segment's name is not checked, unlike for elements.
    if (caller.DataSource)
      return ResolveDataSourceProperty(*caller.DataSource, segments[i].Key, newValue);
    if (caller.Element && SamePathKey(segments[0].Key, "element"))
      return ResolveElementProperty(*caller.Element, segments, newValue);
    return {};
  }
  return {};
}

QVariant TScriptProperties::FuncGetProperty(const QString& propertyName) {
  return GetProperty(propertyName);
}

void TScriptProperties::FuncSetProperty(const QString& propertyName, const QVariant& propertyVal) {
  SetProperty(propertyName, propertyVal, IsTestMode);
}

}  // namespace kp
