// One page of the element property dialog and the ids of the dialog's pages; which kind shows
// which page, and the routine that makes each, is the GUI kind table's (ElementKindsGui.h).
#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace kp {

class TVisualLabelElement;
class TElementProperties;

// The ids of the dialog's main pages, in the order the dialog shows them.
namespace PropertyPageIds {
inline constexpr char Barcode[] = "tsBarcode";
inline constexpr char Data[] = "tsData";
inline constexpr char CounterSettings[] = "tsCounterSettings";
inline constexpr char TextFormatting[] = "tsTextFormatting";
inline constexpr char TextStyle[] = "tsheetTextStyle";
inline constexpr char Border[] = "tsBorder";
inline constexpr char Background[] = "tsBackground";
inline constexpr char Image[] = "tsheetImage";
inline constexpr char Shape[] = "TabSheet4";
inline constexpr char SizeAndPosition[] = "TabSheet6";
inline constexpr char Visibility[] = "tsObjectVisible";
inline constexpr char FormControl[] = "tsFormControl";
inline constexpr char RecordDetails[] = "tsRecordDetails";
inline constexpr char Info[] = "tsInfo";
}  // namespace PropertyPageIds

// One page of the element property dialog.
class TElementPropertyPage : public QWidget {
 public:
  explicit TElementPropertyPage(TElementProperties* dialog, QWidget* parent = nullptr);
  virtual QString Caption() const = 0;
  // Fills the controls from the element (change handlers detached while filling).
  virtual void LoadFrom(const TVisualLabelElement& element) = 0;
  // Writes the controls into the element through its setters; an error text or empty.
  virtual QString ApplyTo(TVisualLabelElement& element) = 0;
  // Shows and hides controls by what the page shows now; after every load and on request of
  // another page through the dialog.
  virtual void UpdateControls() {}

 protected:
  // Every control change calls this: the dialog enables Apply.
  void Changed();
  TElementProperties* Dialog() const;

 private:
  TElementProperties* dialog_;
};

using TElementPropertyPageFactory = std::function<TElementPropertyPage*(TElementProperties*)>;

}  // namespace kp
