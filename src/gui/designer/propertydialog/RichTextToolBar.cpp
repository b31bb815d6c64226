/*
 * Builds a row of formatting controls for a QTextEdit and keeps the two in step. A user's change
 * goes from a control's signal through Merge, SetAlignment or SetBullets into the editor; a cursor
 * move comes back through SetFromSelection, with fUpdating raised so that setting the controls
 * does not write to the text. RTF is read by TRtfReader, straight into the editor's document for a
 * file and by way of a scratch document for a paste, and is written by ToRtf. The bar does not own
 * the editor, which has to exist from construction on.
 */
#include "gui/designer/propertydialog/RichTextToolBar.h"

#include "foundation/Conversions.h"
#include "foundation/Fonts.h"
#include "foundation/LangConst.h"
#include "foundation/UserInteraction.h"
#include "platform/rtf/RtfReader.h"
#include "platform/rtf/TextHostImpl.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QColorDialog>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextList>
#include <QToolButton>

namespace kp {

namespace {

// Shared by the file and the paste path, so that both hand the reader the same resolution.
constexpr double kRtfReadDpi = 96;

QString RtfEscaped(const QString& text) {
  QString out;
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u == u'\\' || u == u'{' || u == u'}') {
      out += u'\\';
      out += c;
    } else if (u == u'\t') {
      // The trailing space ends the control word and is swallowed by the reader; without it a
      // following letter would become part of the word.
      out += QStringLiteral("\\tab ");
    } else if (u == QChar::LineSeparator) {
      // A line break inside a paragraph is held by Qt as U+2028 and must not become \par, which
      // would split the paragraph.
      out += QStringLiteral("\\line ");
    } else if (u < 0x80) {
      out += c;
    } else {
      out += QStringLiteral("\\u%1?").arg(static_cast<qint16>(u));
    }
  }
  return out;
}

QIcon LetterIcon(const QString& letter, const QFont& font) {
  QPixmap pixmap(20, 20);
  // A new pixmap has undefined content, so it is cleared before the letter is drawn.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setFont(font);
  painter.drawText(pixmap.rect(), Qt::AlignCenter, letter);
  return QIcon(pixmap);
}

}  // namespace

