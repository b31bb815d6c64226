// The PDF object writer's long documents: offsets and kids kept in temporary files give the
// same table and page tree as those kept in memory.

#include "print/pdf/PdfObjectWriter.h"

#include <QBuffer>
#include <QDateTime>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <poppler-qt6.h>

#include <memory>

namespace kp {
namespace {

// A document of `pages` pages, page k of width 10 + k points, one object reserved before the
// pages and written after them, on a writer keeping `kept` entries in memory.
QByteArray Document(int pages, int kept) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  TPdfObjectWriter out(buffer, kept);
  const int late = out.NewObject();
  for (int k = 0; k < pages; ++k) {
    const int content = out.BeginObject();
    out.WriteStream({}, "0 0 1 1 re f");
    const int page = out.BeginObject();
    out.Write("<< /Type /Page /Parent " +
              TPdfObjectWriter::Reference(TPdfObjectWriter::kPagesObject) + " /MediaBox [0 0 " +
              QByteArray::number(10 + k) + " 20] /Contents " +
              TPdfObjectWriter::Reference(content) + " /Resources " +
              TPdfObjectWriter::Reference(late) + " >>\nendobj\n");
    out.AddPage(page);
  }
  out.BeginObject(late);
  out.Write("<< >>\nendobj\n");
  EXPECT_EQ(out.PageCount(), pages);
  // A date of its own: documents compared byte for byte must not straddle a second.
  TPdfDocumentInfo info;
  info.CreationDate = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
  EXPECT_EQ(out.Finish(info), QString());
  return bytes;
}

// Every cross-reference entry after the free one points at its own object's start.
void ExpectTableRight(const QByteArray& pdf) {
  const QRegularExpressionMatch start =
      QRegularExpression(QStringLiteral("startxref\\n(\\d+)\\n%%EOF\\n$"))
          .match(QString::fromLatin1(pdf));
  ASSERT_TRUE(start.hasMatch());
  const qsizetype xref = start.captured(1).toLongLong();
  ASSERT_TRUE(pdf.mid(xref).startsWith("xref\n0 "));
  const qsizetype line = pdf.indexOf('\n', xref + 5);
  const int size = pdf.mid(xref + 7, line - xref - 7).toInt();
  const qsizetype entries = line + 1 + 20;  // after the free entry
  for (int n = 1; n < size; ++n) {
    const qsizetype offset = pdf.mid(entries + (n - 1) * 20, 10).toLongLong();
    ASSERT_TRUE(pdf.mid(offset).startsWith(QByteArray(QByteArray::number(n) + " 0 obj\n")))
        << "object " << n;
  }
}

TEST(PdfObjectWriterTest, LongDocumentsKeptInFilesEqualThoseKeptInMemory) {
  struct TCase {
    int pages;
    int kept;
  };
  // kept entries: all in memory; spilled several times, the kids too; one entry at a time.
  for (const TCase c : {TCase{40, 1 << 16}, TCase{40, 4}, TCase{41, 7}, TCase{5, 1}}) {
    SCOPED_TRACE(testing::Message() << c.pages << " pages, " << c.kept << " kept");
    const QByteArray pdf = Document(c.pages, c.kept);
    ExpectTableRight(pdf);
    const std::unique_ptr<Poppler::Document> document(Poppler::Document::loadFromData(pdf));
    ASSERT_TRUE(document);
    ASSERT_EQ(document->numPages(), c.pages);
    for (int k = 0; k < c.pages; ++k) {
      const std::unique_ptr<Poppler::Page> page(document->page(k));
      ASSERT_TRUE(page);
      EXPECT_DOUBLE_EQ(page->pageSizeF().width(), 10 + k);
    }
    // Apart from the document's id, the bytes are those of the writer keeping all in memory.
    const auto withoutId = [](QByteArray bytes) { return bytes.left(bytes.indexOf("/ID [")); };
    EXPECT_EQ(withoutId(pdf), withoutId(Document(c.pages, 1 << 16)));
  }
}

}  // namespace
}  // namespace kp
