// The compiled form of scripts: expression and statement nodes with every name resolved to a
// frame slot, routine or host function. Expressions have static types and typed evaluators,
// so integer, float and text work runs without boxing or look-ups.
#pragma once

#include "platform/pascal/PascalCall.h"
#include "platform/pascal/PascalClass.h"
#include "platform/pascal/PascalError.h"
#include "platform/pascal/PascalExec.h"
#include "platform/pascal/PascalProgram.h"
#include "platform/pascal/PascalType.h"
#include "platform/pascal/PascalValue.h"

#include <QString>

#include <memory>
#include <vector>

namespace kp {

// Nodes own their children through TPascalExprPtr, so a tree is freed from its root down. Types,
// routines, classes, members and native functions are held by raw pointer and must outlive the
// nodes that name them.
class TPascalExpr;
using TPascalExprPtr = std::unique_ptr<TPascalExpr>;
using TPascalExprList = std::vector<TPascalExprPtr>;

// Eval is the one evaluator a subclass has to supply; the typed ones fall back on it and unbox the
// result, which is correct but pays for a boxed value. A subclass may turn this round and build
// Eval on a typed evaluator, as TIntAddExpr does with EvalInt, but it must then override that
// typed evaluator, or the two would call each other without end.
class TPascalExpr {
 public:
  TPascalExpr(const TPascalType* type, TPascalPos pos) : type_(type), pos_(pos) {}
  virtual ~TPascalExpr() = default;

  const TPascalType* Type() const { return type_; }
  TPascalPos Pos() const { return pos_; }

  virtual TPascalValue Eval(TPascalExec& x) = 0;
  // Typed evaluators; each is valid for expressions of its static type only.
  virtual qint64 EvalInt(TPascalExec& x) { return Eval(x).RawInt(); }
  // The raw read is no conversion. An integer expression wanted as a float needs a TConvertExpr
  // with IntToFloat around it, not a call of EvalFloat.
  virtual double EvalFloat(TPascalExec& x) { return Eval(x).RawFloat(); }
  virtual bool EvalBool(TPascalExec& x) { return Eval(x).RawBool(); }
  virtual QString EvalStr(TPascalExec& x) { return Eval(x).RawString(); }

  // A variable, element or field with storage (usable as a var parameter).
  virtual bool HasPlace() const { return false; }
  // Gives the storage itself, so a write through the result changes the variable, element or
  // field. Ask HasPlace first.
  virtual TPascalValue& Place(TPascalExec& x);
  // Builds the value that is passed for a var parameter. TVarExpr wraps the address of its slot,
  // while TRefParamExpr hands on the reference it already holds.
  virtual TPascalValue MakeRef(TPascalExec& x);
  // Can be assigned to (places, text characters, writable properties).
  virtual bool IsAssignable() const { return HasPlace(); }
  // A node that can be assigned to without having a place, such as TStrIndexExpr or TPropertyExpr,
  // has to override this together with IsAssignable.
  virtual void Store(TPascalExec& x, const TPascalValue& value);

  // Leaves state this outright and operators derive it from their operands, so 2 + 3 is constant
  // and 2 + i is not. A node that says nothing counts as not constant, which is the cautious
  // answer for new node types.
  virtual bool IsConstant() const { return false; }
  // Reads nothing but variables and pure functions and changes nothing.
  virtual bool IsPure() const { return false; }
  // Frame slot of a variable (`isRef` for var parameters), for the fast assignment forms.
  virtual bool VariableSlot(int& /*level*/, int& /*slot*/, bool& /*isRef*/) const { return false; }

 protected:
  const TPascalType* type_;
  TPascalPos pos_;
};

// How a statement ended. Jumps travel upwards as return values of Exec, not as C++ exceptions, so
// a statement that runs others has to look at each result: going on after a Break would run code
// the script meant to skip, and dropping an Exit would keep the routine running.
enum class TPascalFlow : quint8 { Normal, Break, Continue, Exit };

// Children are meant to be run through RunStatement. Calling Exec directly leaves out the step
// count and the position given to errors that have none.
class TPascalStmt {
 public:
  explicit TPascalStmt(TPascalPos pos) : pos_(pos) {}
  virtual ~TPascalStmt() = default;
  TPascalPos Pos() const { return pos_; }
  virtual TPascalFlow Exec(TPascalExec& x) = 0;

 protected:
  TPascalPos pos_;
};
using TPascalStmtPtr = std::unique_ptr<TPascalStmt>;

// Runs one statement: counts the step and gives errors without a position this statement's.
TPascalFlow RunStatement(TPascalExec& x, TPascalStmt& stmt);
// Calls a script routine with prepared arguments (values, or references for var parameters).
TPascalValue InvokeRoutine(TPascalExec& x, const TPascalRoutine& routine,
                           std::vector<TPascalValue>& args, TPascalPos pos);
// The exception object of a caught error (made from its class name when the error came from
// the engine or a host function).
std::shared_ptr<TPascalObject> ExceptionObjectOf(TPascalExec& x, EPascalError& error);

// ---- Leaves -------------------------------------------------------------------------------

class TConstExpr : public TPascalExpr {
 public:
  // The value must already be in the form of the static type, because the typed evaluators below
  // read it raw and convert nothing.
  TConstExpr(const TPascalType* type, TPascalValue value, TPascalPos pos)
      : TPascalExpr(type, pos), value_(std::move(value)) {}
  TPascalValue Eval(TPascalExec&) override { return value_; }
  qint64 EvalInt(TPascalExec&) override { return value_.RawInt(); }
  double EvalFloat(TPascalExec&) override { return value_.RawFloat(); }
  bool EvalBool(TPascalExec&) override { return value_.RawBool(); }
  QString EvalStr(TPascalExec&) override { return value_.RawString(); }
  bool IsConstant() const override { return true; }
  bool IsPure() const override { return true; }
  // Gives the value without an execution state, which Eval would ask for.
  const TPascalValue& Value() const { return value_; }

