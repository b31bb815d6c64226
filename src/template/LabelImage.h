// A picture stored in the label as an element's static background image.
#pragma once

#include <QByteArray>
#include <QImage>

namespace kp {

class TLabelElement;

class TLabelImage {
 public:
  explicit TLabelImage(TLabelElement* owner);
  TLabelImage(const TLabelImage&) = delete;
  TLabelImage& operator=(const TLabelImage&) = delete;
  ~TLabelImage();

  TLabelElement* Owner() const { return fOwner; }
  void SetOwner(TLabelElement* owner) { fOwner = owner; }

  // A null image when none is held.
  const QImage& GPImage() const { return fImage; }
  bool HasImage() const { return !fImage.isNull(); }
  // Holds the given image (a null one releases it); reports a change even when the image is
  // the one already held. `format` is the name of the file format the picture was decoded
  // from ("png", "jpeg", ...); empty for a picture made in memory.
  void SetGPImage(const QImage& image, const QByteArray& format = {});
  // The file format the held picture came from; empty when made in memory or none is held.
  QByteArray Format() const { return fFormat; }

  // Releases the image and reports a change.
  void Clear();
  // Holds a pixel copy of the source's image, never the source's own data.
  void Assign(const TLabelImage& source);

 private:
  void DoOnChange();

  TLabelElement* fOwner = nullptr;  // not owned
  QImage fImage;
  QByteArray fFormat;
};

}  // namespace kp
