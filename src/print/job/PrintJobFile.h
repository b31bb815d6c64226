// Print job files (".kpjb", JSON): a job's templates with their print settings and resolution,
// its pages with the values their labels showed and the label rectangles measured from the
// sheet corner, the page range and copies; written and read back.
#pragma once

#include "foundation/JsonHelpers.h"

#include <QImage>
#include <QString>

#include <string>
#include <vector>

namespace kp {

class TPrintObject;
class TPrintPage;
class TVisualLabel;

// What one element of a printed label showed, kept until a print job file is written.
struct TShownElement {
  bool Visible = false;
  bool IsImage = false;  // a picture loaded while printing rather than a text
  QString Text;          // the element's text, or the picture's SVG text
  QImage Image;          // the picture when it has no SVG text
};

class TPrintJobFile {
 public:
  TPrintJobFile() = delete;

  static constexpr const char* kOldPrintJobFormat = "<OldPrintJobFormat>";

  // Adds the job's keys to the object; the result is always empty. Raises as
  // TLabelTemplate::ToJSON does.
  static QString ToJSON(const TPrintObject& job, Json& json);
  // The file's bytes: one line of compact JSON, UTF-8 with a byte-order mark and CR LF. Raises
  // as ToJSON. With reuseMasterTexts (the caller holds the program-wide critical section, as the
  // template cache asks), a template that FillPrintTemplates copied from a cached master takes the
  // master's text, made once per master, while neither of them changed: the same bytes.
  // The pages' text is made on up to threadCount threads (0: the machine's cores) when no label
  // of them makes its copy for it (every label was drawn, or is a read job's): the same bytes.
  static QByteArray FileBytes(const TPrintObject& job, bool reuseMasterTexts = false,
                              int threadCount = 0);
  // The text of one page (with labels) as FileBytes and ToJSON write it. Raises as ToJSON.
  static std::string PageText(const TPrintObject& job, const TPrintPage& page);
  // One line of compact JSON, UTF-8 with a byte-order mark and CR LF, written through a
  // temporary file renamed into place; the name is used as it is. Error text.
  static QString SaveToFile(const TPrintObject& job, const QString& fileName);
  // A read job is a print job (IsPrintJob): its labels show the stored values. Appends to the
  // job's lists. Error text "Error reading print object: ...", or kOldPrintJobFormat for a
  // label file of the older form (nothing read then). What was read before a failure stays.
  static QString FromJSON(TPrintObject& job, const Json& json);
  static QString FromJSON(TPrintObject& job, const QString& jsonData);
  // The name with its folder macros expanded. Error text.
  static QString LoadFromFile(TPrintObject& job, const QString& fileName);

  // What the elements of the label's design show, as a print job file keeps it; the same
  // taken without JSON and turned into it when a file is written.
  static Json ShownElementsToJSON(const TVisualLabel& label);
  static std::vector<TShownElement> ShownElements(const TVisualLabel& label);
  static Json ShownElementsToJSON(const std::vector<TShownElement>& shown);
};

}  // namespace kp