 private:
  TPascalValue value_;
};

// A variable found by two indexes fixed at compile time: the display entry for its nesting level
// gives the frame, and the slot gives the value in it. Level 1 and slot 3 read x.display[1][3].
// The display must be set up for the running routine before the node is evaluated, as the node
// checks neither index.
class TVarExpr : public TPascalExpr {
 public:
  TVarExpr(const TPascalType* type, int level, int slot, TPascalPos pos, bool readOnly = false)
      : TPascalExpr(type, pos), level_(level), slot_(slot), readOnly_(readOnly) {}
  TPascalValue Eval(TPascalExec& x) override { return At(x); }
  qint64 EvalInt(TPascalExec& x) override { return At(x).RawInt(); }
  double EvalFloat(TPascalExec& x) override { return At(x).RawFloat(); }
  bool EvalBool(TPascalExec& x) override { return At(x).RawBool(); }
  QString EvalStr(TPascalExec& x) override { return At(x).RawString(); }
  bool HasPlace() const override { return true; }
  TPascalValue& Place(TPascalExec& x) override { return At(x); }
  // The reference holds the address of the slot, so the frame must neither move nor go away while
  // the reference is in use.
  TPascalValue MakeRef(TPascalExec& x) override { return TPascalValue::RefTo(&At(x)); }
  // The read-only flag shows here and nowhere else: HasPlace stays true and Store does not look at
  // it. Code that builds an assignment must therefore ask IsAssignable, not HasPlace.
  bool IsAssignable() const override { return !readOnly_; }
  void Store(TPascalExec& x, const TPascalValue& value) override { AssignValue(At(x), value); }
  bool IsPure() const override { return true; }
  // Sets isRef to false because the slot holds the value itself and can be written directly. The
  // base version returns false and leaves the arguments untouched, so they may be read only after
  // a true result.
  bool VariableSlot(int& level, int& slot, bool& isRef) const override {
    level = level_;
    slot = slot_;
    isRef = false;
    return true;
  }

 private:
  TPascalValue& At(TPascalExec& x) const { return x.display[level_][slot_]; }
  int level_;
  int slot_;
  bool readOnly_;
};

// A var or out parameter: the slot holds a reference to the caller's place.
class TRefParamExpr : public TPascalExpr {
 public:
  TRefParamExpr(const TPascalType* type, int level, int slot, TPascalPos pos)
      : TPascalExpr(type, pos), level_(level), slot_(slot) {}
  TPascalValue Eval(TPascalExec& x) override { return At(x); }
  qint64 EvalInt(TPascalExec& x) override { return At(x).RawInt(); }
  double EvalFloat(TPascalExec& x) override { return At(x).RawFloat(); }
  bool EvalBool(TPascalExec& x) override { return At(x).RawBool(); }
  QString EvalStr(TPascalExec& x) override { return At(x).RawString(); }
  bool HasPlace() const override { return true; }
  TPascalValue& Place(TPascalExec& x) override { return At(x); }
  // Returns the slot without following it. A var parameter passed on to another var parameter thus
  // refers to the first caller's variable and not to this frame's slot.
  TPascalValue MakeRef(TPascalExec& x) override { return x.display[level_][slot_]; }
  void Store(TPascalExec& x, const TPascalValue& value) override { AssignValue(At(x), value); }
  bool IsPure() const override { return true; }
  // With isRef true the caller has to follow the reference before writing. Writing straight into
  // the slot would replace the reference and leave the caller's variable unchanged.
  bool VariableSlot(int& level, int& slot, bool& isRef) const override {
    level = level_;
    slot = slot_;
    isRef = true;
    return true;
  }

 private:
  // Follows the reference on every access, so the slot must have been filled with a reference
  // before the body of the routine runs.
  TPascalValue& At(TPascalExec& x) const { return x.display[level_][slot_].Deref(); }
  int level_;
  int slot_;
};

// A field, picked by its index in the base value. It has a place only if the base has one: a field
// of a variable can be assigned, a field of a script call's result cannot, since TScriptCallExpr
// leaves HasPlace false.
class TFieldExpr : public TPascalExpr {
 public:
  TFieldExpr(const TPascalType* type, TPascalExprPtr base, int index, TPascalPos pos)
      : TPascalExpr(type, pos), base_(std::move(base)), index_(index) {}
  TPascalValue Eval(TPascalExec& x) override;
  bool HasPlace() const override { return base_->HasPlace(); }
  TPascalValue& Place(TPascalExec& x) override;
  TPascalValue MakeRef(TPascalExec& x) override;
  bool IsPure() const override { return base_->IsPure(); }

