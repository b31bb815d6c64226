/*
 * Lets the user pick an icon, a clipart or a currency symbol and returns it as text with a type
 * and a font or colour. SelectType fixes at construction which pages exist: the currency page
 * alone, or the icon and clipart pages. The constructor builds the widgets and ends with Activate,
 * which fills the lists; Result later reads the selection from the page in front. IconList and
 * ShowingCliparts run parallel to the rows of their lists, so a row number finds its entry. The
 * swatches show the colours of the current choice and write changes back through SetSwatchColor.
 */
#include "gui/designer/tools/IconsForm.h"

#include "foundation/Fonts.h"
#include "foundation/Images.h"
#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "gui/designer/kinds/ElementKindsGui.h"
#include "gui/designer/propertypages/ColorSwatch.h"
#include "gui/designer/tools/ResourceFile.h"
#include "model/settings/AppSettings.h"
#include "model/settings/UsageInfo.h"
#include "render/GraphicsHelpers.h"
#include "template/LabelElement.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace kp {

namespace {

constexpr int kTileSize = 64;
const QString kIconTypeFont = QStringLiteral("icon_type_font");
const QString kIconTypeClipart = QStringLiteral("icon_type_clipart");
const QString kIconTypeCurrency = QStringLiteral("icon_type_currency_symbol");

// TColor keeps red in the lowest byte: red 255, green 128, blue 0 gives 0x0080FF.
TColor FromQColor(const QColor& color) {
  return static_cast<TColor>(color.red()) | (static_cast<TColor>(color.green()) << 8) |
         (static_cast<TColor>(color.blue()) << 16);
}

// A missing or unreadable file gives an empty list. A file that ends with a line break gives one
// empty last line, which both callers skip.
QStringList ReadUtf8Lines(const QString& file) {
  QFile input(file);
  if (file.isEmpty() || !input.open(QIODevice::ReadOnly)) return {};
  QStringList lines = QString::fromUtf8(input.readAll()).split(u'\n');
  for (QString& line : lines)
    if (line.endsWith(u'\r')) line.chop(1);
  return lines;
}

// The icon's character: the line's first character (two UTF-16 units for a surrogate pair).
QString IconCharacter(const QString& line) {
  if (line.isEmpty()) return {};
  return line.left(line.at(0).isHighSurrogate() && line.size() > 1 ? 2 : 1);
}

// A list of square tiles that flow with the list's width.
QListWidget* NewTileList(const QString& name, int tile, QWidget* parent) {
  auto* list = new QListWidget(parent);
  list->setObjectName(name);
  list->setViewMode(QListView::IconMode);
  list->setGridSize(QSize(tile, tile));
  list->setResizeMode(QListView::Adjust);
  list->setMovement(QListView::Static);
  return list;
}

// What follows the character: a line "★ star" gives "star".
QString IconName(const QString& line) { return line.mid(IconCharacter(line).size()).trimmed(); }

}  // namespace

const QStringList& CurrencySymbols() {
  // Built once, at the first call. The split needs exactly one space between symbols, also across
  // the two string pieces, since a second space would add an empty tile.
  static const QStringList symbols =
      QString::fromUtf8(
          "$ £ € ¥ ¢ ₠ ₡ ₢ ₣ ₤ ₥ ₦ ₧ ₨ ₩ ₪ ₫ ₭ ₮ ₯ ₰ ₱ ₲ ₳ ₴ ₵ ₶ ₷ ₸ ₹ ₺ "
          "₻ ₼ ₾ ₿ ¤ ƒ ֏ ؋ ৲ ৳ ૱ ௹ ฿ ៛ ℳ 元 円 圆 圓 ﷼ 𞋿")
          .split(u' ');
  return symbols;
}

