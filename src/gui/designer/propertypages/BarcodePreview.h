// The live picture of the barcode page: a barcode element drawn through the label's render
// path, as the print draws it, or the encoder's error text in its place.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>

namespace kp {

class TLabelElement;

// Draws a copy of the element's barcode settings with the text as its data into an image of
// that size (white, 96 dots per inch, for a printer of 600). The error text of a value the
// symbology cannot encode, else empty.
QString RenderBarcodePreview(const TLabelElement& settings, const QString& text, const QSize& size,
                             QImage& image);

class TBarcodePreview : public QWidget {
 public:
  explicit TBarcodePreview(QWidget* parent = nullptr);

  // Draws the settings with the text; an empty text clears the picture.
  void Draw(const TLabelElement& settings, const QString& text);
  void Clear();
  const QImage& Image() const { return image_; }
  // The encoder's error of the last drawing; empty when the symbol was drawn.
  const QString& Error() const { return error_; }

  // Called after a resize, so that the page draws again at the new size.
  std::function<void()> OnResized;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QImage image_;
  QString error_;
};

}  // namespace kp