 private:
  TPascalExprPtr base_;
  int index_;
};

// An element of a static, dynamic or open array.
class TIndexExpr : public TPascalExpr {
 public:
  TIndexExpr(const TPascalType* type, TPascalExprPtr base, TPascalExprPtr index, qint64 low,
             TPascalPos pos)
      : TPascalExpr(type, pos), base_(std::move(base)), index_(std::move(index)), low_(low) {}
  TPascalValue Eval(TPascalExec& x) override;
  // Integer elements get a path of their own; elements of other types go through Eval and are
  // unboxed by the base class.
  qint64 EvalInt(TPascalExec& x) override;
  bool HasPlace() const override { return base_->HasPlace(); }
  TPascalValue& Place(TPascalExec& x) override;
  TPascalValue MakeRef(TPascalExec& x) override;
  // The index counts as much as the base: a[f(i)] with a script function f is not pure, even if a
  // is a plain variable.
  bool IsPure() const override { return base_->IsPure() && index_->IsPure(); }

 private:
  TPascalExprPtr base_;
  TPascalExprPtr index_;
  qint64 low_;
};

// A character of a text, counted from 1.
class TStrIndexExpr : public TPascalExpr {
 public:
  TStrIndexExpr(const TPascalType* type, TPascalExprPtr base, TPascalExprPtr index, TPascalPos pos)
      : TPascalExpr(type, pos), base_(std::move(base)), index_(std::move(index)) {}
  // EvalInt finds the character and returns its code, so code 65 becomes 'A' here. The cast keeps
  // 16 bits, the size of a QChar, so one index reaches one UTF-16 unit.
  TPascalValue Eval(TPascalExec& x) override {
    return TPascalValue::FromChar(QChar(char16_t(EvalInt(x))));
  }
  qint64 EvalInt(TPascalExec& x) override;
  // A single character has no TPascalValue of its own inside the text, so HasPlace stays false and
  // it cannot be a var parameter. Assigning s[2] := 'x' still works through Store, provided the
  // text itself has a place to write back to.
  bool IsAssignable() const override { return base_->HasPlace(); }
  void Store(TPascalExec& x, const TPascalValue& value) override;
  bool IsPure() const override { return base_->IsPure() && index_->IsPure(); }

 private:
  TPascalExprPtr base_;
  TPascalExprPtr index_;
};

// ---- Calls --------------------------------------------------------------------------------

// A host function, method, constructor or property reader.
class TNativeCallExpr : public TPascalExpr {
 public:
  // Purity is passed in by whoever builds the node, since it cannot be seen from the function
  // pointer. The function and signature are not owned.
  TNativeCallExpr(const TPascalType* type, const TPascalNativeFunction* function,
                  const TPascalSignature* signature, TPascalExprPtr self, TPascalExprList args,
                  bool pure, TPascalPos pos, const TPascalClass* constructs = nullptr)
      : TPascalExpr(type, pos),
        function_(function),
        signature_(signature),
        self_(std::move(self)),
        args_(std::move(args)),
        pure_(pure),
        constructs_(constructs) {}
  TPascalValue Eval(TPascalExec& x) override;
  bool IsPure() const override;

 protected:
  // Takes the function as an argument instead of using function_, so that a subclass can run a
  // second function over the same self and arguments. The extra value is a pointer and so can be
  // left out.
  TPascalValue CallWith(TPascalExec& x, const TPascalNativeFunction& function,
                        const TPascalValue* extra);

  const TPascalNativeFunction* function_;
  const TPascalSignature* signature_;
  TPascalExprPtr self_;
  TPascalExprList args_;
  bool pure_;
  const TPascalClass* constructs_;
};

// A property: read through the reader, assigned through the writer.
class TPropertyExpr : public TNativeCallExpr {
 public:
  // The base class gets pointers into the member, to its function and signature, so the member
  // must stay at the same address for the life of the node. Purity is passed as false because a
  // reader is host code that may do more than read.
  TPropertyExpr(const TPascalType* type, const TPascalMember* member, TPascalExprPtr self,
                TPascalExprList args, TPascalPos pos)
      : TNativeCallExpr(type, &member->function, &member->signature, std::move(self),
                        std::move(args), false, pos),
        member_(member) {}
  // A property without a setter is read-only. HasPlace stays false either way, so a property
  // cannot be passed as a var parameter, even a writable one.
  bool IsAssignable() const override { return static_cast<bool>(member_->setter); }
  void Store(TPascalExec& x, const TPascalValue& value) override;

 private:
  const TPascalMember* member_;
};

// A call of a routine known at compile time. IsPure is not overridden, so a script call counts as
// impure even if the routine changes nothing, and so does each operator above it that asks its
// operands.
class TScriptCallExpr : public TPascalExpr {
 public:
  TScriptCallExpr(const TPascalType* type, const TPascalRoutine* routine, TPascalExprList args,
                  TPascalPos pos)
      : TPascalExpr(type, pos), routine_(routine), args_(std::move(args)) {}
  TPascalValue Eval(TPascalExec& x) override;

 private:
  const TPascalRoutine* routine_;
  TPascalExprList args_;
};

// A call through a procedure value.
class TIndirectCallExpr : public TPascalExpr {
 public:
  // The routine is known only once the target has been evaluated, so the node carries its own
  // flags for the arguments that go by reference, in the order of args.
  TIndirectCallExpr(const TPascalType* type, TPascalExprPtr target, TPascalExprList args,
                    std::vector<bool> byRef, TPascalPos pos)
      : TPascalExpr(type, pos),
        target_(std::move(target)),
        args_(std::move(args)),
        byRef_(std::move(byRef)) {}
  TPascalValue Eval(TPascalExec& x) override;