TIconsForm::TIconsForm(TElementSubStyle aSelectType, TColor iconsColor, const TLabelElement* aLE,
                       const QString& aCurrencySymbolsFontName, QWidget* parent)
    : QDialog(parent),
      CurrencySymbolsFontName(aCurrencySymbolsFontName),
      SelectType(aSelectType),
      fElement(aLE) {
  setObjectName(QStringLiteral("IconsForm"));
  const bool currency = aSelectType == essCurrencySymbol;
  setWindowTitle(LangConst(currency ? "cMsg451" : "cMsg449"));
  resize(620, 520);
  auto* layout = new QVBoxLayout(this);
  pctrlMain = new QTabWidget(this);
  pctrlMain->setObjectName(QStringLiteral("pctrlMain"));
  layout->addWidget(pctrlMain, 1);

  tsIcons = new QWidget;
  tsIcons->setObjectName(QStringLiteral("tsIcons"));
  auto* icons = new QVBoxLayout(tsIcons);
  bedIconsSearch = new QLineEdit(tsIcons);
  bedIconsSearch->setObjectName(QStringLiteral("bedIconsSearch"));
  bedIconsSearch->setPlaceholderText(QStringLiteral("Search"));
  bedIconsSearch->setClearButtonEnabled(true);
  lbIcons = new QListWidget(tsIcons);
  lbIcons->setObjectName(QStringLiteral("lbIcons"));
  icons->addWidget(bedIconsSearch);
  icons->addWidget(lbIcons, 1);
  connect(bedIconsSearch, &QLineEdit::textChanged, this,
          [this](const QString& text) { LoadIcons(text.trimmed()); });
  connect(lbIcons, &QListWidget::itemDoubleClicked, this, &QDialog::accept);

  tsClipart = new QWidget;
  tsClipart->setObjectName(QStringLiteral("tsClipart"));
  auto* clipart = new QVBoxLayout(tsClipart);
  auto* categoryRow = new QHBoxLayout;
  categoryRow->addWidget(new QLabel(QStringLiteral("Category:"), tsClipart));
  cboxClipartCateg = new QComboBox(tsClipart);
  cboxClipartCateg->setObjectName(QStringLiteral("cboxClipartCateg"));
  categoryRow->addWidget(cboxClipartCateg, 1);
  clipart->addLayout(categoryRow);
  imglistviewerClipart =
      NewTileList(QStringLiteral("imglistviewerClipart"), kTileSize + 16, tsClipart);
  imglistviewerClipart->setIconSize(QSize(kTileSize, kTileSize));
  clipart->addWidget(imglistviewerClipart, 1);
  // Entry 0 is "All", so entry 3 is Categories[2]; "All" and an emptied box (-1) leave no
  // category, which ShowCliparts takes as no filter.
  connect(cboxClipartCateg, &QComboBox::currentIndexChanged, this, [this](int index) {
    CurrentClipartCateg = index > 0 && index <= static_cast<int>(Categories.size())
                              ? Categories[static_cast<size_t>(index - 1)].get()
                              : nullptr;
    ShowCliparts();
  });
  connect(imglistviewerClipart, &QListWidget::currentRowChanged, this,
          [this] { UpdateColorSwatches(); });
  connect(imglistviewerClipart, &QListWidget::itemDoubleClicked, this, &QDialog::accept);

  tsCurencySymbols = new QWidget;
  tsCurencySymbols->setObjectName(QStringLiteral("tsCurencySymbols"));
  auto* symbols = new QVBoxLayout(tsCurencySymbols);
  auto* fontRow = new QHBoxLayout;
  fontRow->addWidget(new QLabel(QStringLiteral("Font:"), tsCurencySymbols));
  cboxCurrencySymbolFontName = new QComboBox(tsCurencySymbols);
  cboxCurrencySymbolFontName->setObjectName(QStringLiteral("cboxCurrencySymbolFontName"));
  fontRow->addWidget(cboxCurrencySymbolFontName, 1);
  symbols->addLayout(fontRow);
  symbols->addWidget(new QLabel(QStringLiteral("Currency symbol:"), tsCurencySymbols));
  lboxCurrencySymbols = NewTileList(QStringLiteral("lboxCurrencySymbols"), 56, tsCurencySymbols);
  symbols->addWidget(lboxCurrencySymbols, 1);
  // Only the family changes, so a size set by Activate or by the wheel stays.
  connect(cboxCurrencySymbolFontName, &QComboBox::currentTextChanged, this,
          [this](const QString& family) {
            QFont font = lboxCurrencySymbols->font();
            font.setFamily(family);
            lboxCurrencySymbols->setFont(font);
          });
  connect(lboxCurrencySymbols, &QListWidget::itemDoubleClicked, this, &QDialog::accept);

  if (currency) {
    pctrlMain->addTab(tsCurencySymbols, QStringLiteral("Currency symbols"));
    // The page was never handed to the tab widget and has no parent, so it is deleted by hand, and
    // the widgets on it go with it. Its pointer becomes null so that later comparisons with the
    // current page cannot match it.
    delete tsIcons;
    delete tsClipart;
    tsIcons = nullptr;
    tsClipart = nullptr;
  } else {
    pctrlMain->addTab(tsIcons, QStringLiteral("Icons"));
    pctrlMain->addTab(tsClipart, QStringLiteral("Symbols and clipart"));
    delete tsCurencySymbols;
    tsCurencySymbols = nullptr;
  }

  panColors = new QWidget(this);
  panColors->setObjectName(QStringLiteral("panColors"));
  auto* colours = new QHBoxLayout(panColors);
  colours->setContentsMargins(0, 0, 0, 0);
  colours->addWidget(new QLabel(QStringLiteral("Color:"), panColors));
  for (int k = 1; k <= 9; ++k) {
    auto* swatch = new TColorSwatch(panColors);
    swatch->setObjectName(QStringLiteral("shColor%1").arg(k));
    swatch->SetColor(0);
    swatch->setFixedSize(28, 24);
    // The swatch's own dialog is replaced by ChooseSwatchColor, which recolours on the tab.
    QObject::disconnect(swatch, &QToolButton::clicked, nullptr, nullptr);
    connect(swatch, &QToolButton::clicked, this, [this, k] { ChooseSwatchColor(k); });
    Swatches[k - 1] = swatch;
    colours->addWidget(swatch);
  }
  colours->addStretch(1);
  panColors->setVisible(!currency);
  // Connected only after the tabs and swatches exist: adding the first tab already raises
  // currentChanged, and the handler uses the swatches.
  connect(pctrlMain, &QTabWidget::currentChanged, this, [this] { UpdateColorSwatches(); });

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(panColors, 1);
  if (currency) buttons->addStretch(1);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnOK = new QPushButton(QStringLiteral("Select"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnOK);
  layout->addLayout(buttons);

  if (iconsColor != clNone) SetIconColor(iconsColor);
  // For an element with ID 12 the text ends in "::elementId:12" and has editorMode 1; without an
  // element the mode is 0 and the ID is left out.
  RegisterUsage(QStringLiteral("insertTemplateElementForm::show::editorMode:") +
                (aLE ? u'1' : u'0') + QStringLiteral("::selectType:") +
                QString::number(static_cast<int>(aSelectType)) +
                (aLE ? QStringLiteral("::elementId:") + QString::number(aLE->ID()) : QString()));
  Activate();
}

TIconsForm::~TIconsForm() = default;

// Fills the lists once; fActivated turns later calls into no-ops, so recoloured cliparts are not
// loaded afresh. The wait cursor set here is undone at the end, so a return added between would
// leave it on.
void TIconsForm::Activate() {
  if (fActivated) return;
  fActivated = true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  pctrlMain->setCurrentIndex(0);
  if (SelectType == essCurrencySymbol) {
    // Only the first character is compared: a system symbol "kr" becomes "k", which is not in the
    // list, so row 0, the dollar, is selected.
    const QString current = QLocale::system().currencySymbol(QLocale::CurrencySymbol).left(1);
    int selected = 0;
    for (int i = 0; i < CurrencySymbols().size(); ++i) {
      auto* item = new QListWidgetItem(CurrencySymbols()[i], lboxCurrencySymbols);
      item->setTextAlignment(Qt::AlignCenter);
      if (CurrencySymbols()[i] == current && !current.isEmpty()) selected = i;
    }
    QFont font = lboxCurrencySymbols->font();
    font.setPointSize(20);
    lboxCurrencySymbols->setFont(font);
    lboxCurrencySymbols->setCurrentRow(selected);
    const QString preset =
        CurrencySymbolsFontName.isEmpty() ? ProgramFontFamily() : CurrencySymbolsFontName;
    cboxCurrencySymbolFontName->addItems(GetInstalledFontNames());
    // MatchFixedString ignores case; a font that is not installed falls back to the first in the
    // list.
    const int at = cboxCurrencySymbolFontName->findText(preset, Qt::MatchFixedString);
    cboxCurrencySymbolFontName->setCurrentIndex(at >= 0 ? at : 0);
  } else {
    QFont font = lbIcons->font();
    font.setFamily(WidgetFontFamily(kIconFontFamily));
    font.setPointSize(16);
    lbIcons->setFont(font);
    LoadIcons(QString());
    LoadCliparts();
    UpdateColorSwatches();
  }
  QApplication::restoreOverrideCursor();
}

// An empty filter reads the file again; any other filter narrows the lines already in
// IconListOrigin, so the unfiltered call in Activate has to come first. Each change of the search
// text rebuilds the list.
void TIconsForm::LoadIcons(const QString& filter) {
  if (filter.isEmpty())
    IconListOrigin = ReadUtf8Lines(FindResourceFile(QStringLiteral("FontAwesome.txt")));
  IconList.clear();
  lbIcons->clear();
  for (const QString& line : IconListOrigin) {
    if (line.trimmed().isEmpty()) continue;
    // The match is case-sensitive and looks at the name only, not at the character.
    if (!filter.isEmpty() && !IconName(line).contains(filter, Qt::CaseSensitive)) continue;
    IconList << line;
    lbIcons->addItem(line);
  }
  if (lbIcons->count() > 0) lbIcons->setCurrentRow(0);
}

void TIconsForm::LoadCliparts() {
  Cliparts.clear();
  // Cliparts owns the objects and ShowingCliparts borrows them, so the borrowed pointers are
  // dropped before the list is cleared, as that can raise currentRowChanged and reach
  // SelectedClipart.
  ShowingCliparts.clear();
  imglistviewerClipart->clear();
  Categories.clear();
  CurrentClipartCateg = nullptr;
  // Without the blocker, the box would call ShowCliparts while categories are still being added;
  // the explicit call at the end takes its place.
  const QSignalBlocker blocker(cboxClipartCateg);
  cboxClipartCateg->clear();
  cboxClipartCateg->addItem(QStringLiteral("All"));
  const TAppSettings* settings = AppSettings();
  const QString folder =
      settings ? IncludeTrailingDelimiter(settings->Locations.Folders.CommonResources) +
                     QStringLiteral("clipart/")
               : QString();
  for (const QString& line : ReadUtf8Lines(FindResourceFile(QStringLiteral("clipart.txt")))) {
    // A line "animals=Wild animals" shows the caption "Wild animals" and reads the .svg files of
    // clipart/animals; a line without "=" is skipped.
    const qsizetype equals = line.indexOf(u'=');
    if (equals < 0) continue;
    auto category = std::make_unique<TClipartCateg>();
    category->Name = line.left(equals).trimmed();
    category->Caption = line.mid(equals + 1).trimmed();
    cboxClipartCateg->addItem(category->Caption);
    const QDir dir(folder + category->Name);
    for (const QString& name : dir.entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name)) {
      auto clipart = std::make_unique<TClipart>();
      clipart->Caption = name;
      clipart->FileName = dir.filePath(name);
      // The address stays valid when the unique_ptr moves into Categories below.
      clipart->Categ = category.get();
      QFile file(clipart->FileName);
      if (file.open(QIODevice::ReadOnly)) {
        clipart->SVG = QString::fromUtf8(file.readAll()).trimmed();
      } else {
        clipart->Caption = QStringLiteral("Error load image: ") + file.errorString() +
                           QStringLiteral("\nTry use another image.");
        // The SVG text stays empty in this case, which makes ShowCliparts leave the entry out.
        AddToLog(QStringLiteral("Error load image: ") + file.errorString(), lmtWarn);
      }
      Cliparts.push_back(std::move(clipart));
    }
    Categories.push_back(std::move(category));
  }
  cboxClipartCateg->setCurrentIndex(0);
  ShowCliparts();
}

