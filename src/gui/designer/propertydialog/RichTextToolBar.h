// The rich-text tool bar of the data source page: font name and size, colour, bold, italic,
// underline, strike-out, bullets and alignment of the editor's selection (or of what is typed
// next), loading a file, pasting RTF source as formatted text and copying the text as RTF.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QComboBox;
class QTextCharFormat;
class QTextDocument;
class QTextEdit;
class QToolButton;

namespace kp {

class TRichTextToolBar : public QWidget {
 public:
  TRichTextToolBar(QTextEdit* editor, QWidget* parent = nullptr);

  // The sizes offered in the size box.
  static QStringList FontSizes();
  // The document as RTF: font and colour tables, paragraphs with alignment and bullets, runs
  // with font, size, style and colour; characters beyond ASCII as \u escapes.
  static QString ToRtf(const QTextDocument& document);
  // The RTF read into the document (our RTF reader); an error text, empty on success.
  static QString ReadRtf(const QString& rtf, QTextDocument& document);

  // The tool bar from the selection (or the typing position); its handlers do nothing meanwhile.
  void SetFromSelection();
  void LoadFromFile(const QString& fileName);
  void PasteRtf();
  void CopyAsRtf();

  QComboBox* FontName() const { return fFontName; }
  QComboBox* FontSize() const { return fFontSize; }
  QAbstractButton* Button(const char* name) const;
  QToolButton* ColorButton() const { return fColor; }

  // Asks for the file of "Load from file..."; empty when cancelled.
  std::function<QString()> AskFileToLoad;
  // Asks for a colour text for "HTML color..."; false when cancelled.
  std::function<bool(QString& text)> AskHtmlColor;

 private:
  // The format merged into the selection, or into the typing format without one.
  void Merge(const std::function<void(QTextCharFormat&)>& change);
  void SetAlignment(Qt::Alignment alignment);
  void SetBullets(bool on);
  void SetColor(const QColor& color);

  QTextEdit* fEditor;
  bool fUpdating = false;  // true while the bar is set from the selection
  QComboBox* fFontName = nullptr;
  QComboBox* fFontSize = nullptr;
  QToolButton* fBold = nullptr;
  QToolButton* fItalic = nullptr;
  QToolButton* fUnderline = nullptr;
  QToolButton* fStrikeOut = nullptr;
  QToolButton* fLeft = nullptr;
  QToolButton* fCenter = nullptr;
  QToolButton* fRight = nullptr;
  QToolButton* fBullets = nullptr;
  QToolButton* fColor = nullptr;
  QColor fCurrentColor = Qt::black;
};

}  // namespace kp