TRichTextToolBar::TRichTextToolBar(QTextEdit* editor, QWidget* parent)
    : QWidget(parent), fEditor(editor) {
  setObjectName(QStringLiteral("tbarRichText"));
  // The two Ask callbacks are public members, so a caller can replace these dialogs after
  // construction. An empty file name means that nothing was chosen.
  AskFileToLoad = [] {
    QString file;
    if (!UserInteraction().SelectFileToOpen(QString(), QString(), QString(), 0, file))
      return QString();
    return file;
  };
  AskHtmlColor = [](QString& text) {
    return ShowInputQuestion(LangConst("cMsg512"), text, {}, dbYesCancel, 0, 0, dtNoIcon) == mrOk;
  };
  fFontName = new QComboBox(this);
  fFontName->setObjectName(QStringLiteral("cboxFontName_RTF"));
  fFontName->addItems(GetInstalledFontNames());
  fFontName->setMinimumWidth(160);
  fFontSize = new QComboBox(this);
  fFontSize->setObjectName(QStringLiteral("cboxRTF_FontSize"));
  // Sizes outside the list can be typed too; SetFromSelection also relies on this to show a size
  // that the list lacks.
  fFontSize->setEditable(true);
  fFontSize->addItems(FontSizes());
  // The start values of both boxes are set before their signals are connected below, so they do
  // not reach the editor.
  fFontSize->setCurrentText(QStringLiteral("8"));
  fFontSize->setMinimumWidth(64);
  const auto button = [this](const char* name, const QString& hint, const QIcon& icon,
                             bool checkable) {
    auto* b = new QToolButton(this);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    b->setAccessibleName(hint);
    b->setIcon(icon);
    b->setCheckable(checkable);
    b->setAutoRaise(true);
    return b;
  };
  QFont bold = font();
  bold.setBold(true);
  QFont italic = font();
  italic.setItalic(true);
  QFont underline = font();
  underline.setUnderline(true);
  QFont strike = font();
  strike.setStrikeOut(true);
  fBold = button("btnRTF_FontBold", QStringLiteral("Bold"), LetterIcon(QStringLiteral("B"), bold),
                 true);
  fItalic = button("btnRTF_FontItalic", QStringLiteral("Italic"),
                   LetterIcon(QStringLiteral("I"), italic), true);
  fUnderline = button("btnRTF_FontUnderline", QStringLiteral("Underline"),
                      LetterIcon(QStringLiteral("U"), underline), true);
  fStrikeOut = button("btnRTF_FontStrikeout", QStringLiteral("Strikeout"),
                      LetterIcon(QStringLiteral("S"), strike), true);
  fLeft = button("btnRTF_LeftAlign", QStringLiteral("Align left"),
                 LetterIcon(QStringLiteral("\u2261"), font()), true);
  fCenter = button("btnRTF_CenterAlign", QStringLiteral("Center"),
                   LetterIcon(QStringLiteral("\u2263"), font()), true);
  fRight = button("btnRTF_RightAlign", QStringLiteral("Align right"),
                  LetterIcon(QStringLiteral("\u2262"), font()), true);
  auto* alignment = new QButtonGroup(this);
  alignment->setExclusive(true);
  // Tags 0, 2, 1: left, centre, right.
  alignment->addButton(fLeft, 0);
  alignment->addButton(fCenter, 2);
  alignment->addButton(fRight, 1);
  fLeft->setChecked(true);
  fBullets = button("btnRTF_FontBullets", QStringLiteral("Bulleted list"),
                    LetterIcon(QStringLiteral("\u2022"), bold), true);
  fColor = button("colorbtnRTF_FontColor", QStringLiteral("Font color"), QIcon(), false);
  // The button has two parts: a click on its face applies the current colour again, the arrow
  // opens the menu.
  fColor->setPopupMode(QToolButton::MenuButtonPopup);
  auto* colors = new QMenu(fColor);
  QAction* other = colors->addAction(LangConst("cMsg457"));
  QAction* none = colors->addAction(LangConst("cMsg456"));
  QAction* html = colors->addAction(LangConst("cMsg512"));
  fColor->setMenu(colors);
  auto* load = button("btnRTF_LoadFromFile", QStringLiteral("Load from file..."), QIcon(), false);
  load->setText(QStringLiteral("Load from file..."));
  load->setToolButtonStyle(Qt::ToolButtonTextOnly);
  auto* paste = button("btnRTF_Paste", QStringLiteral("Paste"), QIcon(), false);
  paste->setText(QStringLiteral("Paste"));
  paste->setToolButtonStyle(Qt::ToolButtonTextOnly);
  auto* copy = button("btnRTF_Copy", QStringLiteral("Copy as RTF"), QIcon(), false);
  copy->setText(QStringLiteral("Copy as RTF"));
  copy->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // Paints the first swatch. It needs fColor to exist already and, as it goes through Merge, the
  // editor as well.
  SetColor(Qt::black);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  row->addWidget(fFontName);
  row->addWidget(fFontSize);
  for (QWidget* w :
       std::initializer_list<QWidget*>{fBold, fItalic, fUnderline, fStrikeOut, fColor, fLeft,
                                       fCenter, fRight, fBullets, load, paste, copy})
    row->addWidget(w);
  row->addStretch(1);

  connect(fFontName, &QComboBox::currentTextChanged, this, [this](const QString& name) {
    Merge([name](QTextCharFormat& f) { f.setFontFamilies({name}); });
  });
  // The signal comes with every keystroke in the editable box. A text that gives no positive
  // number changes nothing, as a point size must be above zero.
  connect(fFontSize, &QComboBox::currentTextChanged, this, [this](const QString& text) {
    const int size = StrToIntLenient(text);
    if (size > 0) Merge([size](QTextCharFormat& f) { f.setFontPointSize(size); });
  });
  connect(fBold, &QToolButton::toggled, this, [this](bool on) {
    Merge([on](QTextCharFormat& f) { f.setFontWeight(on ? QFont::Bold : QFont::Normal); });
  });
  connect(fItalic, &QToolButton::toggled, this,
          [this](bool on) { Merge([on](QTextCharFormat& f) { f.setFontItalic(on); }); });
  connect(fUnderline, &QToolButton::toggled, this,
          [this](bool on) { Merge([on](QTextCharFormat& f) { f.setFontUnderline(on); }); });
  connect(fStrikeOut, &QToolButton::toggled, this,
          [this](bool on) { Merge([on](QTextCharFormat& f) { f.setFontStrikeOut(on); }); });
  // idClicked comes from a user's click only, so the setChecked calls in SetFromSelection do not
  // get here.
  connect(alignment, &QButtonGroup::idClicked, this, [this](int tag) {
    SetAlignment(tag == 2 ? Qt::AlignHCenter : tag == 1 ? Qt::AlignRight : Qt::AlignLeft);
  });
  connect(fBullets, &QToolButton::toggled, this, [this](bool on) { SetBullets(on); });
  connect(fColor, &QToolButton::clicked, this, [this] { SetColor(fCurrentColor); });
  connect(other, &QAction::triggered, this, [this] {
    const QColor chosen = QColorDialog::getColor(fCurrentColor, this);
    if (chosen.isValid()) SetColor(chosen);
  });
  connect(none, &QAction::triggered, this, [this] { SetColor(QColor()); });
  connect(html, &QAction::triggered, this, [this] {
    QString text;
    if (!AskHtmlColor || !AskHtmlColor(text)) return;
    // TColor keeps red in the lowest byte, then green, then blue: red 255, green 128, blue 0 gives
    // 255 + 128 * 256 = 33023. The result is taken apart in the same order below.
    const TColor current = static_cast<TColor>(fCurrentColor.red() | fCurrentColor.green() << 8 |
                                               fCurrentColor.blue() << 16);
    const TColor color = HTMLColorToColor(text, current);
    SetColor(QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF));
  });
  connect(load, &QToolButton::clicked, this, [this] {
    // A callback that was cleared counts as a cancelled dialog.
    const QString file = AskFileToLoad ? AskFileToLoad() : QString();
    if (!file.isEmpty()) LoadFromFile(file);
  });
  connect(paste, &QToolButton::clicked, this, [this] { PasteRtf(); });
  connect(copy, &QToolButton::clicked, this, [this] { CopyAsRtf(); });
  connect(fEditor, &QTextEdit::cursorPositionChanged, this, [this] { SetFromSelection(); });
}