 private:
  TPascalExprPtr target_;
  TPascalExprList args_;
  std::vector<bool> byRef_;
};

// Names a routine without calling it, for example to store it in a procedure variable that a
// TIndirectCallExpr calls later. The value refers to the routine and does not own it.
class TRoutineValueExpr : public TPascalExpr {
 public:
  TRoutineValueExpr(const TPascalType* type, const TPascalRoutine* routine, TPascalPos pos)
      : TPascalExpr(type, pos), routine_(routine) {}
  TPascalValue Eval(TPascalExec&) override { return TPascalValue::FromRoutine(routine_); }
  // Pure but not constant: IsConstant keeps its default of false.
  bool IsPure() const override { return true; }

 private:
  const TPascalRoutine* routine_;
};

// ---- Conversions --------------------------------------------------------------------------

enum class TPascalConversion : quint8 {
  // A double holds whole numbers exactly only up to 2^53, so large Int64 values can lose their
  // last digits: 9007199254740993 becomes 9007199254740992.
  IntToFloat,
  CharToString,
  ToVariant,  // a character becomes a text; everything else as it is
  // For this and the other conversions from a variant, the source type is known only at run time,
  // unlike the rest, where it is fixed by the inner expression.
  VariantToInt,
  VariantToFloat,
  VariantToBool,
  VariantToString,
  VariantToChar,
  Narrow,      // integer into a narrower integer type
  RoundFloat,  // into Currency (four decimals) or Single
  OrdToInt,    // Char, Boolean, enumeration to an integer
  IntToChar,
  IntToBool,
  IntToEnum,    // integer to an enumeration or any integer type (no check)
  ClassCast,    // checked typecast between classes
  ToOpenArray,  // a static or dynamic array as open array argument
};

// Stands between an expression of one static type and a user that wants another: the node's type
// is the target and the inner node's type is the source. This is what lets the operator nodes read
// their operands with one typed evaluator and no checks.
class TConvertExpr : public TPascalExpr {
 public:
  TConvertExpr(const TPascalType* type, TPascalConversion conversion, TPascalExprPtr inner,
               TPascalPos pos)
      : TPascalExpr(type, pos), conversion_(conversion), inner_(std::move(inner)) {}
  TPascalValue Eval(TPascalExec& x) override;
  qint64 EvalInt(TPascalExec& x) override;
  double EvalFloat(TPascalExec& x) override;
  bool EvalBool(TPascalExec& x) override;
  QString EvalStr(TPascalExec& x) override;
  bool IsPure() const override { return inner_->IsPure(); }
  bool IsConstant() const override { return inner_->IsConstant(); }
  TPascalConversion Conversion() const { return conversion_; }

 private:
  TPascalConversion conversion_;
  TPascalExprPtr inner_;
};

// ---- Operators ----------------------------------------------------------------------------

enum class TPascalOp : quint8 {
  // These operators are shared by several node classes, each of which handles only some of them.
  // The constructors do not check the pairing, so whoever builds a node must choose the class that
  // fits both the operator and the operand types.
  Add,
  Subtract,
  Multiply,
  // In Pascal the two divisions differ in type as well as in result: 7 / 2 is the float 3.5, while
  // 7 div 2 is the integer 3.
  Divide,
  IntDivide,
  Modulo,
  // And, Or and Xor serve two node classes: on integers they work bit by bit in TIntBinaryExpr,
  // where 6 and 3 gives 2, and on Booleans they go to TLogicExpr.
  And,
  Or,
  Xor,
  Shl,
  Shr,
  Equal,
  NotEqual,
  Less,
  Greater,
  LessEqual,
  GreaterEqual,
  In,
};

// Integer arithmetic and bit operations on Int64 (wrapping, as the hardware does).
class TIntBinaryExpr : public TPascalExpr {
 public:
  TIntBinaryExpr(const TPascalType* type, TPascalOp op, TPascalExprPtr left, TPascalExprPtr right,
                 TPascalPos pos)
      : TPascalExpr(type, pos), op_(op), left_(std::move(left)), right_(std::move(right)) {}
  // Only boxes what EvalInt computes. A parent that wants an integer calls EvalInt itself and no
  // box is made.
  TPascalValue Eval(TPascalExec& x) override { return TPascalValue(EvalInt(x)); }
  qint64 EvalInt(TPascalExec& x) override;
  bool IsPure() const override { return left_->IsPure() && right_->IsPure(); }
  bool IsConstant() const override { return left_->IsConstant() && right_->IsConstant(); }

 private:
  TPascalOp op_;
  TPascalExprPtr left_;
  TPascalExprPtr right_;
};

// Integer addition and subtraction, the commonest operations, without a switch.
class TIntAddExpr : public TPascalExpr {
 public:
  TIntAddExpr(const TPascalType* type, bool subtract, TPascalExprPtr left, TPascalExprPtr right,
              TPascalPos pos)
      : TPascalExpr(type, pos),
        subtract_(subtract),
        left_(std::move(left)),
        right_(std::move(right)) {}
  TPascalValue Eval(TPascalExec& x) override { return TPascalValue(EvalInt(x)); }
  qint64 EvalInt(TPascalExec& x) override {
    // Signed overflow is undefined in C++ while unsigned arithmetic wraps, so the sum is done on
    // quint64: 9223372036854775807 + 1 gives -9223372036854775808. Two separate statements also
    // fix the order, left before right, which shows when both operands are calls with effects.
    const quint64 a = static_cast<quint64>(left_->EvalInt(x));
    const quint64 b = static_cast<quint64>(right_->EvalInt(x));
    // The cast back restores the sign: 3 - 5 is 2^64 - 2 as unsigned and -2 as qint64.
    return static_cast<qint64>(subtract_ ? a - b : a + b);
  }
  bool IsPure() const override { return left_->IsPure() && right_->IsPure(); }
  bool IsConstant() const override { return left_->IsConstant() && right_->IsConstant(); }

