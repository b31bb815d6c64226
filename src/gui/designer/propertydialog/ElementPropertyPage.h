// One page of the element property dialog, and the table from page id to the routine that makes
// the page, through which the page libraries plug their pages into the dialog.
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
  TElementProperties* fDialog;
};

using TElementPropertyPageFactory = std::function<TElementPropertyPage*(TElementProperties*)>;

// Makes the page with the id for every dialog opened later (replaces an earlier registration;
// an empty factory removes it). Without a registration the dialog shows its own page for the
// id, or an empty page with the id's caption.
void RegisterElementPropertyPage(const QString& pageId, TElementPropertyPageFactory factory);
TElementPropertyPageFactory ElementPropertyPageFactory(const QString& pageId);

}  // namespace kp