QIcon TIconsForm::RenderSVGIcon(const QString& svg) const {
  const QImage picture = GetImageFromSVG(svg, QSizeF(kTileSize, kTileSize));
  if (picture.isNull()) return {};
  QPixmap tile(kTileSize, kTileSize);
  tile.fill(Qt::transparent);
  QPainter painter(&tile);
  // A 200 × 100 picture becomes 64 × 32 and sits at the top left, the rest of the tile staying
  // transparent.
  const QSize fitted = picture.size().scaled(kTileSize, kTileSize, Qt::KeepAspectRatio);
  painter.drawImage(QRect(QPoint(0, 0), fitted), picture);
  painter.end();
  return QIcon(tile);
}

// Rebuilds the tiles for the chosen category from the loaded cliparts. The SVG text in memory is
// drawn, not the file, so recoloured cliparts keep their new colours when the category changes.
void TIconsForm::ShowCliparts() {
  imglistviewerClipart->clear();
  ShowingCliparts.clear();
  for (const auto& clipart : Cliparts) {
    if (CurrentClipartCateg && clipart->Categ != CurrentClipartCateg) continue;
    const QIcon icon = clipart->SVG.isEmpty() ? QIcon() : RenderSVGIcon(clipart->SVG);
    if (icon.isNull()) continue;
    auto* item = new QListWidgetItem(icon, QString(), imglistviewerClipart);
    item->setToolTip(clipart->Caption + QStringLiteral("\n\n") + clipart->FileName);
    ShowingCliparts.push_back(clipart.get());
  }
  if (imglistviewerClipart->count() > 0) imglistviewerClipart->setCurrentRow(0);
  UpdateColorSwatches();
}

