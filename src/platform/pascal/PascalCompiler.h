// Compiles a Pascal script in one pass into the node tree of a TPascalProgram, resolving every
// name against the script's scopes, the host library and the run-time library; also parses the
// declarations hosts register functions, members and types with.
#pragma once

#include "platform/pascal/PascalError.h"
#include "platform/pascal/PascalLexer.h"
#include "platform/pascal/PascalNode.h"
#include "platform/pascal/PascalProgram.h"
#include "platform/pascal/PascalType.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace kp {

// Declares a one-pass compiler built around a token array and a single cursor: methods for
// declarations, statements and expressions call one another, each going on from the token where
// the last one stopped. They share that cursor, the open scopes, the routine contexts and the
// program being built, so the order of calls decides what a name or token means. Compile runs this
// over a whole script against a read-only library. The static helpers use the same parsing for one
// registered declaration, and they need a library they can write to.
class TPascalLibrary;

// A declaration as hosts register it: "function Name(A: string): variant;", "constructor
// Create;", "property Items[Index: Integer]: TJSONValue; default".
struct TPascalHeading {
  enum class Kind : quint8 { Function, Procedure, Constructor, Property };
  Kind kind = Kind::Procedure;
  QString name;
  TPascalSignature signature;  // properties: index parameters and the property type
  // For "property Items[Index: Integer]: TJSONValue; default" the kind is Property, the name is
  // Items, the signature holds Index and TJSONValue, and this flag is true.
  bool isDefault = false;
};

// Cursor, scopes and the half-built program are plain members without a lock, so each thread needs
// a compiler of its own; the const library can be shared between them.
class TPascalCompiler {
 public:
  // The source is kept by reference, so the string must outlive the compiler; a temporary would be
  // gone once the constructor's full expression ends.
  TPascalCompiler(std::shared_ptr<const TPascalLibrary> library, const QString& source);
  // Defined out of line because TScope and TRoutineContext are incomplete here, and the unique_ptr
  // members need the full types to delete them.
  ~TPascalCompiler();
  TPascalCompiler(const TPascalCompiler&) = delete;
  TPascalCompiler& operator=(const TPascalCompiler&) = delete;

  // The compiled program, or none with the messages (the first error stops compiling).
  std::shared_ptr<const TPascalProgram> Compile(std::vector<TPascalMessage>& messages);

  // Registration helpers: types the declarations need are handed to the library.
  static QString ParseHeading(TPascalLibrary& library, const QString& text,
                              TPascalHeading& heading);
  // Takes the library non-const, unlike the constructor, because parsing a declaration can add
  // types to it.
  static QString ParseTypeDeclaration(TPascalLibrary& library, const QString& name,
                                      const QString& text, const TPascalType*& type);

 private:
  struct TSymbol;
  struct TScope;
  struct TRoutineContext;
  // Has no base class, so a handler for std::exception would let it pass; a catch has to name this
  // type.
  struct ECompile {
    TPascalPos pos;
    QString text;
  };

  // tokens
  const TPascalToken& Tok() const { return tokens_[index_]; }
  const TPascalToken& PeekTok(size_t ahead = 1) const;
  // Stays on the last token instead of running off the end: with three tokens the index stops at
  // 2. Adding 1 on the left, rather than subtracting it from size(), also keeps an empty array
  // from wrapping round to a huge unsigned number.
  void Next() {
    if (index_ + 1 < tokens_.size()) ++index_;
  }
  bool Is(TPascalTok kind) const { return Tok().kind == kind; }
  bool IsWord(const char* word) const;
  bool Accept(TPascalTok kind);
  void Expect(TPascalTok kind);
  QString ExpectIdent();
  // Being noreturn, it lets a caller with a result type end on it without a dummy return; an
  // implementation that came back would be undefined behaviour.
  [[noreturn]] void Fail(TPascalPos pos, const QString& text) const;
  [[noreturn]] void Mismatch(TPascalPos pos) const;
  void Tokenize();

  // declarations
  void ParseProgram();
  void ParseUses();
  void ParseDeclarations();
  void ParseConstSection();
  void ParseTypeSection();
  void ParseVarSection();
  void ParseRoutine(bool isFunction);
  void ParseParams(TPascalSignature& signature, TPascalTok closing);
  const TPascalType* ParseType(const QString& name = QString());
  const TPascalType* ParseParamType();
  const TPascalType* ParseEnumType(const QString& name);
  const TPascalType* ParseRecordType(const QString& name);
  const TPascalType* ParseArrayType(const QString& name);
  const TPascalType* ParseProcedureType(const QString& name);
  // The result is the type, while the two bounds come back through the references, so callers must
  // pass variables for both.
  const TPascalType* ParseOrdinalRange(qint64& low, qint64& high);
  TPascalValue ParseTypedConstant(const TPascalType* type);
  TPascalValue ParseConstValue(const TPascalType* type, TPascalPos& pos,
                               const TPascalType** valueType = nullptr);
  const TPascalType* FindTypeByName(const QString& name) const;
  // Takes over the unique_ptr and returns a plain pointer, the form in which types are passed
  // around here; callers must not delete it.
  const TPascalType* Adopt(std::unique_ptr<TPascalType> type);
  const TPascalType* SetTypeOf(const TPascalType* element);
  const TPascalType* OpenArrayOf(const TPascalType* element);
  const TPascalType* DynArrayOf(const TPascalType* element);
  TPascalExprPtr ParseTypeUse(const TPascalType* type, TPascalPos pos);
  QString ExpectMemberName();
  TPascalExprList ParseIntrinsicArgs(size_t min, size_t max, TPascalPos pos);

