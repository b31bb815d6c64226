// The corners and edges of an element's polygon: the common base, a side and a point.
#pragma once

#include <memory>

namespace kp {

class TLabelElement;

// Base of points and sides: the owner link and the change report to the element.
class TLabelElementProperties {
 public:
  explicit TLabelElementProperties(TLabelElement* owner) : fOwner(owner) {}
  TLabelElementProperties(const TLabelElementProperties&) = delete;
  TLabelElementProperties& operator=(const TLabelElementProperties&) = delete;
  virtual ~TLabelElementProperties() = default;

  TLabelElement* Owner() const { return fOwner; }
  void SetOwner(TLabelElement* owner) { fOwner = owner; }

  virtual void Clear() {}
  // The base clears; the kinds then copy from a source of their own kind and raise
  // TException "Invalid class typecast" for another kind.
  virtual void Assign(const TLabelElementProperties& source);
  // A new, cleared item of the same kind owned by `owner`.
  virtual std::unique_ptr<TLabelElementProperties> CreateNew(TLabelElement* owner) const = 0;

  int LabelTemplateVersion() const;

 protected:
  void DoOnChange();

 private:
  TLabelElement* fOwner = nullptr;  // not owned
};

class TLabelElementSide : public TLabelElementProperties {
 public:
  explicit TLabelElementSide(TLabelElement* owner) : TLabelElementProperties(owner) { Clear(); }
  ~TLabelElementSide() override { Clear(); }

  bool Visible() const { return fVisible; }
  void SetVisible(bool value);

  void Clear() override;
  void Assign(const TLabelElementProperties& source) override;
  std::unique_ptr<TLabelElementProperties> CreateNew(TLabelElement* owner) const override;

 private:
  bool fVisible = true;
};

// LocationX and LocationY are fractions of the element box: 0 or more from the left (top)
// edge, a negative value from the right (bottom) edge, so -0.25 lies three quarters across.
class TLabelElementPoint : public TLabelElementProperties {
 public:
  explicit TLabelElementPoint(TLabelElement* owner) : TLabelElementProperties(owner) { Clear(); }
  TLabelElementPoint(TLabelElement* owner, float x, float y)
      : TLabelElementProperties(owner), fLocationX(x), fLocationY(y) {}
  ~TLabelElementPoint() override { Clear(); }

  float LocationX() const { return fLocationX; }
  void SetLocationX(float value);
  float LocationY() const { return fLocationY; }
  void SetLocationY(float value);

  void Clear() override;
  void Assign(const TLabelElementProperties& source) override;
  std::unique_ptr<TLabelElementProperties> CreateNew(TLabelElement* owner) const override;

 private:
  float fLocationX = 0;
  float fLocationY = 0;
};

}  // namespace kp