// Row -1, when nothing is selected, gives null. The pointer is borrowed from Cliparts and ends
// with the next LoadCliparts.
TClipart* TIconsForm::SelectedClipart() const {
  const int row = imglistviewerClipart->currentRow();
  return row >= 0 && row < static_cast<int>(ShowingCliparts.size())
             ? ShowingCliparts[static_cast<size_t>(row)]
             : nullptr;
}

void TIconsForm::UpdateColorSwatches() {
  // The icon and clipart lists read below do not exist in currency mode.
  if (SelectType == essCurrencySymbol) return;
  const QWidget* page = pctrlMain->currentWidget();
  if (page == tsIcons) {
    // The icon colour lives in the list's palette; the swatch copies it, and Result reads the
    // swatch.
    Swatches[0]->SetColor(FromQColor(lbIcons->palette().color(QPalette::Text)));
    Swatches[0]->show();
    for (int k = 1; k < 9; ++k) Swatches[k]->hide();
    return;
  }
  const TClipart* clipart = SelectedClipart();
  const QList<TColor> colours = clipart ? GetSVGColors(clipart->SVG) : QList<TColor>();
  // Three colours in the SVG show three swatches; colours past the ninth cannot be changed here.
  for (int k = 0; k < 9; ++k) {
    Swatches[k]->setVisible(k < colours.size());
    if (k < colours.size()) Swatches[k]->SetColor(colours[k]);
  }
}

