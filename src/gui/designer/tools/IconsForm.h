// "Select icon" / "Select currency symbol": what an icon element or a currency-symbol element
// shows: a character of the icon font, an SVG clipart picture (recoloured on request), or a
// currency symbol in a chosen font.
#pragma once

#include "foundation/Conversions.h"
#include "gui/designer/surface/InsertElementParams.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QWidget;

namespace kp {

class TColorSwatch;
class TLabelElement;

struct TClipartCateg {
  QString Caption;
  QString Name;  // the folder name
};

struct TClipart {
  QString Caption;  // the file name, or an error text
  QString FileName;
  const TClipartCateg* Categ = nullptr;
  QString SVG;  // the file's text, trimmed
};

// The currency symbols offered, in their order.
const QStringList& CurrencySymbols();

class TIconsForm : public QDialog {
 public:
  // aSelectType essIcon: the icon and clipart tabs with the colour swatches; essCurrencySymbol:
  // only the currency symbols. iconsColor other than clNone colours the icon list; an empty
  // currency font is the program's default font. The element (none for a new one) is only
  // reported in the usage log.
  TIconsForm(TElementSubStyle aSelectType, TColor iconsColor, const TLabelElement* aLE,
             const QString& aCurrencySymbolsFontName, QWidget* parent = nullptr);
  ~TIconsForm() override;

  // True on "Select" with something chosen: the icon character with "icon_type_font" and the
  // colour of swatch 1 as "#rrggbb", a clipart's SVG text with "icon_type_clipart", or the
  // symbol with "icon_type_currency_symbol" and its font. The three outputs are cleared first.
  static bool Execute(TElementSubStyle aSelectType, QString& IconStr, TColor iconsColor,
                      const TLabelElement* aLE, const QString& aCurrencySymbolsFontName,
                      QString& IconFont, QString& IconType, QWidget* parent = nullptr);
  // The outputs of the dialog as it stands; false when nothing is chosen.
  bool Result(QString& IconStr, QString& IconFont, QString& IconType) const;

  // Lists the icon lines whose name contains the filter (case-sensitive); an empty filter
  // reads the icon list file again and lists all.
  void LoadIcons(const QString& filter);
  void LoadCliparts();
  // The cliparts of the current category (all for none), rendered as tiles.
  void ShowCliparts();
  void UpdateColorSwatches();
  // Swatch k (1..9) takes the colour: on the icon tab the icon list's colour, on the clipart
  // tab the selected clipart's SVG is recoloured from the swatch's old colour.
  void SetSwatchColor(int k, TColor color);

  QStringList IconList;
  QStringList IconListOrigin;
  std::vector<std::unique_ptr<TClipartCateg>> Categories;
  std::vector<std::unique_ptr<TClipart>> Cliparts;
  std::vector<TClipart*> ShowingCliparts;
  const TClipartCateg* CurrentClipartCateg = nullptr;
  QString CurrencySymbolsFontName;
  TElementSubStyle SelectType;

  QTabWidget* pctrlMain = nullptr;
  QWidget* tsIcons = nullptr;
  QWidget* tsClipart = nullptr;
  QWidget* tsCurencySymbols = nullptr;
  QLineEdit* bedIconsSearch = nullptr;
  QListWidget* lbIcons = nullptr;
  QListWidget* imglistviewerClipart = nullptr;
  QComboBox* cboxClipartCateg = nullptr;
  QComboBox* cboxCurrencySymbolFontName = nullptr;
  QListWidget* lboxCurrencySymbols = nullptr;
  QWidget* panColors = nullptr;
  TColorSwatch* Swatches[9] = {};
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

 protected:
  void wheelEvent(QWheelEvent* event) override;

 private:
  void Activate();
  void ChooseSwatchColor(int k);
  void SetIconColor(TColor color);
  QIcon RenderSVGIcon(const QString& svg) const;
  TClipart* SelectedClipart() const;

  const TLabelElement* fElement;
  bool fActivated = false;
};

}  // namespace kp