 private:
  bool subtract_;
  TPascalExprPtr left_;
  TPascalExprPtr right_;
};

// Both operands must be float expressions already; in i * 2.5 the integer i has to come wrapped in
// an IntToFloat conversion.
class TFloatBinaryExpr : public TPascalExpr {
 public:
  TFloatBinaryExpr(const TPascalType* type, TPascalOp op, TPascalExprPtr left, TPascalExprPtr right,
                   TPascalPos pos)
      : TPascalExpr(type, pos), op_(op), left_(std::move(left)), right_(std::move(right)) {}
  TPascalValue Eval(TPascalExec& x) override { return TPascalValue(EvalFloat(x)); }
  double EvalFloat(TPascalExec& x) override;
  bool IsPure() const override { return left_->IsPure() && right_->IsPure(); }
  bool IsConstant() const override { return left_->IsConstant() && right_->IsConstant(); }

 private:
  TPascalOp op_;
  TPascalExprPtr left_;
  TPascalExprPtr right_;
};

// Comparisons of two operands of one family.
enum class TPascalCompareKind : quint8 { Int, Float, String, Bool, Variant, Set, Identity };

// The kind says how to evaluate the operands and the operator says which outcome counts as true.
// The kind has to be stored because the node's own type is that of the result, Boolean, and tells
// nothing about what is compared.
class TCompareExpr : public TPascalExpr {
 public:
  TCompareExpr(const TPascalType* type, TPascalCompareKind kind, TPascalOp op, TPascalExprPtr left,
               TPascalExprPtr right, TPascalPos pos)
      : TPascalExpr(type, pos),
        kind_(kind),
        op_(op),
        left_(std::move(left)),
        right_(std::move(right)) {}
  TPascalValue Eval(TPascalExec& x) override { return TPascalValue(EvalBool(x)); }
  bool EvalBool(TPascalExec& x) override;
  bool IsPure() const override { return left_->IsPure() && right_->IsPure(); }
  bool IsConstant() const override { return left_->IsConstant() && right_->IsConstant(); }

 private:
  // Lets the different kinds share one mapping from a comparison result to the answer for the
  // operator.
  bool Decide(int c) const;
  TPascalCompareKind kind_;
  TPascalOp op_;
  TPascalExprPtr left_;
  TPascalExprPtr right_;
};

// Boolean and, or (short-circuit) and xor.
class TLogicExpr : public TPascalExpr {
 public:
  TLogicExpr(const TPascalType* type, TPascalOp op, TPascalExprPtr left, TPascalExprPtr right,
             TPascalPos pos)
      : TPascalExpr(type, pos), op_(op), left_(std::move(left)), right_(std::move(right)) {}
  TPascalValue Eval(TPascalExec& x) override { return TPascalValue(EvalBool(x)); }
  // Scripts rely on the right operand being skipped when the left one settles the result: in (i >
  // 0) and (a[i] = 5) the element must not be read for i = 0. Xor needs both operands in every
  // case.
  bool EvalBool(TPascalExec& x) override;
  bool IsPure() const override { return left_->IsPure() && right_->IsPure(); }
  bool IsConstant() const override { return left_->IsConstant() && right_->IsConstant(); }

 private:
  TPascalOp op_;
  TPascalExprPtr left_;
  TPascalExprPtr right_;
};

// The operands' types are known only from their values at run time, so no typed evaluator is
// overridden: everything goes through Eval, and a typed result takes a conversion node on top.
class TVariantBinaryExpr : public TPascalExpr {
 public:
  TVariantBinaryExpr(const TPascalType* type, TPascalVariantOp op, TPascalExprPtr left,
                     TPascalExprPtr right, TPascalPos pos)
      : TPascalExpr(type, pos), op_(op), left_(std::move(left)), right_(std::move(right)) {}
  TPascalValue Eval(TPascalExec& x) override;
  bool IsPure() const override { return left_->IsPure() && right_->IsPure(); }
  bool IsConstant() const override { return left_->IsConstant() && right_->IsConstant(); }

 private:
  TPascalVariantOp op_;
  TPascalExprPtr left_;
  TPascalExprPtr right_;
};

// The operand family is part of the operator, so nothing has to be looked up when it runs. In
// Pascal, not on a Boolean gives the other truth value, while on an integer it flips the bits: not
// 5 is -6.
enum class TPascalUnary : quint8 { NegInt, NegFloat, NotBool, NotInt, NegVariant, NotVariant };

// Of the typed evaluators only EvalStr is left to the base class, as none of these operators
// yields a text.
class TUnaryExpr : public TPascalExpr {
 public:
  TUnaryExpr(const TPascalType* type, TPascalUnary op, TPascalExprPtr inner, TPascalPos pos)
      : TPascalExpr(type, pos), op_(op), inner_(std::move(inner)) {}
  TPascalValue Eval(TPascalExec& x) override;
  qint64 EvalInt(TPascalExec& x) override;
  double EvalFloat(TPascalExec& x) override;
  bool EvalBool(TPascalExec& x) override;
  bool IsPure() const override { return inner_->IsPure(); }
  bool IsConstant() const override { return inner_->IsConstant(); }

