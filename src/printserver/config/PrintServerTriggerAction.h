// The actions a print-server trigger runs after a successful execution: the base with its
// condition formula, and the file operation, the one kind of action there is. The print server
// carries them out (printserver/TriggerFileOperations.h).
#pragma once

#include "foundation/JsonHelpers.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace kp {

enum TPrintServerTriggerActionType : std::uint8_t {
  patFileOperation = 0,
  patNone = 1,  // no known action
};

enum TFileOperation : std::uint8_t {
  foDeleteFile,
  foEmptyFile,
  foCreateFile,
  foAppendFile,
  foRewriteFile,
  foCopyFile,
  foNone,  // nothing happens
};

class TPrintServerTriggerAction {
 public:
  TPrintServerTriggerAction() = default;
  virtual ~TPrintServerTriggerAction() = default;
  TPrintServerTriggerAction(const TPrintServerTriggerAction&) = delete;
  TPrintServerTriggerAction& operator=(const TPrintServerTriggerAction&) = delete;

  // A new action of that type, or none for an unknown type.
  static std::unique_ptr<TPrintServerTriggerAction> CreateByType(int type);
  // "fileOperation", or its translated caption; empty for other types.
  static QString TypeToStr(int type, bool caption);
  // patFileOperation for exactly "fileOperation", else patNone.
  static TPrintServerTriggerActionType StrToType(const QString& text);

  virtual void Assign(const TPrintServerTriggerAction& source);
  virtual bool IsDifferent(const TPrintServerTriggerAction& other) const;
  // A new action of the same type with the same settings.
  std::unique_ptr<TPrintServerTriggerAction> Clone() const;

  // The keys of the action object in the order in which they are written; the reader keeps a
  // field whose key is missing, except those the file form defines as false when absent.
  virtual void ToJSON(Json& obj) const;
  virtual void FromJSON(const Json& obj);

  TPrintServerTriggerActionType ActionType = patNone;
  bool Enabled = false;
  QString Name;
  QString Description;
  QString Condition = QStringLiteral("#formula#");  // always a formula with its marker
  bool IgnoreFailure = false;
  QString ActionId = QStringLiteral("1");  // written into the trigger log, never into the file
};

class TPrintServerTriggerAction_FileOperation : public TPrintServerTriggerAction {
 public:
  TPrintServerTriggerAction_FileOperation() { ActionType = patFileOperation; }

  static QString OperationToStr(TFileOperation operation);
  // Exact match of an operation's text, else foNone.
  static TFileOperation StrToOperation(const QString& text);

  void Assign(const TPrintServerTriggerAction& source) override;
  bool IsDifferent(const TPrintServerTriggerAction& other) const override;
  void ToJSON(Json& obj) const override;
  void FromJSON(const Json& obj) override;

  TFileOperation Operation = foNone;
  QString Path;
  QString Content;
  int Encoding = 65001;
  QString PathTo;  // the target of a copy
};

}  // namespace kp
