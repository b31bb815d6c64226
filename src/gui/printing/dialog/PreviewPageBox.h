// The page box of the print dialog: shows the picture of the current page that the dialog drew;
// its paint event never draws the page itself.
#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

namespace kp {

class TPreviewPageBox : public QWidget {
 public:
  explicit TPreviewPageBox(QWidget* parent = nullptr);

  // The picture of the part of the box at `at` (box coordinates).
  void SetPicture(QImage picture, QPoint at = {});
  const QImage& Picture() const { return fPicture; }
  QPoint PictureAt() const { return fPictureAt; }
  // The part of the box inside its parent, in box coordinates: what a picture has to cover.
  QRect VisiblePart() const;
  // Run by every paint event (the dialog re-arms its draw timer).
  std::function<void()> OnPaint;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage fPicture;
  QPoint fPictureAt;
};

}  // namespace kp