 private:
  TPascalUnary op_;
  TPascalExprPtr inner_;
};

// Text concatenation of two or more text operands.
class TConcatExpr : public TPascalExpr {
 public:
  // The operands are kept in one flat list, so a single EvalStr sees them all. Nested pairs for a
  // + b + c + d would make an in-between text at each plus.
  TConcatExpr(const TPascalType* type, TPascalExprList parts, TPascalPos pos)
      : TPascalExpr(type, pos), parts_(std::move(parts)) {}
  TPascalValue Eval(TPascalExec& x) override { return TPascalValue(EvalStr(x)); }
  QString EvalStr(TPascalExec& x) override;
  bool IsPure() const override;
  bool IsConstant() const override;
  // Gives the list itself, so a caller can add parts or move them out, for example into a
  // TAppendStmt. Once parts have been moved out their pointers are null and this node must not be
  // evaluated again.
  TPascalExprList& Parts() { return parts_; }

 private:
  TPascalExprList parts_;
};

// ---- Sets, classes and arrays -------------------------------------------------------------

class TSetConstructorExpr : public TPascalExpr {
 public:
  // One entry of the bracket list: [1, 4..6] makes two elements, low 1 without a high, and low 4
  // with high 6. Test high for null before using it.
  struct Element {
    TPascalExprPtr low;
    TPascalExprPtr high;  // none for a single element
  };
  TSetConstructorExpr(const TPascalType* type, std::vector<Element> elements, TPascalPos pos)
      : TPascalExpr(type, pos), elements_(std::move(elements)) {}
  TPascalValue Eval(TPascalExec& x) override;
  bool IsPure() const override;
  bool IsConstant() const override;

 private:
  std::vector<Element> elements_;
};

// Operators that yield a set. In Pascal, [1, 2] + [2, 3] is [1, 2, 3], the difference is [1] and
// the product [2]. Set comparisons yield a Boolean and belong to TCompareExpr with the kind Set.
class TSetBinaryExpr : public TPascalExpr {
 public:
  TSetBinaryExpr(const TPascalType* type, TPascalOp op, TPascalExprPtr left, TPascalExprPtr right,
                 TPascalPos pos)
      : TPascalExpr(type, pos), op_(op), left_(std::move(left)), right_(std::move(right)) {}
  TPascalValue Eval(TPascalExec& x) override;
  bool IsPure() const override { return left_->IsPure() && right_->IsPure(); }
  bool IsConstant() const override { return left_->IsConstant() && right_->IsConstant(); }

 private:
  TPascalOp op_;
  TPascalExprPtr left_;
  TPascalExprPtr right_;
};

// Kept apart from TCompareExpr, whose operands are of one family; here the left side is a single
// element and the right side a set.
class TInSetExpr : public TPascalExpr {
 public:
  TInSetExpr(const TPascalType* type, TPascalExprPtr element, TPascalExprPtr set, TPascalPos pos)
      : TPascalExpr(type, pos), element_(std::move(element)), set_(std::move(set)) {}
  TPascalValue Eval(TPascalExec& x) override { return TPascalValue(EvalBool(x)); }
  bool EvalBool(TPascalExec& x) override;
  bool IsPure() const override { return element_->IsPure() && set_->IsPure(); }
  bool IsConstant() const override { return element_->IsConstant() && set_->IsConstant(); }

 private:
  TPascalExprPtr element_;
  TPascalExprPtr set_;
};

// `is` (result Boolean) and `as` (result the class) against a host class.
class TClassTestExpr : public TPascalExpr {
 public:
  // The type must agree with isTest: Boolean for `is`, the class for `as`. EvalBool therefore has
  // a meaning for the first form only.
  TClassTestExpr(const TPascalType* type, bool isTest, TPascalExprPtr object,
                 const TPascalClass* cls, TPascalPos pos)
      : TPascalExpr(type, pos), isTest_(isTest), object_(std::move(object)), cls_(cls) {}
  TPascalValue Eval(TPascalExec& x) override;
  bool EvalBool(TPascalExec& x) override;
  bool IsPure() const override { return object_->IsPure(); }

 private:
  bool isTest_;
  TPascalExprPtr object_;
  const TPascalClass* cls_;
};

// [a, b, c] passed where an open array or dynamic array is wanted.
class TArrayConstructorExpr : public TPascalExpr {
 public:
  // The result is a new value without a place, so it cannot be passed as a var parameter.
  // IsConstant is not overridden either, so even [1, 2] does not count as constant.
  TArrayConstructorExpr(const TPascalType* type, TPascalExprList elements, TPascalPos pos)
      : TPascalExpr(type, pos), elements_(std::move(elements)) {}
  TPascalValue Eval(TPascalExec& x) override;
  bool IsPure() const override;

 private:
  TPascalExprList elements_;
};

// Run-time library routines that the compiler handles itself (generic over their argument
// types, or writing to their arguments).
enum class TPascalIntrinsic : quint8 {
  Length,
  High,
  Low,
  Succ,
  Pred,
  Abs,
  Sqr,
  Max,
  Min,
  Round,
  Trunc,
  Assigned,
  Random,
  // Pascal has one name, Copy, for texts and arrays. The two are told apart by the argument's type
  // at compile time, so no test is needed at run time.
  CopyString,
  CopyArray,
  // From here down to Insert, the routines change one of their arguments (for Insert the second
  // one), so that argument must be something that can be written to, and the call cannot be
  // treated as pure.
  Inc,
  Dec,
  Include,
  Exclude,
  SetLength,
  Delete,
  Insert,
  Write,
  WriteLn,
  Randomize,
  Free,
  ClassName,
  ExceptionMessage,
};

// Inc and Dec of an ordinal place (integer, character, enumeration).
class TIncExpr : public TPascalExpr {
 public:
  // The type of the place being changed is passed separately because the node's own type is that
  // of the Inc or Dec expression, not of the target.
  TIncExpr(const TPascalType* type, TPascalExprPtr target, TPascalExprPtr delta,
           const TPascalType* targetType, bool decrement, TPascalPos pos)
      : TPascalExpr(type, pos),
        target_(std::move(target)),
        delta_(std::move(delta)),
        targetType_(targetType),
        decrement_(decrement) {}
  TPascalValue Eval(TPascalExec& x) override;