void TIconsForm::SetIconColor(TColor color) {
  QPalette palette = lbIcons->palette();
  palette.setColor(QPalette::Text, MakeColor(255, color));
  // The selected row draws with HighlightedText, so without this it would not show the colour.
  palette.setColor(QPalette::HighlightedText, MakeColor(255, color));
  lbIcons->setPalette(palette);
}

void TIconsForm::SetSwatchColor(int k, TColor color) {
  if (k < 1 || k > 9) return;
  TColorSwatch* swatch = Swatches[k - 1];
  // Read before the swatch changes, as RecolorSVG has to know which colour to replace.
  const TColor old = swatch->Color();
  swatch->SetColor(color);
  if (pctrlMain->currentWidget() == tsIcons) {
    SetIconColor(color);
    return;
  }
  TClipart* clipart = SelectedClipart();
  if (!clipart) return;
  // Changes the copy in memory, which Result returns; the file on disk keeps its colours.
  RecolorSVG(clipart->SVG, 0, old, color);
  if (QListWidgetItem* item = imglistviewerClipart->currentItem())
    item->setIcon(RenderSVGIcon(clipart->SVG));
}

void TIconsForm::ChooseSwatchColor(int k) {
  TColorSwatch* swatch = Swatches[k - 1];
  // The custom colours: the swatches' colours, once each.
  swatch->CustomColors = [this] {
    QStringList entries;
    QList<TColor> seen;
    for (const TColorSwatch* other : Swatches)
      if (other->isVisible() && !seen.contains(other->Color())) {
        seen << other->Color();
        // Letters follow the order of the entries: a first swatch of pure red, 0x0000FF, gives
        // "ColorA=000000FF". Hidden swatches are passed over because they may keep colours of an
        // earlier choice.
        entries << QStringLiteral("Color") +
                       QChar(static_cast<char16_t>(u'A' + entries.size() % 26)) + u'=' +
                       QStringLiteral("%1").arg(other->Color(), 8, 16, QChar(u'0')).toUpper();
      }
    return entries;
  };
  const TColor old = swatch->Color();
  if (!swatch->ChooseColor()) return;
  const TColor chosen = swatch->Color();
  // ChooseColor has already changed the swatch; the old colour is put back so that SetSwatchColor
  // can read it as the one to replace.
  swatch->SetColor(old);
  SetSwatchColor(k, chosen);
}

