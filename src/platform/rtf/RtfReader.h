// Our RTF reader into a QTextDocument: the font table and fonts, sizes, bold, italic,
// underline, strike-out, the colour table and colours, paragraphs with alignment, indents,
// spacing, line spacing and tab stops, tables, Unicode and code-page escapes, and PNG, JPEG
// and Windows and enhanced metafile pictures. Destinations it does not show (style sheet,
// information, headers, fields' instructions, unknown ignorable groups) are skipped.
#pragma once

#include <QByteArray>
#include <QString>

class QTextDocument;

namespace kp {

class TTextHostImpl;

class TRtfReader {
 public:
  // Groups nested deeper than this make the text unreadable.
  static constexpr int kMaxGroupDepth = 512;

  // The host gives the formats of text that the RTF does not format and hears of the
  // document's changes to them (its default font and tab distance). Twip lengths become
  // document units at lengthDpi.
  TRtfReader(TTextHostImpl& host, double lengthDpi);

  // Replaces the document's content. Empty on success, else why the text cannot be read (the
  // document is then empty). A truncated text gives what it holds.
  QString Read(const QString& rtf, QTextDocument& document);
  // Bytes above 127 outside escapes are characters of the document's code page.
  QString Read(const QByteArray& rtf, QTextDocument& document);

 private:
  QString ReadText(const QString& rtf, bool bytes, QTextDocument& document);

  TTextHostImpl& fHost;
  double fLengthDpi;
};

}  // namespace kp