 private:
  TPascalExprPtr target_;
  TPascalExprPtr delta_;
  const TPascalType* targetType_;
  bool decrement_;
};

// ---- Statements ---------------------------------------------------------------------------

class TBlockStmt : public TPascalStmt {
 public:
  explicit TBlockStmt(TPascalPos pos) : TPascalStmt(pos) {}
  TPascalFlow Exec(TPascalExec& x) override;
  // The constructor takes only a position, so the block starts empty and is filled through this
  // list. The block owns what is put in.
  std::vector<TPascalStmtPtr>& List() { return list_; }

 private:
  std::vector<TPascalStmtPtr> list_;
};

// Runs an expression for its effects, such as a procedure call, and drops the result. Eval is used
// because it is valid for every static type. Jumps are not expressions, so the flow is Normal;
// errors leave as C++ exceptions.
class TExprStmt : public TPascalStmt {
 public:
  TExprStmt(TPascalExprPtr expr, TPascalPos pos) : TPascalStmt(pos), expr_(std::move(expr)) {}
  TPascalFlow Exec(TPascalExec& x) override {
    expr_->Eval(x);
    return TPascalFlow::Normal;
  }

 private:
  TPascalExprPtr expr_;
};

class TAssignStmt : public TPascalStmt {
 public:
  TAssignStmt(TPascalExprPtr target, TPascalExprPtr value, TPascalPos pos)
      : TPascalStmt(pos), target_(std::move(target)), value_(std::move(value)) {}
  TPascalFlow Exec(TPascalExec& x) override {
    // The value is complete before Store starts, and Store is what evaluates the parts of the
    // target: in a[f] := g, g runs before f. If the value raises an error, the target is left
    // untouched. The target must answer true to IsAssignable.
    target_->Store(x, value_->Eval(x));
    return TPascalFlow::Normal;
  }

 private:
  TPascalExprPtr target_;
  TPascalExprPtr value_;
};

// Assignment of a scalar to a plain variable, without boxing the value.
class TAssignScalarStmt : public TPascalStmt {
 public:
  // Tells which typed evaluator to use and must fit the static type of the value. Char is apart
  // from Int because a character can be computed as an integer code, as TStrIndexExpr does, but is
  // a different kind of value.
  enum class Kind : quint8 { Int, Float, Bool, Char, String };
  // Level and slot are the pair that VariableSlot reports. There is no room for its isRef, so this
  // form is for slots that hold their value directly.
  TAssignScalarStmt(Kind kind, int level, int slot, TPascalExprPtr value, TPascalPos pos)
      : TPascalStmt(pos), kind_(kind), level_(level), slot_(slot), value_(std::move(value)) {}
  TPascalFlow Exec(TPascalExec& x) override;

 private:
  Kind kind_;
  int level_;
  int slot_;
  TPascalExprPtr value_;
};

// s := s + a + b on a text variable: appends in place instead of copying the text.
class TAppendStmt : public TPascalStmt {
 public:
  // The parts are the operands after the variable itself, a and b in the example. Appending in
  // place changes s while the parts are still being read, so a part that reads s needs care: with
  // s = 'x', s := s + 'y' + s must give 'xyx' and not 'xyxy'.
  TAppendStmt(TPascalExprPtr target, TPascalExprList parts, TPascalPos pos)
      : TPascalStmt(pos), target_(std::move(target)), parts_(std::move(parts)) {}
  TPascalFlow Exec(TPascalExec& x) override;

 private:
  TPascalExprPtr target_;
  TPascalExprList parts_;
};

// A Break, Continue or Exit inside a branch is meant for a loop or routine further out, so the
// flow of the branch that ran has to be handed back.
class TIfStmt : public TPascalStmt {
 public:
  TIfStmt(TPascalExprPtr condition, TPascalStmtPtr thenPart, TPascalStmtPtr elsePart,
          TPascalPos pos)
      : TPascalStmt(pos),
        condition_(std::move(condition)),
        then_(std::move(thenPart)),
        else_(std::move(elsePart)) {}
  TPascalFlow Exec(TPascalExec& x) override;

 private:
  TPascalExprPtr condition_;
  TPascalStmtPtr then_;
  TPascalStmtPtr else_;
};

class TCaseStmt : public TPascalStmt {
 public:
  // There is no mark for a single value, so a label 3 has to be low 3 and high 3, while 5..8 is
  // low 5 and high 8. In a text case only the text counts and the numbers stay 0.
  struct Label {
    qint64 low = 0;
    qint64 high = 0;
    QString text;  // string case
  };
  // Labels that share one body, so `1, 5..8: Work` is one branch with two labels.
  struct Branch {
    std::vector<Label> labels;
    TPascalStmtPtr body;
  };
  TCaseStmt(TPascalExprPtr selector, bool byText, std::vector<Branch> branches,
            TPascalStmtPtr elsePart, TPascalPos pos)
      : TPascalStmt(pos),
        selector_(std::move(selector)),
        byText_(byText),
        branches_(std::move(branches)),
        else_(std::move(elsePart)) {}
  TPascalFlow Exec(TPascalExec& x) override;

