// The label's own import settings as the model sees them (owned, cleared, copied, stored); the
// print-data layer supplies the real ones, and until then their JSON object is kept as read.
#pragma once

#include "foundation/JsonHelpers.h"

#include <QString>

#include <functional>

namespace kp {

class TLabelTemplate;

class ILabelImportSettings {
 public:
  virtual ~ILabelImportSettings() = default;

  // The owning label; the label empties the link before it frees the settings.
  virtual TLabelTemplate* Owner() const = 0;
  virtual void SetOwner(TLabelTemplate* owner) = 0;
  virtual void Clear() = 0;
  // A deep copy; the settings never share state with the source.
  virtual void Assign(const ILabelImportSettings& source) = 0;
  // Fills the given object with the settings' JSON form; error text, empty on success.
  virtual QString ToJSON(Json& obj) const = 0;
  // Reads the settings' JSON object; none when the label has none. Error text.
  virtual QString FromJSON(const Json* obj) = 0;
  // Replaces the after-import script of every data source by convert(script) (the label
  // upgrade rewrites old script calls this way).
  virtual void ConvertAfterImportScripts(const std::function<QString(const QString&)>& convert) = 0;
};

// Keeps the import settings as the JSON object they were read from.
class TStoredImportSettings : public ILabelImportSettings {
 public:
  explicit TStoredImportSettings(TLabelTemplate* owner = nullptr) : fOwner(owner) {}

  TLabelTemplate* Owner() const override { return fOwner; }
  void SetOwner(TLabelTemplate* owner) override { fOwner = owner; }
  void Clear() override { fSettings = Json::object(); }
  void Assign(const ILabelImportSettings& source) override;
  QString ToJSON(Json& obj) const override;
  QString FromJSON(const Json* obj) override;
  // Nothing: the JSON is written back as it was read.
  void ConvertAfterImportScripts(const std::function<QString(const QString&)>& convert) override;

  const Json& Settings() const { return fSettings; }

 private:
  TLabelTemplate* fOwner = nullptr;  // not owned
  Json fSettings = Json::object();
};

}  // namespace kp
