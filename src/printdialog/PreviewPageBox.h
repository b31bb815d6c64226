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

  void SetPicture(QImage picture);
  const QImage& Picture() const { return fPicture; }
  // Run by every paint event (the dialog re-arms its draw timer).
  std::function<void()> OnPaint;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage fPicture;
};

}  // namespace kp