 private:
  TPascalExprPtr selector_;
  bool byText_;
  std::vector<Branch> branches_;
  TPascalStmtPtr else_;
};

// By Pascal's rules both bounds are fixed before the first pass, so changing a variable used in
// them does not alter the number of passes, and `for i := 5 to 4` does not run at all. With downto
// the counter falls and the test is reversed.
class TForStmt : public TPascalStmt {
 public:
  TForStmt(TPascalExprPtr counter, TPascalExprPtr from, TPascalExprPtr to, bool downto,
           TPascalStmtPtr body, TPascalPos pos)
      : TPascalStmt(pos),
        counter_(std::move(counter)),
        from_(std::move(from)),
        to_(std::move(to)),
        downto_(downto),
        body_(std::move(body)) {}
  TPascalFlow Exec(TPascalExec& x) override;

 private:
  TPascalExprPtr counter_;
  TPascalExprPtr from_;
  TPascalExprPtr to_;
  bool downto_;
  TPascalStmtPtr body_;
};

// One node for both loops, and repeatUntil changes two things at once. While tests first, may run
// zero times and goes on as long as the condition is true; repeat runs the body at least once and
// stops when the condition becomes true. Continue has to lead to the test in both.
class TWhileStmt : public TPascalStmt {
 public:
  TWhileStmt(TPascalExprPtr condition, TPascalStmtPtr body, bool repeatUntil, TPascalPos pos)
      : TPascalStmt(pos),
        condition_(std::move(condition)),
        body_(std::move(body)),
        repeatUntil_(repeatUntil) {}
  TPascalFlow Exec(TPascalExec& x) override;

 private:
  TPascalExprPtr condition_;
  TPascalStmtPtr body_;
  bool repeatUntil_;
};

// In Pascal, handlers are tried in the order written and the first match wins, so a handler for a
// base class placed before one for its subclass takes the subclass's errors too.
class TTryExceptStmt : public TPascalStmt {
 public:
  struct Handler {
    const TPascalClass* cls = nullptr;  // none: every exception
    int level = 0;
    int slot = -1;  // where E lives, -1 without a name
    TPascalStmtPtr body;
  };
  TTryExceptStmt(TPascalStmtPtr body, std::vector<Handler> handlers, TPascalStmtPtr elsePart,
                 TPascalPos pos)
      : TPascalStmt(pos),
        body_(std::move(body)),
        handlers_(std::move(handlers)),
        else_(std::move(elsePart)) {}
  TPascalFlow Exec(TPascalExec& x) override;

 private:
  // The error is taken by non-const reference because ExceptionObjectOf, which may have to make
  // the exception object, asks for one.
  TPascalFlow Handle(TPascalExec& x, EPascalError& error);
  TPascalStmtPtr body_;
  std::vector<Handler> handlers_;  // "on" handlers; empty with a plain except part
  TPascalStmtPtr else_;            // the plain except part, or the else of the handlers
};

// A body can end in two ways, with a flow value (Normal, Break, Continue, Exit) or with a C++
// exception, and the finally part has to run after both. The body's own outcome must then go on
// outwards, or an Exit or an error inside try would be lost.
class TTryFinallyStmt : public TPascalStmt {
 public:
  TTryFinallyStmt(TPascalStmtPtr body, TPascalStmtPtr finallyPart, TPascalPos pos)
      : TPascalStmt(pos), body_(std::move(body)), finally_(std::move(finallyPart)) {}
  TPascalFlow Exec(TPascalExec& x) override;

 private:
  TPascalStmtPtr body_;
  TPascalStmtPtr finally_;
};

class TRaiseStmt : public TPascalStmt {
 public:
  TRaiseStmt(TPascalExprPtr object, TPascalPos pos)
      : TPascalStmt(pos), object_(std::move(object)) {}
  // Without an object this needs an error that is being handled at that moment, so that form
  // belongs inside an except part.
  TPascalFlow Exec(TPascalExec& x) override;

 private:
  TPascalExprPtr object_;  // none: raise the error being handled again
};

// Exit, Break and Continue.
class TJumpStmt : public TPascalStmt {
 public:
  // Only reports the jump; the enclosing statements carry it out by passing the flow up, Break and
  // Continue as far as the nearest loop and Exit as far as the routine.
  TJumpStmt(TPascalFlow flow, TPascalPos pos) : TPascalStmt(pos), flow_(flow) {}
  TPascalFlow Exec(TPascalExec&) override { return flow_; }

 private:
  TPascalFlow flow_;
};

// with: the record or object is kept in a hidden slot while the body runs.
class TWithStmt : public TPascalStmt {
 public:
  // Names in the body were resolved to this level and slot at compile time, so both must match
  // what the body's nodes use, and nested with statements need slots of their own. Keeping the
  // subject in a slot also means that an expression such as a call is evaluated once, not at each
  // field access.
  TWithStmt(int level, int slot, TPascalExprPtr subject, TPascalStmtPtr body, TPascalPos pos)
      : TPascalStmt(pos),
        level_(level),
        slot_(slot),
        subject_(std::move(subject)),
        body_(std::move(body)) {}
  TPascalFlow Exec(TPascalExec& x) override;

 private:
  int level_;
  int slot_;
  TPascalExprPtr subject_;
  TPascalStmtPtr body_;
};

}  // namespace kp
