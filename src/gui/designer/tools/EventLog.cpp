/*
 * Gathers what drawing left on a design's elements into one text, up to three entries for each
 * element, and appends the script log; a design without elements gives only the script part.
 */
#include "gui/designer/tools/EventLog.h"

#include "foundation/LangConst.h"
#include "render/VisualDesign.h"
#include "render/VisualLabelElement.h"
#include "template/LabelElement.h"

#include <QStringList>

namespace kp {

QString DesignEventLog(const TVisualDesign& design, const QString& scriptLog) {
  QStringList entries;
  if (design.VisualElements)
    for (const TVisualLabelElement* element : *design.VisualElements) {
      // An element without a source is listed as #0.
      const QString id = QString::number(element->Source() ? element->Source()->ID() : 0);
      if (!element->ErrorsInfo.isEmpty())
        entries << QStringLiteral("Error. Element #") + id + QStringLiteral(": ") +
                       element->ErrorsInfo;
      if (!element->WarningsInfo.isEmpty()) {
        const QString warning =
            element->WarningsInfo == QLatin1String("<TemplateVarDoesNotMatchAnyDataField>")
                ? LangConst("cMsg596")
                : element->WarningsInfo;
        entries << QStringLiteral("Warning. Element #") + id + QStringLiteral(": ") + warning;
      }
      if (!element->LogInfo.isEmpty())
        entries << QStringLiteral("Log. Element #") + id + QStringLiteral(": ") + element->LogInfo;
    }
  QString text = entries.join(QStringLiteral("\r\n"));
  const QString log = scriptLog.trimmed();
  // The heading brings its own line break, so a text made of the script log alone starts with an
  // empty line.
  if (!log.isEmpty()) text += QStringLiteral("\r\n===SCRIPT LOG===\r\n") + log;
  return text;
}

}  // namespace kp
