/*
 * Builds the texts that tell the user what an element is, reading the template element and the
 * errors and warnings left on the visual element. The pieces nest: BriefInfo places DisplayCaption
 * under the identity lines, DisplayCaption puts the field list before the content, and both fall
 * away when the text is empty. Wording comes from language constants looked up by key, and lengths
 * are multiplied by the factor of the user's unit. Nothing here changes the element, so a hint
 * shows the state of its latest evaluation.
 */
#include "render/ElementDescription.h"

#include "foundation/ContentType.h"
#include "foundation/FormatSettings.h"
#include "foundation/LangConst.h"
#include "model/ModelContext.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/FieldProps.h"
#include "model/settings/UnitOfLength.h"
#include "model/settings/UserSettings.h"
#include "render/ElementContent.h"
#include "render/VisualLabelElement.h"
#include "scripting/content/ContentEvaluation.h"
#include "template/ElementKinds.h"
#include "template/LabelElement.h"
#include "template/LabelImage.h"

#include <QRegularExpression>

namespace kp {

namespace {

const QString kDescriptionCrLf = QStringLiteral("\r\n");
// The evaluation stores these markers in WarningsInfo and BriefInfo compares them as whole
// strings, so a changed marker must be changed in both places or the hint shows it raw.
const QString kDescriptionUnboundMarker = QStringLiteral("<TemplateVarDoesNotMatchAnyDataField>");
const QString kDescriptionNoDataMarker = QStringLiteral("<NoDataToDisplayInElement>");
const QString kDescriptionVisibilityMarker =
    QStringLiteral("<ConditionalVisibility_IfNotEmptyAndNotZero>");

QString ElementLangText(const char* key) { return GetLangConst(QString::fromLatin1(key)); }

bool TypeNamesFields(TContentType type) {
  return type == ctFormula || type == ctPascal || type == ctJavaScript ||
         type == ctTextWithFormulas;
}

QString InQuotes(const QString& text) { return u'"' + text + u'"'; }

// Each "%f" or "%.Nf" of a language text takes the next value (two decimals for "%f"), with the
// program's decimal separator.
QString FormatDescriptionFloats(const QString& pattern, const std::vector<double>& values) {
  // Group 1 holds the digits after the point, and it is not captured for a plain "%f". With a
  // comma as separator, "%.1f x %f" and the values 12.34 and 5 give "12,3 x 5,00".
  static const QRegularExpression placeholder(QStringLiteral("%(?:\\.(\\d+))?f"));
  QString text;
  qsizetype from = 0;
  std::size_t next = 0;
  auto matches = placeholder.globalMatch(pattern);
  // Stops at whichever runs out first: surplus values are ignored, and surplus placeholders stay
  // in the text as written, through the tail added at the end.
  while (matches.hasNext() && next < values.size()) {
    const QRegularExpressionMatch match = matches.next();
    text += pattern.mid(from, match.capturedStart() - from);
    const int decimals = match.hasCaptured(1) ? match.captured(1).toInt() : 2;
    QString number = QString::number(values[next++], 'f', decimals);
    // QString::number writes a point whatever the locale, so the separator is put in afterwards,
    // in the number alone and not in the surrounding pattern.
    number.replace(u'.', FormatSettings().decimalSeparator);
    text += number;
    from = match.capturedEnd();
  }
  return text + pattern.mid(from);
}

// The user's unit of length; the default unit without a logged-on user.
const TUnitOfLengthClass& DescriptionUnit() {
  if (const TUserSettings* user = CurrentUserSettings()) return user->UnitOfLengthClass;
  // Static, because the function returns a reference that must outlive the call.
  static const TUnitOfLengthClass defaultUnit;
  return defaultUnit;
}

}  // namespace

QString TElementDescription::KindName(TElementType elementType, TPolygonType polygonType,
                                      TFormControlType formControlType) {
  const char* key = ElementKindOf(elementType).CaptionKeyFor(polygonType, formControlType);
  // A kind with an empty caption key has an empty name; no language text is looked up for it.
  return *key ? ElementLangText(key) : QString();
}

QString TElementDescription::DisplayName() const {
  const TLabelElement& e = *element_.Source();
  // A background picture decides the name before the kind does, so a rectangle with a picture is
  // named as an image.
  if (e.BackgroundImage_StaticBinary().HasImage() || e.BackgroundImage_LoadDynamicImage() ||
      !e.BackgroundImage_StaticSVG().isEmpty())
    return ElementLangText("cMsg176");
  return KindName(e.ElementType(), e.PolygonType());
}

QString TElementDescription::DisplayContent(int maxTextLen) const {
  const TLabelElement& e = *element_.Source();
  if (!element_.Content().DescribesText()) return {};
  QString text = StripContentTypeMarker(e.Text());
  if (text.isEmpty()) return {};
  QString name;
  switch (e.ContentType()) {
    case ctText:
      name = ElementLangText("cMsg468");
      break;
    case ctFormula:
      name = ElementLangText("cMsg466");
      break;
    case ctPascal:
      name = QStringLiteral("Pascal");
      break;
    case ctJavaScript:
      name = QStringLiteral("JavaScript");
      break;
    case ctTextWithFormulas:
      name = ElementLangText("cMsg467");
      break;
    default:
      name = QStringLiteral("???");
      break;
  }
  if (e.ContentType() != ctText) {
    // The pairs go first, so that a Windows line break becomes one space and leaves no stray
    // carriage return. Plain text keeps its line breaks.
    text.replace(kDescriptionCrLf, QStringLiteral(" "));
    text.replace(u'\n', u' ');
  }
  // A negative maxTextLen means no cut. The dots come on top of the limit: with 100, a text of 101
  // characters becomes 103 long.
  if (maxTextLen >= 0 && text.size() > maxTextLen)
    text = text.left(maxTextLen) + QStringLiteral("...");
  if (e.TextFormat() == etfRTF)
    name += QStringLiteral(" (RTF)");
  else if (e.TextFormat() == etfHTML)
    name += QStringLiteral(" (HTML)");
  return name + QStringLiteral(": ") + text;
}

QString TElementDescription::DisplayDataFields() const {
  const TLabelElement& e = *element_.Source();
  if (StripContentTypeMarker(e.Text()).isEmpty() || !TypeNamesFields(e.ContentType())) return {};
  TOwnedFieldList fields;
  ExtractFieldNamesFromText(e.Text(), &fields, e.ContentType(), nullptr, false, false);
  const TAllFieldsMain* global = AllFieldsMain();
  QStringList shown;
  for (const auto& field : fields) {
    // The catalogue's field carries the caption the user gave it.
    const TFieldProps* known =
        global ? global->GetFieldByTemplateVarName(field->TemplateVarName()) : nullptr;
    shown << u'[' + (known ? known : field.get())->GetCaptionOrTemplateVarName() + u']';
  }
  return shown.join(QStringLiteral(", "));
}

QString TElementDescription::DisplayCaption(int maxTextLen, bool dontAddID) const {
  const TLabelElement& e = *element_.Source();
  QString caption;
  if (!dontAddID) {
    // An unnamed element with ID 7 gives " #7" and four spaces, one with ID 12 gives " #12" and
    // two, since single-digit IDs are padded. The last two spaces separate the identity from what
    // follows.
    caption = QStringLiteral(" #") + QString::number(e.ID());
    const QString name = e.Name().trimmed();
    if (!name.isEmpty())
      caption += u' ' + InQuotes(name);
    else if (e.ID() < 10)
      caption += QStringLiteral("  ");
    caption += QStringLiteral("  ");
  }
  if (StripContentTypeMarker(e.Text()).isEmpty()) return caption;
  if (TypeNamesFields(e.ContentType())) {
    const QString fields = DisplayDataFields();
    // In the hint (dontAddID) the fields get a line of their own; in a list they stay on the same
    // line as the content, after a semicolon.
    if (!fields.isEmpty())
      caption += ElementLangText("cMsg285") + QStringLiteral(": ") + fields +
                 (dontAddID ? kDescriptionCrLf : QStringLiteral("; "));
  }
  return caption + DisplayContent(maxTextLen);
}

QString TElementDescription::BriefInfo(bool isOffLabel) const {
  const TLabelElement& e = *element_.Source();
  // The leading line break puts the content on a new line off the label. On the label, joining the
  // lines adds another break, which leaves an empty line above it.
  const QString content = kDescriptionCrLf + DisplayCaption(100, true);
  const QString name = e.Name().trimmed();
  QString info;
  if (isOffLabel) {
    info = u'#' + QString::number(e.ID());
    if (!name.isEmpty()) info += u' ' + InQuotes(name);
    info += content;
  } else {
    QStringList lines;
    QString identity = u'#' + QString::number(e.ID());
    if (!name.isEmpty()) identity += QStringLiteral(" (") + InQuotes(name) + u')';
    identity += u' ' + DisplayName();
    const QString detail = element_.Content().KindDetail(e);
    if (!detail.isEmpty()) identity += u' ' + detail;
    lines << identity;

    const TUnitOfLengthClass& unit = DescriptionUnit();
    QString sizes = ElementLangText("cMsg137");
    // The unit's number format has to replace "%s" before the numbers are filled in, because
    // FormatDescriptionFloats looks only for "%f" forms. The four values must keep the order
    // width, height, left, top of the language text.
    sizes.replace(QStringLiteral("%s"), unit.FloatFormat);
    // Height() of a line is its border width.
    lines << FormatDescriptionFloats(sizes, {e.Width() * unit.Factor, e.Height() * unit.Factor,
                                             e.Left() * unit.Factor, e.Top() * unit.Factor}) +
                 u' ' + unit.Name;
    lines << FormatDescriptionFloats(ElementLangText("cMsg132"), {e.Angle()});
    if (e.ConditionalVisibility()) {
      const QString formula = StripContentTypeMarker(e.ConditionalVisibilityFormula());
      // The built-in condition is stored as a marker, so a readable text is shown for it; any
      // other formula appears as the user wrote it.
      lines << ElementLangText("cMsg140") + QStringLiteral(": ") +
                   (formula == kDescriptionVisibilityMarker ? ElementLangText("cMsg033") : formula);
    }
    lines << content;
    info = lines.join(kDescriptionCrLf);
  }
  const QString& errors = element_.ErrorsInfo;
  const QString& warnings = element_.WarningsInfo;
  if (!errors.isEmpty())
    info += kDescriptionCrLf + kDescriptionCrLf + ElementLangText("cMsg322") +
            QStringLiteral(": ") + InQuotes(errors);
  if (!warnings.isEmpty()) {
    QString warning = warnings;
    // Only these two markers are translated; any other warning is shown unchanged. Errors have no
    // markers and are quoted as they are.
    if (warnings == kDescriptionUnboundMarker)
      warning = ElementLangText("cMsg596");
    else if (warnings == kDescriptionNoDataMarker)
      warning = ElementLangText("cMsg625") + kDescriptionCrLf + kDescriptionCrLf +
                ElementLangText("cMsg550");
    info += kDescriptionCrLf + kDescriptionCrLf + ElementLangText("cMsg595") +
            QStringLiteral(": ") + InQuotes(warning);
  }
  return info;
}

}  // namespace kp