QStringList TRichTextToolBar::FontSizes() {
  QStringList sizes;
  for (int size :
       {4,  5,  6,  7,  8,  9,  10, 11, 12, 14, 16, 18, 20, 22, 24,  26,  28,  30,  32, 34,
        36, 38, 40, 44, 48, 52, 56, 60, 64, 68, 72, 80, 88, 96, 104, 120, 136, 152, 168})
    sizes.append(QString::number(size));
  return sizes;
}

// Searches by object name, the first argument given to the button helper in the constructor; null
// when no button has that name.
QAbstractButton* TRichTextToolBar::Button(const char* name) const {
  return findChild<QAbstractButton*>(QLatin1String(name));
}

// The change is made on an empty format, so only the properties it sets are merged. Making a
// partly italic selection bold therefore leaves the italics as they are.
void TRichTextToolBar::Merge(const std::function<void(QTextCharFormat&)>& change) {
  // SetFromSelection sets the controls one by one and each may signal; without this test the
  // format at the cursor would be written over the whole selection.
  if (fUpdating) return;
  QTextCharFormat format;
  change(format);
  QTextCursor cursor = fEditor->textCursor();
  if (cursor.hasSelection())
    cursor.mergeCharFormat(format);
  else
    fEditor->mergeCurrentCharFormat(format);
}

void TRichTextToolBar::SetAlignment(Qt::Alignment alignment) {
  if (fUpdating) return;
  fEditor->setAlignment(alignment);
}

void TRichTextToolBar::SetBullets(bool on) {
  if (fUpdating) return;
  QTextCursor cursor = fEditor->textCursor();
  if (on) {
    // A block that is already in a list stays there instead of starting a second list.
    if (cursor.currentList() == nullptr) cursor.createList(QTextListFormat::ListDisc);
  } else if (QTextList* list = cursor.currentList()) {
    list->remove(cursor.block());
    // QTextList::remove adds the list's indent to the block, so the format is read after the
    // removal and its indent set back to 0; otherwise the paragraph would stay shifted to the
    // right.
    QTextBlockFormat block = cursor.blockFormat();
    block.setIndent(0);
    cursor.setBlockFormat(block);
  }
}

