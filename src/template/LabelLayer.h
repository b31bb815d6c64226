// One layer of a design: a name and an optional visibility condition for its elements.
#pragma once

#include <QString>
#include "foundation/JsonHelpers.h"

namespace kp {

class TDesign;

class TLabelLayer {
 public:
  explicit TLabelLayer(TDesign* owner);
  TLabelLayer(const TLabelLayer&) = delete;
  TLabelLayer& operator=(const TLabelLayer&) = delete;
  ~TLabelLayer();

  TDesign* Owner() const { return fOwner; }
  void SetOwner(TDesign* owner) { fOwner = owner; }

  QString Name() const { return fName; }
  void SetName(const QString& value);
  // The layer is shown only when its formula yields true.
  bool ConditionalVisibility() const { return fConditionalVisibility; }
  void SetConditionalVisibility(bool value);
  QString ConditionalVisibilityFormula() const { return fConditionalVisibilityFormula; }
  void SetConditionalVisibilityFormula(const QString& value);

  void Clear();
  void Assign(const TLabelLayer& source);

  // The object of the label file; error text, always empty.
  QString ToJSON(Json& obj) const;
  int LabelTemplateVersion() const;

 private:
  template <class V>
  void Store(V& field, const V& value);

  TDesign* fOwner = nullptr;  // not owned
  QString fName;
  bool fConditionalVisibility = false;
  QString fConditionalVisibilityFormula;
};

}  // namespace kp
