/*
 * Copies description texts from a JSON resource into an existing list of script function entries.
 * FillDescriptions looks the file up through the resource folders, parses it as one object keyed
 * by function name, and takes each entry's texts from the member of that name. The entries must
 * therefore have their Name and TemplateScope set before the call.
 */
#include "scripthost/ScriptTemplate.h"

#include "foundation/Exceptions.h"
#include "foundation/JsonHelpers.h"
#include "foundation/LogSaver.h"
#include "model/ModelContext.h"
#include "model/settings/DataLocations.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace kp {

namespace {

// The resource file of that name: localized resources, then the English ones (when they are
// another folder), then the common ones; a name found nowhere comes back unchanged.
QString FindDescriptionResourceFile(const QString& fileName) {
  const TFolderLocations& f = Folders();
  QStringList folders{f.LocalizedResources};
  if (f.LocalizedResources.compare(f.EnglishResources, Qt::CaseInsensitive) != 0)
    folders.append(f.EnglishResources);
  folders.append(f.CommonResources);
  for (const QString& folder : folders) {
    if (folder.isEmpty()) continue;
    const QString candidate = IncludeTrailingDelimiter(folder) + fileName;
    if (QFileInfo(candidate).isFile()) return candidate;
  }
  // The caller opens the bare name, which QFile resolves against the working directory; if nothing
  // is there, the log entry shows that name.
  return fileName;
}

// A line feed of the file stands for a line break.
QString DescriptionText(const Json& value) {
  // A value that is not a string is shown as its JSON text, so the number 5 becomes "5".
  QString text = value.is_string() ? QString::fromStdString(value.get<std::string>())
                                   : QString::fromStdString(value.dump());
  // Folding to plain line feeds first keeps an existing "\r\n" from becoming "\r\r\n" in the next
  // step.
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(u'\n', QLatin1String("\r\n"));
  return text;
}

// Gives nullptr alike for a non-object, a missing key and a null value. The pointer leads into the
// parsed document and is valid only while that lives.
const Json* DescriptionMember(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return nullptr;
  return &*found;
}

}  // namespace

// Resets the texts only; TemplateType, TemplateScope, Index, PointerToFunc and TypeStr keep their
// values.
void TScriptTemplate::Clear() {
  Name.clear();
  Definition.clear();
  DefinitionForInsert.clear();
  Description.clear();
  ParameterDescription.clear();
  UseExample.clear();
}

void FillDescriptions(std::vector<std::unique_ptr<TScriptTemplate>>& scriptTemplateList,
                      const QString& fileName) {
  const QString path = FindDescriptionResourceFile(fileName);
  QByteArray bytes;
  {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
      AddToLog(QStringLiteral("Error while loading function descriptions. Error: \"") +
                   QStringLiteral("Cannot open file \"") + path + QStringLiteral("\": ") +
                   file.errorString() + QStringLiteral("\"."),
               lmtError);
      return;
    }
    bytes = file.readAll();
  }
  // A text that is no JSON object fills nothing.
  const Json descriptions =
      Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
  // Parsing runs with exceptions off, so bad input arrives here as a discarded value.
  if (descriptions.is_discarded() || !descriptions.is_object()) return;

  for (const std::unique_ptr<TScriptTemplate>& entry : scriptTemplateList) {
    if (!entry || entry->TemplateScope == stsDeprecated) continue;
    const auto found = descriptions.find(entry->Name.toStdString());
    if (found == descriptions.end()) {
      AddToLog(QStringLiteral("Function name not found \"") + entry->Name + QStringLiteral("\"."),
               lmtError);
      continue;
    }
    // A member that is no object also ends in the exception below. Entries handled before it keep
    // their new texts.
    const Json* description = DescriptionMember(*found, "description");
    if (description == nullptr)
      throw TException(
          QStringLiteral("Error: function description not found. Function name is \"") +
          entry->Name + QStringLiteral("\"."));
    entry->Description = DescriptionText(*description);
    const Json* example = DescriptionMember(*found, "example");
    entry->UseExample = example ? DescriptionText(*example) : QString();
    const Json* parameters = DescriptionMember(*found, "parameters");
    // Without an array the old ParameterDescription stays, unlike UseExample, which is emptied
    // when the file has none.
    if (parameters && parameters->is_array()) {
      QStringList lines;
      for (const Json& parameter : *parameters) {
        const Json* text = DescriptionMember(parameter, "description");
        // A parameter without a description still gets its "  - " line, so the lines keep matching
        // the parameter positions.
        lines << QStringLiteral("  - ") + (text ? DescriptionText(*text) : QString());
      }
      entry->ParameterDescription = lines.join(QLatin1String("\r\n"));
    }
  }
}

}  // namespace kp