void TRichTextToolBar::SetColor(const QColor& color) {
  // The swatch needs a real colour, so an invalid one is shown as black and black becomes the
  // start colour of the next dialog.
  fCurrentColor = color.isValid() ? color : QColor(Qt::black);
  QPixmap swatch(16, 16);
  swatch.fill(fCurrentColor);
  fColor->setIcon(QIcon(swatch));
  Merge([color](QTextCharFormat& f) {
    if (color.isValid())
      f.setForeground(color);
    else
      f.clearForeground();
  });
}

void TRichTextToolBar::SetFromSelection() {
  fUpdating = true;
  const QTextCursor cursor = fEditor->textCursor();
  const QTextCharFormat format = fEditor->currentCharFormat();
  // Weights below bold, such as demi-bold, leave the button up; ToRtf draws the line at the same
  // weight.
  fBold->setChecked(format.fontWeight() >= QFont::Bold);
  fItalic->setChecked(format.fontItalic());
  fUnderline->setChecked(format.fontUnderline());
  fStrikeOut->setChecked(format.fontStrikeOut());
  fBullets->setChecked(cursor.currentList() != nullptr);
  if (format.fontPointSize() > 0)
    fFontSize->setCurrentText(QString::number(qRound(format.fontPointSize())));
  const QStringList families = format.fontFamilies().toStringList();
  const QString family =
      families.isEmpty() ? fEditor->document()->defaultFont().family() : families.first();
  // The comparison ignores case. A family that is not installed is not found, and the box then
  // keeps its previous entry.
  const int index = fFontName->findText(family, Qt::MatchFixedString);
  if (index >= 0) fFontName->setCurrentIndex(index);
  const Qt::Alignment alignment = fEditor->alignment();
  (alignment & Qt::AlignHCenter ? fCenter
   : alignment & Qt::AlignRight ? fRight
                                : fLeft)
      ->setChecked(true);
  if (format.foreground().style() != Qt::NoBrush) {
    fCurrentColor = format.foreground().color();
    QPixmap swatch(16, 16);
    swatch.fill(fCurrentColor);
    fColor->setIcon(QIcon(swatch));
  }
  fUpdating = false;
}

// The document receives the result directly, so a caller that must not lose content on an error
// passes a scratch document, as PasteRtf does.
QString TRichTextToolBar::ReadRtf(const QString& rtf, QTextDocument& document) {
  TTextHostImpl host;
  return TRtfReader(host, kRtfReadDpi).Read(rtf, document);
}

void TRichTextToolBar::LoadFromFile(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) {
    ShowQuestion(
        QString(),
        QStringLiteral("The file \"%1\" cannot be read: %2").arg(fileName, file.errorString()), {},
        dbYes, 0, 0, dtError);
    return;
  }
  // The bytes are kept because they serve twice: first for the RTF reader, then as UTF-8 text if
  // the reader reports an error. setPlainText replaces the whole document, including whatever the
  // reader had put there.
  const QByteArray bytes = file.readAll();
  TTextHostImpl host;
  const QString error = TRtfReader(host, kRtfReadDpi).Read(bytes, *fEditor->document());
  if (!error.isEmpty()) {
    // Not RTF: the file's text as it stands.
    fEditor->setPlainText(QString::fromUtf8(bytes));
  }
}

void TRichTextToolBar::PasteRtf() {
  const QString text = UserInteraction().GetClipboardText();
  if (text.isEmpty()) return;
  // Leading white space is ignored for the test only; the reader and the plain insertion get the
  // text unchanged.
  if (text.trimmed().startsWith(QLatin1String("{\\rtf"))) {
    // The RTF source becomes formatted text at the cursor.
    QTextDocument pasted;
    // On a read error control falls through to insertText, so the source appears as plain text;
    // the editor has not been touched up to then.
    if (ReadRtf(text, pasted).isEmpty()) {
      fEditor->textCursor().insertFragment(QTextDocumentFragment(&pasted));
      return;
    }
  }
  fEditor->textCursor().insertText(text);
}