// Ctrl with the wheel changes the text size of the icon or symbol list by one point an event,
// within 4 to 400; on the clipart page or without Ctrl the event goes to the base class.
void TIconsForm::wheelEvent(QWheelEvent* event) {
  QListWidget* list = nullptr;
  if (event->modifiers().testFlag(Qt::ControlModifier)) {
    if (pctrlMain->currentWidget() == tsIcons) list = lbIcons;
    if (pctrlMain->currentWidget() == tsCurencySymbols) list = lboxCurrencySymbols;
  }
  if (!list) {
    QDialog::wheelEvent(event);
    return;
  }
  QFont font = list->font();
  const int step = event->angleDelta().y() > 0 ? 1 : -1;
  font.setPointSize(std::clamp(font.pointSize() + step, 4, 400));
  list->setFont(font);
  event->accept();
}

// Reads the page in front and returns false when nothing is selected there. IconFont changes
// meaning with IconType: an HTML colour for a font icon, empty for clipart, the font family for a
// currency symbol.
bool TIconsForm::Result(QString& IconStr, QString& IconFont, QString& IconType) const {
  IconStr.clear();
  IconFont.clear();
  IconType.clear();
  const QWidget* page = pctrlMain->currentWidget();
  if (page && page == tsIcons) {
    const int row = lbIcons->currentRow();
    if (row < 0 || row >= IconList.size()) return false;
    IconStr = IconCharacter(IconList[row]);
    IconType = kIconTypeFont;
    IconFont = ColorToHTMLColor(Swatches[0]->Color());
  } else if (page && page == tsClipart) {
    const TClipart* clipart = SelectedClipart();
    if (!clipart) return false;
    IconStr = clipart->SVG;
    IconType = kIconTypeClipart;
  } else if (page && page == tsCurencySymbols) {
    const QListWidgetItem* item = lboxCurrencySymbols->currentItem();
    if (!item) return false;
    IconStr = item->text();
    IconType = kIconTypeCurrency;
    IconFont = cboxCurrencySymbolFontName->currentText();
  }
  return !IconStr.isEmpty();
}

bool TIconsForm::Execute(TElementSubStyle aSelectType, QString& IconStr, TColor iconsColor,
                         const TLabelElement* aLE, const QString& aCurrencySymbolsFontName,
                         QString& IconFont, QString& IconType, QWidget* parent) {
  // Cleared first, so that Cancel returns empty strings. The caller's aCurrencySymbolsFontName
  // must therefore be a different string from these three, or the preset is lost before the form
  // reads it.
  IconStr.clear();
  IconFont.clear();
  IconType.clear();
  TIconsForm form(aSelectType, iconsColor, aLE, aCurrencySymbolsFontName, parent);
  const bool accepted = form.exec() == QDialog::Accepted;
  const bool chosen = accepted && form.Result(IconStr, IconFont, IconType);
  // Reports 1 only when something was selected, so "Select" on an empty list is reported like
  // Cancel.
  RegisterUsage(QStringLiteral("insertTemplateElementForm::close::result:") +
                (chosen ? u'1' : u'0'));
  return chosen;
}

}  // namespace kp