  // scopes and slots
  void Declare(const QString& name, TSymbol symbol, TPascalPos pos);
  const TSymbol* FindSymbol(const QString& key, const TScope** where = nullptr) const;
  int AllocSlot(const QString& name, const TPascalType* type, bool init);
  TRoutineContext& Ctx();
  int Level() const;

  // statements
  TPascalStmtPtr ParseStatement();
  void ParseStatementList(TBlockStmt& block);
  TPascalStmtPtr ParseCompound();
  TPascalStmtPtr ParseIf();
  TPascalStmtPtr ParseCase();
  TPascalStmtPtr ParseFor();
  TPascalStmtPtr ParseWhile();
  TPascalStmtPtr ParseRepeat();
  TPascalStmtPtr ParseTry();
  TPascalStmtPtr ParseRaise();
  TPascalStmtPtr ParseWith();
  TPascalStmtPtr ParseExit();
  TPascalStmtPtr ParseSimpleStatement();
  TPascalStmtPtr MakeAssignment(TPascalExprPtr target, TPascalExprPtr value, TPascalPos pos);
  TPascalStmtPtr ParseLoopBody();

  // expressions
  TPascalExprPtr ParseExpression(const TPascalType* expected = nullptr);
  TPascalExprPtr ParseSimpleExpression(const TPascalType* expected);
  TPascalExprPtr ParseTerm(const TPascalType* expected);
  TPascalExprPtr ParseFactor(const TPascalType* expected);
  TPascalExprPtr ParseBracket(const TPascalType* expected);
  TPascalExprPtr ParseIdentifier(const TPascalType* expected, bool statement);
  TPascalExprPtr ParsePostfix(TPascalExprPtr expr, bool statement);
  TPascalExprPtr ParseMember(TPascalExprPtr object, const QString& name, TPascalPos pos);
  TPascalExprPtr ParseClassMember(const TPascalClass* cls, TPascalExprPtr self, const QString& name,
                                  TPascalPos pos);
  TPascalExprList ParseArgs(const TPascalSignature& signature, TPascalPos pos, bool allowBare);
  TPascalExprPtr ParseArg(const TPascalParam& param);
  TPascalExprPtr ParseIntrinsic(const QString& key, TPascalPos pos, bool& handled);
  TPascalExprPtr ParseTypecast(const TPascalType* target, TPascalPos pos);
  TPascalExprPtr CallRoutine(TPascalRoutine* routine, TPascalPos pos, const TPascalType* expected);
  TPascalExprPtr MakeBinary(TPascalTok op, TPascalExprPtr left, TPascalExprPtr right,
                            TPascalPos pos);
  TPascalExprPtr MakeVariantOp(TPascalTok op, TPascalExprPtr left, TPascalExprPtr right,
                               TPascalPos pos);
  TPascalExprPtr Coerce(TPascalExprPtr expr, const TPascalType* target);
  TPascalExprPtr Convert(TPascalExprPtr expr, TPascalConversion conversion,
                         const TPascalType* target);
  TPascalExprPtr ToText(TPascalExprPtr expr);
  TPascalExprPtr ToBoolean(TPascalExprPtr expr);
  TPascalExprPtr ToOrdinal(TPascalExprPtr expr);
  TPascalExprPtr Fold(TPascalExprPtr expr);
  TPascalExprPtr Constant(const TPascalType* type, TPascalValue value, TPascalPos pos);
  bool VarArgCompatible(const TPascalType* formal, const TPascalType* actual) const;

  std::shared_ptr<const TPascalLibrary> library_;
  // library_ points to const, so this pointer is the writable way in; it stays null in an ordinary
  // compile.
  TPascalLibrary* registering_ = nullptr;  // set while parsing a registration declaration
  const QString& source_;
  std::vector<TPascalToken> tokens_;
  // Tok() indexes without a check, so tokens_ must hold at least one token before parsing starts,
  // and this must stay below its size.
  size_t index_ = 0;
  // Writable while it is being built; Compile's return type hands it out as const.
  std::shared_ptr<TPascalProgram> program_;
  // Held through unique_ptr so that a scope keeps its address when the vector grows, and a pointer
  // such as the one FindSymbol reports in "where" still fits.
  std::vector<std::unique_ptr<TScope>> scopes_;
  std::vector<std::unique_ptr<TRoutineContext>> contexts_;
  // Keyed by the address of the element type, not its name or contents, so two types built
  // separately have separate entries even if they look alike.
  QHash<const TPascalType*, const TPascalType*> setTypes_;
  QHash<const TPascalType*, const TPascalType*> openArrays_;
  QHash<const TPascalType*, const TPascalType*> dynArrays_;
  std::unique_ptr<TPascalExec> scratch_;
  bool headingsOnly_ = false;
  int depth_ = 0;  // nesting of expressions and statements, bounded against runaway input
};

}  // namespace kp