void TRichTextToolBar::CopyAsRtf() {
  UserInteraction().SetClipboardText(ToRtf(*fEditor->document()));
}

// The body is written first, because walking the runs is what fills the font and colour tables;
// the header with both tables is put in front at the end.
QString TRichTextToolBar::ToRtf(const QTextDocument& document) {
  QStringList fonts;
  QList<QColor> colors;
  QString body;
  // The position of the value in its table, appended when it is not there yet.
  const auto indexIn = [](auto& table, const auto& value) {
    qsizetype index = table.indexOf(value);
    if (index < 0) {
      table.append(value);
      index = table.size() - 1;
    }
    return index;
  };
  const auto fontIndex = [&](const QString& family) { return indexIn(fonts, family); };
  // 0 is the automatic colour.
  const auto colorIndex = [&](const QColor& color) { return indexIn(colors, color) + 1; };
  const QString defaultFamily = document.defaultFont().family();
  // Registered before any run so that the default family gets index 0, the font that \deff0 names
  // in the header.
  fontIndex(defaultFamily);
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    // \pard resets the paragraph properties; without it the bullet indent of one paragraph would
    // carry over to the next.
    body += QStringLiteral("\\pard");
    const Qt::Alignment alignment = block.blockFormat().alignment();
    body += alignment & Qt::AlignHCenter ? QStringLiteral("\\qc")
            : alignment & Qt::AlignRight ? QStringLiteral("\\qr")
                                         : QStringLiteral("\\ql");
    // \pntext holds a ready bullet for readers that do not know \pn. The indents are in twips,
    // 1440 to the inch: the text stands a quarter inch in (360) and the first line goes back by as
    // much, which puts the bullet at the margin.
    if (block.textList())
      body += QStringLiteral(
          "{\\pntext\\u8226?\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb\\u8226?}}"
          "\\fi-360\\li360");
    body += u' ';
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.isValid()) continue;
      const QTextCharFormat f = fragment.charFormat();
      const QStringList families = f.fontFamilies().toStringList();
      QString run = QStringLiteral("{\\f%1").arg(
          fontIndex(families.isEmpty() ? defaultFamily : families.first()));
      // \fs counts half points, so 10.5 points are written as \fs21. A run without a point size
      // gets no \fs.
      if (f.fontPointSize() > 0) run += QStringLiteral("\\fs%1").arg(qRound(f.fontPointSize() * 2));
      if (f.fontWeight() >= QFont::Bold) run += QStringLiteral("\\b");
      if (f.fontItalic()) run += QStringLiteral("\\i");
      if (f.fontUnderline()) run += QStringLiteral("\\ul");
      if (f.fontStrikeOut()) run += QStringLiteral("\\strike");
      if (f.foreground().style() != Qt::NoBrush)
        run += QStringLiteral("\\cf%1").arg(colorIndex(f.foreground().color()));
      // The braces keep the run's formatting from reaching the next run. The space ends the last
      // control word; without it the text "12" after \b would be read as its parameter.
      body += run + u' ' + RtfEscaped(fragment.text()) + u'}';
    }
    // \par separates paragraphs, so the last one gets none; otherwise reading the text back would
    // add an empty paragraph.
    if (block.next().isValid()) body += QStringLiteral("\\par\n");
  }
  QString rtf = QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl");
  for (qsizetype i = 0; i < fonts.size(); ++i)
    rtf += QStringLiteral("{\\f%1 %2;}").arg(i).arg(RtfEscaped(fonts[i]));
  // The lone semicolon is the empty entry 0, so the first collected colour is entry 1, matching
  // the + 1 in colorIndex.
  rtf += QStringLiteral("}{\\colortbl;");
  for (const QColor& color : colors)
    rtf += QStringLiteral("\\red%1\\green%2\\blue%3;")
               .arg(color.red())
               .arg(color.green())
               .arg(color.blue());
  // The body is joined with + and not put in by arg(), so a text such as "%1" in the document
  // stays as it is.
  rtf += QStringLiteral("}\n") + body + QStringLiteral("}");
  return rtf;
}

}  // namespace kp
