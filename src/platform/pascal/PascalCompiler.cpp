/*
 * Turns Pascal source into a TPascalProgram in one pass: the source is split into tokens, then
 * recursive descent checks types and builds statement and expression nodes as it reads. Names are
 * resolved on the spot through scopes_, and contexts_ tracks the routine being compiled, its
 * nesting level and its next free slot. Expressions pass through MakeBinary, Coerce and Fold, so
 * the nodes come out typed, converted and, where possible, reduced to constants. The first error
 * throws ECompile, which the entry points turn into a message. The same parser also reads single
 * headings and type declarations for the host library, which then receives the new types and
 * constants.
 */
#include "platform/pascal/PascalCompiler.h"

#include "platform/pascal/PascalIntrinsic.h"
#include "platform/pascal/PascalLibrary.h"

#include <algorithm>

namespace kp {

using BT = TPascalBuiltinTypes;

// What a name means in a scope. Const uses type and value, Type uses type, Var uses type with
// level and slot, and Routine uses the routine pointer alone. byRef marks var and out parameters,
// whose slot refers to the caller's variable; readOnly marks const parameters.
struct TPascalCompiler::TSymbol {
  enum class Kind : quint8 { Const, Type, Var, Routine };
  Kind kind = Kind::Const;
  const TPascalType* type = nullptr;
  TPascalValue value;
  int level = 0;
  int slot = 0;
  bool byRef = false;
  bool readOnly = false;
  TPascalRoutine* routine = nullptr;
};

// One layer of names, keyed in lower case. A with scope holds no symbols of its own: it names a
// type whose members become visible, and the slot where the subject's value is kept.
struct TPascalCompiler::TScope {
  QHash<QString, TSymbol> symbols;
  const TPascalType* withType = nullptr;  // set for the scope of a with statement
  int withLevel = 0;
  int withSlot = 0;
};

// State of one routine under compilation; level 0 is the main block, level 1 a top-level routine,
// level 2 a routine inside it. nextSlot serves levels above 0, as level 0 draws its slots from the
// program's globals. loopDepth is kept per routine, so a Break in a nested routine can't count a
// loop around the outer one's code.
struct TPascalCompiler::TRoutineContext {
  TPascalRoutine* routine = nullptr;  // none for the main block
  int level = 0;
  int nextSlot = 0;
  int loopDepth = 0;
};

namespace {

// Limit for depth_, which ParseStatement and ParseExpression share, so that deeply nested source
// gives an error message instead of exhausting the native stack.
constexpr int kMaxNesting = 200;
// Most elements that the ranges of one static array declaration may multiply to: 16777216.
constexpr qint64 kMaxStaticElements = 16 * 1024 * 1024;

// Tells which expressions may stand alone as a statement. Properties are ruled out first, so that
// reading one is refused whichever of the later casts its node might also match.
bool IsCall(const TPascalExpr* e) {
  if (dynamic_cast<const TPropertyExpr*>(e)) return false;
  return dynamic_cast<const TNativeCallExpr*>(e) || dynamic_cast<const TScriptCallExpr*>(e) ||
         dynamic_cast<const TIndirectCallExpr*>(e) || dynamic_cast<const TIntrinsicExpr*>(e) ||
         dynamic_cast<const TIncExpr*>(e);
}

// Called just for comparison tokens; GreaterEq is the one left to the default. The words in and is
// never get here, being handled in MakeBinary and ParseExpression.
TPascalOp CompareOp(TPascalTok tok) {
  switch (tok) {
    case TPascalTok::Eq:
      return TPascalOp::Equal;
    case TPascalTok::NotEq:
      return TPascalOp::NotEqual;
    case TPascalTok::Less:
      return TPascalOp::Less;
    case TPascalTok::Greater:
      return TPascalOp::Greater;
    case TPascalTok::LessEq:
      return TPascalOp::LessEqual;
    default:
      return TPascalOp::GreaterEqual;
  }
}

bool IsRelational(TPascalTok tok) {
  switch (tok) {
    case TPascalTok::Eq:
    case TPascalTok::NotEq:
    case TPascalTok::Less:
    case TPascalTok::Greater:
    case TPascalTok::LessEq:
    case TPascalTok::GreaterEq:
    case TPascalTok::KwIn:
    case TPascalTok::KwIs:
      return true;
    default:
      return false;
  }
}

// The kinds that Coerce can turn into a Variant, and so the ones allowed beside a Variant operand
// or in Write.
bool IsScalar(const TPascalType* t) {
  switch (t->kind) {
    case TPascalTypeKind::Integer:
    case TPascalTypeKind::Float:
    case TPascalTypeKind::Boolean:
    case TPascalTypeKind::Char:
    case TPascalTypeKind::String:
    case TPascalTypeKind::Variant:
    case TPascalTypeKind::Enum:
      return true;
    default:
      return false;
  }
}

// Kinds compared by what they refer to: MakeBinary allows them = and <> but no ordering.
bool IsIdentity(const TPascalType* t) {
  return t->kind == TPascalTypeKind::Class || t->kind == TPascalTypeKind::Nil ||
         t->kind == TPascalTypeKind::Procedure || t->kind == TPascalTypeKind::DynArray;
}

}  // namespace

TPascalCompiler::TPascalCompiler(std::shared_ptr<const TPascalLibrary> library,
                                 const QString& source)
    : library_(std::move(library)), source_(source) {}

// Defined here because destroying the unique_ptrs to TScope and TRoutineContext needs their
// complete types.
TPascalCompiler::~TPascalCompiler() = default;

// ---- Tokens and errors --------------------------------------------------------------------

const TPascalToken& TPascalCompiler::PeekTok(size_t ahead) const {
  // Held at the last token, so looking ahead near the end of the source repeats that token instead
  // of reading past the vector. The list must not be empty.
  return tokens_[std::min(index_ + ahead, tokens_.size() - 1)];
}

// For words the lexer delivers as plain identifiers, such as forward, on, out or unit. They keep
// their meaning only where the parser asks for them and stay usable as names elsewhere.
bool TPascalCompiler::IsWord(const char* word) const {
  return Tok().kind == TPascalTok::Ident &&
         Tok().text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

bool TPascalCompiler::Accept(TPascalTok kind) {
  if (!Is(kind)) return false;
  Next();
  return true;
}

void TPascalCompiler::Expect(TPascalTok kind) {
  if (!Accept(kind)) Fail(Tok().pos, PascalTokenName(kind) + QStringLiteral(" expected"));
}

QString TPascalCompiler::ExpectIdent() {
  if (!Is(TPascalTok::Ident)) Fail(Tok().pos, QStringLiteral("Identifier expected"));
  QString text = Tok().text;
  Next();
  return text;
}

// Goes by the token's text rather than its kind. String literals carry text too, so they have to
// be excluded explicitly.
QString TPascalCompiler::ExpectMemberName() {
  // Member names may be words that are keywords elsewhere.
  if (Tok().text.isEmpty() || Is(TPascalTok::StrLit))
    Fail(Tok().pos, QStringLiteral("Identifier expected"));
  QString text = Tok().text;
  Next();
  return text;
}

// Doesn't return, which is why switch cases ending in Fail or Mismatch have no break and functions
// may end on one without a return value.
void TPascalCompiler::Fail(TPascalPos pos, const QString& text) const { throw ECompile{pos, text}; }

void TPascalCompiler::Mismatch(TPascalPos pos) const { Fail(pos, QStringLiteral("Type mismatch")); }

void TPascalCompiler::Tokenize() {
  TPascalLexer lexer(source_);
  QString error;
  TPascalPos pos;
  if (!lexer.Tokenize(tokens_, error, pos)) throw ECompile{pos, error};
  index_ = 0;
}

// ---- Entry points -------------------------------------------------------------------------

std::shared_ptr<const TPascalProgram> TPascalCompiler::Compile(
    std::vector<TPascalMessage>& messages) {
  // Sets up level 0 with its context and scope, declares the host's variables, then parses. On an
  // error the half-built program is dropped and messages holds that one error, since parsing
  // doesn't resume after it.
  messages.clear();
  try {
    Tokenize();
    program_ = std::make_shared<TPascalProgram>();
    program_->library = library_;
    // An executor without a program or run, used by Fold to evaluate constant expressions.
    scratch_ = std::make_unique<TPascalExec>(nullptr, nullptr);
    contexts_.push_back(std::make_unique<TRoutineContext>());
    scopes_.push_back(std::make_unique<TScope>());
    // Host variables take the first global slots and share the scope of the script's own globals,
    // so a script that declares the same name gets a duplicate identifier error. When two host
    // variables differ just in case, the first is kept.
    for (const TPascalHostVariable* v : library_->Variables()) {
      const QString key = v->name.toLower();
      if (scopes_.back()->symbols.contains(key)) continue;
      TSymbol s;
      s.kind = TSymbol::Kind::Var;
      s.type = v->type;
      s.level = 0;
      s.slot = AllocSlot(v->name, v->type, true);
      scopes_.back()->symbols.insert(key, s);
    }
    ParseProgram();
    // Checked once everything is parsed, because a forward routine, or one from a unit's interface
    // part, may get its body anywhere later.
    for (const auto& r : program_->routines)
      if (!r->defined)
        Fail(r->pos, QStringLiteral("Unsatisfied forward declaration: '%1'").arg(r->name));
    return program_;
  } catch (const ECompile& e) {
    messages.push_back(TPascalMessage{e.pos, e.text});
    return nullptr;
  }
}

// Parses one member or function declaration with a throwaway compiler that has the same empty
// level 0 as a script. Returns an empty text on success, otherwise the error with its row and
// column, as in "Identifier expected at 1.10".
QString TPascalCompiler::ParseHeading(TPascalLibrary& library, const QString& text,
                                      TPascalHeading& heading) {
  // Built on an empty owner, so this pointer neither shares nor extends the library's lifetime; it
  // serves the compiler's constructor, and c must not outlive the call.
  std::shared_ptr<const TPascalLibrary> alias(std::shared_ptr<const TPascalLibrary>(), &library);
  TPascalCompiler c(alias, text);
  // From here on Adopt hands new types to the library, where they outlast the temporary program,
  // and Declare sends constants there too.
  c.registering_ = &library;
  try {
    c.Tokenize();
    c.program_ = std::make_shared<TPascalProgram>();
    c.scratch_ = std::make_unique<TPascalExec>(nullptr, nullptr);
    c.contexts_.push_back(std::make_unique<TRoutineContext>());
    c.scopes_.push_back(std::make_unique<TScope>());
    heading = TPascalHeading();
    if (c.Is(TPascalTok::KwFunction))
      heading.kind = TPascalHeading::Kind::Function;
    else if (c.Is(TPascalTok::KwProcedure))
      heading.kind = TPascalHeading::Kind::Procedure;
    else if (c.IsWord("constructor"))
      heading.kind = TPascalHeading::Kind::Constructor;
    else if (c.IsWord("property"))
      heading.kind = TPascalHeading::Kind::Property;
    else
      c.Fail(c.Tok().pos, QStringLiteral("Declaration expected"));
    c.Next();
    heading.name = c.ExpectMemberName();
    TPascalSignature& sig = heading.signature;
    if (heading.kind == TPascalHeading::Kind::Property) {
      // Index parameters stand in brackets, as in "property Items[Index: Integer]: TJSONValue;
      // default", but are stored like ordinary parameters, with the property's type as the result.
      if (c.Accept(TPascalTok::LBracket)) c.ParseParams(sig, TPascalTok::RBracket);
      c.Expect(TPascalTok::Colon);
      sig.result = c.ParseParamType();
      // Whatever follows the type is skipped, semicolons included; just the word default has an
      // effect.
      while (!c.Is(TPascalTok::Eof)) {
        if (c.IsWord("default")) heading.isDefault = true;
        c.Next();
      }
      return QString();
    }
    if (c.Accept(TPascalTok::LParen)) c.ParseParams(sig, TPascalTok::RParen);
    if (heading.kind == TPascalHeading::Kind::Function) {
      c.Expect(TPascalTok::Colon);
      sig.result = c.ParseParamType();
    }
    c.Accept(TPascalTok::Semicolon);
    if (!c.Is(TPascalTok::Eof)) c.Fail(c.Tok().pos, QStringLiteral("End of declaration expected"));
    return QString();
  } catch (const ECompile& e) {
    return QStringLiteral("%1 at %2.%3").arg(e.text).arg(e.pos.row).arg(e.pos.col);
  }
}

// Parses a type for the library in the same way as ParseHeading parses a member. Members of an
// enumeration become library constants through Declare. The returned text decides success: type is
// already set when trailing text is refused.
QString TPascalCompiler::ParseTypeDeclaration(TPascalLibrary& library, const QString& name,
                                              const QString& text, const TPascalType*& type) {
  std::shared_ptr<const TPascalLibrary> alias(std::shared_ptr<const TPascalLibrary>(), &library);
  TPascalCompiler c(alias, text);
  c.registering_ = &library;
  try {
    c.Tokenize();
    c.program_ = std::make_shared<TPascalProgram>();
    c.scratch_ = std::make_unique<TPascalExec>(nullptr, nullptr);
    c.contexts_.push_back(std::make_unique<TRoutineContext>());
    c.scopes_.push_back(std::make_unique<TScope>());
    type = c.ParseType(name);
    c.Accept(TPascalTok::Semicolon);
    if (!c.Is(TPascalTok::Eof)) c.Fail(c.Tok().pos, QStringLiteral("End of declaration expected"));
    return QString();
  } catch (const ECompile& e) {
    return QStringLiteral("%1 at %2.%3").arg(e.text).arg(e.pos.row).arg(e.pos.col);
  }
}

// ---- Scopes, slots and types --------------------------------------------------------------

TPascalCompiler::TRoutineContext& TPascalCompiler::Ctx() { return *contexts_.back(); }

int TPascalCompiler::Level() const { return contexts_.back()->level; }

// Enters a name in the innermost scope. The duplicate check covers that scope alone, so a local
// name may hide an outer one. While registering for the library, constants go to it and get no
// symbol here.
void TPascalCompiler::Declare(const QString& name, TSymbol symbol, TPascalPos pos) {
  const QString key = name.toLower();
  if (registering_ && symbol.kind == TSymbol::Kind::Const) {
    registering_->AddConstant(name, symbol.type, symbol.value);
    return;
  }
  TScope& scope = *scopes_.back();
  if (scope.symbols.contains(key)) Fail(pos, QStringLiteral("Duplicate identifier '%1'").arg(name));
  scope.symbols.insert(key, std::move(symbol));
}

// Searches from the innermost scope outwards with a key already in lower case. Members opened by a
// with statement aren't found here; ParseIdentifier looks them up itself. The pointer refers into
// the scope's hash, so use it before anything else is declared there.
const TPascalCompiler::TSymbol* TPascalCompiler::FindSymbol(const QString& key,
                                                            const TScope** where) const {
  for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it) {
    auto found = (*it)->symbols.constFind(key);
    if (found != (*it)->symbols.constEnd()) {
      if (where) *where = it->get();
      return &found.value();
    }
  }
  return nullptr;
}

// Reserves storage for a variable or a temporary. At level 0 that is a new program global, entered
// by name unless the name is empty, and init has no effect. In a routine it is the next slot of
// the frame, and init adds the slot to the routine's typed locals, except for Variants.
int TPascalCompiler::AllocSlot(const QString& name, const TPascalType* type, bool init) {
  TRoutineContext& ctx = Ctx();
  if (ctx.level == 0) {
    TPascalGlobal g;
    g.name = name;
    g.slot = program_->globalCount++;
    g.type = type;
    if (!name.isEmpty())
      program_->globalByName.insert(name.toLower(), int(program_->globals.size()));
    program_->globals.push_back(std::move(g));
    return program_->globals.back().slot;
  }
  const int slot = ctx.nextSlot++;
  if (init && type->kind != TPascalTypeKind::Variant) ctx.routine->locals.push_back({slot, type});
  return slot;
}

// Gives a new type its owner, the library while registering and otherwise the program. Each type
// has its own allocation, so in the program's list the returned pointer survives later additions.
const TPascalType* TPascalCompiler::Adopt(std::unique_ptr<TPascalType> type) {
  if (registering_) return registering_->Adopt(std::move(type));
  program_->types.push_back(std::move(type));
  return program_->types.back().get();
}

// One set type per element type, so two mentions of "set of T" share a pointer. A null element
// stands for the untyped empty set [], which Coerce accepts for any set type.
const TPascalType* TPascalCompiler::SetTypeOf(const TPascalType* element) {
  if (auto it = setTypes_.constFind(element); it != setTypes_.constEnd()) return it.value();
  auto t = std::make_unique<TPascalType>();
  t->kind = TPascalTypeKind::Set;
  t->name = element ? QStringLiteral("set of ") + element->name : QStringLiteral("set");
  t->element = element;
  const TPascalType* result = Adopt(std::move(t));
  setTypes_.insert(element, result);
  return result;
}

const TPascalType* TPascalCompiler::OpenArrayOf(const TPascalType* element) {
  // These two element types map to the built-in open arrays, so a script's "array of string"
  // parameter has the very type that ParseParamType and the built-ins use.
  if (element == BT::Variant()) return BT::ArrayOfConst();
  if (element == BT::String()) return BT::ArrayOfString();
  if (auto it = openArrays_.constFind(element); it != openArrays_.constEnd()) return it.value();
  auto t = std::make_unique<TPascalType>();
  t->kind = TPascalTypeKind::OpenArray;
  t->name = QStringLiteral("array of ") + element->name;
  t->element = element;
  const TPascalType* result = Adopt(std::move(t));
  openArrays_.insert(element, result);
  return result;
}

// The shared nameless dynamic array type of an element, used for function results and for Copy of
// an array. ParseArrayType makes its own types instead, since those may carry a declared name.
const TPascalType* TPascalCompiler::DynArrayOf(const TPascalType* element) {
  if (auto it = dynArrays_.constFind(element); it != dynArrays_.constEnd()) return it.value();
  auto t = std::make_unique<TPascalType>();
  t->kind = TPascalTypeKind::DynArray;
  t->name = QStringLiteral("array of ") + element->name;
  t->element = element;
  const TPascalType* result = Adopt(std::move(t));
  dynArrays_.insert(element, result);
  return result;
}

// Script names come before the library's and those before the built-in types. The innermost symbol
// settles it even when it isn't a type: with a variable called Integer in scope, Integer no longer
// names a type there.
const TPascalType* TPascalCompiler::FindTypeByName(const QString& name) const {
  const QString key = name.toLower();
  if (const TSymbol* s = FindSymbol(key)) return s->kind == TSymbol::Kind::Type ? s->type : nullptr;
  if (const TPascalType* t = library_->FindType(key)) return t;
  return BT::Find(key);
}

// ---- Declarations -------------------------------------------------------------------------

void TPascalCompiler::ParseProgram() {
  // A script may also be written as a unit: "unit Name;", its sections, and "end." without a
  // main block.
  bool isUnit = false;
  // The word unit counts only when a name follows it.
  if (IsWord("unit") && PeekTok().kind == TPascalTok::Ident) {
    isUnit = true;
    Next();
    ExpectIdent();
    Expect(TPascalTok::Semicolon);
  } else if (Accept(TPascalTok::KwProgram)) {
    ExpectIdent();
    Expect(TPascalTok::Semicolon);
  }
  if (isUnit && IsWord("interface")) {
    Next();
    headingsOnly_ = true;  // routines of the interface part are declared forward
  }
  if (Is(TPascalTok::KwUses)) ParseUses();
  ParseDeclarations();
  // Switched off before the implementation part, where the same headings come again with their
  // bodies.
  headingsOnly_ = false;
  if (isUnit && IsWord("implementation")) {
    Next();
    if (Is(TPascalTok::KwUses)) ParseUses();
    ParseDeclarations();
  }
  // A unit that closes with "end." gets an empty main block, so program_->main is set for units
  // too. A unit may also end in a begin block, which is then parsed like a program's.
  if (isUnit && Is(TPascalTok::KwEnd) && PeekTok().kind == TPascalTok::Dot) {
    program_->main = std::make_unique<TBlockStmt>(Tok().pos);
    Next();
    Next();
    return;
  }
  if (!Is(TPascalTok::KwBegin)) Fail(Tok().pos, QStringLiteral("'BEGIN' expected"));
  program_->main = ParseCompound();
  Expect(TPascalTok::Dot);
}

// Checks the named units against the library and imports nothing: what the library offers is
// visible without a uses clause. Dotted names are joined before the check, as in System.SysUtils.
void TPascalCompiler::ParseUses() {
  Next();
  for (;;) {
    const TPascalPos pos = Tok().pos;
    QString name = ExpectIdent();
    while (Accept(TPascalTok::Dot)) name += QLatin1Char('.') + ExpectIdent();
    if (!library_->IsUnitAllowed(name)) {
      // A unit the library knows but refuses gets its reason in the message; any other is reported
      // as unknown.
      const QString reason = library_->RefusedUnitReason(name);
      if (!reason.isEmpty())
        Fail(pos, QStringLiteral("Unit '%1' is not available: %2").arg(name, reason));
      Fail(pos, QStringLiteral("Unknown unit '%1'").arg(name));
    }
    if (!Accept(TPascalTok::Comma)) break;
  }
  Expect(TPascalTok::Semicolon);
}

// Takes sections in any order and any number until a token that starts none of them, which it
// leaves for the caller.
void TPascalCompiler::ParseDeclarations() {
  for (;;) {
    switch (Tok().kind) {
      case TPascalTok::KwConst:
        ParseConstSection();
        break;
      case TPascalTok::KwType:
        ParseTypeSection();
        break;
      case TPascalTok::KwVar:
        ParseVarSection();
        break;
      case TPascalTok::KwProcedure:
        ParseRoutine(false);
        break;
      case TPascalTok::KwFunction:
        ParseRoutine(true);
        break;
      case TPascalTok::KwLabel:
        Fail(Tok().pos, QStringLiteral("Labels and goto are not supported"));
      // The uses clause has been read before this loop, so one found here comes too late.
      case TPascalTok::KwUses:
        Fail(Tok().pos, QStringLiteral("'BEGIN' expected"));
      default:
        return;
    }
  }
}

// Handles both forms. "A = 5" makes a compile-time constant that is copied into the expressions
// using it; "A: Integer = 5" makes an initialized variable that the script can also assign to.
void TPascalCompiler::ParseConstSection() {
  Next();
  do {
    const TPascalPos pos = Tok().pos;
    const QString name = ExpectIdent();
    if (Accept(TPascalTok::Colon)) {
      const TPascalType* type = ParseType();
      Expect(TPascalTok::Eq);
      TPascalValue value = ParseTypedConstant(type);
      // Typed constants keep their value between calls, so they live with the globals.
      TPascalGlobal g;
      // Inside a routine too the slot is taken from the globals and the symbol gets level 0, so
      // that all calls share one value.
      g.slot = program_->globalCount++;
      g.type = type;
      g.hasInitial = true;
      g.initial = std::move(value);
      // Only one declared at level 0 can be found by name from outside; constants in two routines
      // may share a name, so those stay nameless. The index stored is the position push_back is
      // about to fill.
      if (Level() == 0)
        program_->globalByName.insert(name.toLower(), int(program_->globals.size()));
      g.name = Level() == 0 ? name : QString();
      const int slot = g.slot;
      program_->globals.push_back(std::move(g));
      TSymbol s;
      s.kind = TSymbol::Kind::Var;
      s.type = type;
      s.level = 0;
      s.slot = slot;
      Declare(name, s, pos);
    } else {
      Expect(TPascalTok::Eq);
      TPascalExprPtr e = Fold(ParseExpression());
      // Anything that doesn't reduce to a TConstExpr is refused, including a calculation that
      // fails, such as 1 div 0, because Fold leaves it as it was.
      const auto* c = dynamic_cast<const TConstExpr*>(e.get());
      if (!c) Fail(e->Pos(), QStringLiteral("Constant expression expected"));
      TSymbol s;
      s.kind = TSymbol::Kind::Const;
      s.type = c->Type();
      s.value = c->Value();
      Declare(name, s, pos);
    }
    Expect(TPascalTok::Semicolon);
  } while (Is(TPascalTok::Ident));
}

// Each name is declared after its type has been parsed, so a type can't mention itself.
void TPascalCompiler::ParseTypeSection() {
  Next();
  do {
    const TPascalPos pos = Tok().pos;
    const QString name = ExpectIdent();
    Expect(TPascalTok::Eq);
    // "type T = type Integer" is accepted, but the second word has no effect: T is the same type
    // as Integer.
    Accept(TPascalTok::KwType);
    const TPascalType* type = ParseType(name);
    TSymbol s;
    s.kind = TSymbol::Kind::Type;
    s.type = type;
    Declare(name, s, pos);
    Expect(TPascalTok::Semicolon);
  } while (Is(TPascalTok::Ident));
}

void TPascalCompiler::ParseVarSection() {
  Next();
  do {
    // Names are collected first, as their type comes after them; each keeps its position for a
    // duplicate error.
    std::vector<std::pair<QString, TPascalPos>> names;
    do {
      const TPascalPos pos = Tok().pos;
      names.emplace_back(ExpectIdent(), pos);
    } while (Accept(TPascalTok::Comma));
    Expect(TPascalTok::Colon);
    const TPascalType* type = ParseType();
    bool hasInitial = false;
    TPascalValue initial;
    // An initial value needs a global and a single name: "var A: Integer = 1" passes at level 0,
    // "var A, B: Integer = 1" doesn't.
    if (Is(TPascalTok::Eq)) {
      if (Level() != 0 || names.size() != 1)
        Fail(Tok().pos, QStringLiteral("Only a single global variable can be initialized"));
      Next();
      initial = ParseTypedConstant(type);
      hasInitial = true;
    }
    for (const auto& [name, pos] : names) {
      TSymbol s;
      s.kind = TSymbol::Kind::Var;
      s.type = type;
      s.level = Level();
      s.slot = AllocSlot(name, type, true);
      if (hasInitial) {
        // globals.back() is the entry AllocSlot has just added for this variable, so nothing may
        // allocate between the two steps.
        program_->globals.back().hasInitial = true;
        program_->globals.back().initial = initial;
      }
      Declare(name, s, pos);
    }
    Expect(TPascalTok::Semicolon);
  } while (Is(TPascalTok::Ident));
}

// Parses a heading, then either leaves the routine forward or compiles its body. A forward heading
// creates the TPascalRoutine; the later body finds it by name in the same scope and fills it in,
// so calls compiled in between already point at the right object.
void TPascalCompiler::ParseRoutine(bool isFunction) {
  Next();
  const TPascalPos namePos = Tok().pos;
  const QString name = ExpectIdent();
  if (Is(TPascalTok::Dot)) Fail(Tok().pos, QStringLiteral("Methods are not supported"));
  TPascalSignature sig;
  bool hasParams = false;
  if (Accept(TPascalTok::LParen)) {
    ParseParams(sig, TPascalTok::RParen);
    hasParams = true;
  }
  bool hasResult = false;
  if (isFunction && Accept(TPascalTok::Colon)) {
    sig.result = ParseParamType();
    // "function F: array of T" returns a dynamic array.
    if (sig.result->kind == TPascalTypeKind::OpenArray)
      sig.result = DynArrayOf(sig.result->element);
    hasResult = true;
  }
  Expect(TPascalTok::Semicolon);
  // In a unit's interface part each heading counts as forward without the word.
  bool isForward = headingsOnly_;
  // The other directives are accepted and ignored. In particular, overload adds no overloading: a
  // second routine of the same name in one scope is still a duplicate.
  for (;;) {
    if (IsWord("forward")) {
      isForward = true;
    } else if (!(IsWord("overload") || IsWord("stdcall") || IsWord("register") || IsWord("cdecl") ||
                 IsWord("inline") || IsWord("pascal"))) {
      break;
    }
    Next();
    Expect(TPascalTok::Semicolon);
  }

  const QString key = name.toLower();
  TPascalRoutine* r = nullptr;
  // Just the innermost scope is searched, so a nested routine may reuse the name of an outer one.
  auto existing = scopes_.back()->symbols.find(key);
  if (existing != scopes_.back()->symbols.end()) {
    TSymbol& s = existing.value();
    // A known name is acceptable in one case: it is a routine still without a body, and this
    // heading brings the body.
    if (s.kind != TSymbol::Kind::Routine || s.routine->defined || isForward)
      Fail(namePos, QStringLiteral("Duplicate identifier '%1'").arg(name));
    r = s.routine;
    // The body may repeat the heading or leave out parameters and result. If it repeats them they
    // must match; in both cases the signature of the first heading stays in force, and its
    // parameter names are the ones the body sees.
    if ((hasParams || hasResult) && !SameSignature(sig, r->signature))
      Fail(namePos,
           QStringLiteral("Declaration of '%1' differs from previous declaration").arg(name));
  } else {
    if (isFunction && !hasResult) Fail(Tok().pos, QStringLiteral("Colon (':') expected"));
    program_->routines.push_back(std::make_unique<TPascalRoutine>());
    // Stays valid while further routines are added, as the vector holds pointers and not the
    // routines themselves.
    r = program_->routines.back().get();
    r->name = name;
    r->pos = namePos;
    r->signature = std::move(sig);
    r->level = Level() + 1;
    TSymbol s;
    s.kind = TSymbol::Kind::Routine;
    s.routine = r;
    // Declared before the body is parsed, so the routine can call itself.
    Declare(name, s, namePos);
    // Only top-level routines can be looked up by name in the finished program.
    if (r->level == 1) program_->routineByName.insert(key, r);
  }
  if (isForward) return;

  auto ctx = std::make_unique<TRoutineContext>();
  ctx->routine = r;
  ctx->level = r->level;
  // Context and scope are pushed together and popped together at the end. Names found in this
  // scope get the routine's level, while outer scopes stay visible with theirs.
  contexts_.push_back(std::move(ctx));
  scopes_.push_back(std::make_unique<TScope>());
  program_->maxLevel = std::max(program_->maxLevel, r->level);
  r->paramSlots.clear();
  r->locals.clear();
  // Parameters take the first slots, in order. For "function F(A, B: Integer): Integer" A has slot
  // 0, B slot 1 and the result slot 2; locals follow.
  for (const TPascalParam& p : r->signature.params) {
    TSymbol s;
    s.kind = TSymbol::Kind::Var;
    s.type = p.type;
    s.level = r->level;
    s.slot = Ctx().nextSlot++;
    s.byRef = p.IsByRef();
    s.readOnly = p.mode == TPascalParamMode::Const;
    r->paramSlots.push_back(s.slot);
    Declare(p.name, s, namePos);
  }
  if (r->signature.result) {
    r->resultSlot = AllocSlot(QString(), r->signature.result, true);
    TSymbol s;
    s.kind = TSymbol::Kind::Var;
    s.type = r->signature.result;
    s.level = r->level;
    s.slot = r->resultSlot;
    // Lets the body use Result like a variable; the key is in lower case, as all scope keys are.
    scopes_.back()->symbols.insert(QStringLiteral("result"), s);
  }
  // May parse nested routines, each pushing and popping its own context, so Ctx() is this routine
  // again afterwards.
  ParseDeclarations();
  if (!Is(TPascalTok::KwBegin)) Fail(Tok().pos, QStringLiteral("'BEGIN' expected"));
  r->body = ParseCompound();
  Expect(TPascalTok::Semicolon);
  // Read after the body, because with statements and exception handlers in it take slots as well.
  r->frameSize = Ctx().nextSlot;
  r->defined = true;
  scopes_.pop_back();
  contexts_.pop_back();
}

// Reads groups such as "const A, B: string; var C: Integer" up to and including the closing token.
// All names of a group share its mode, type and default value. Also used with brackets for the
// index parameters of a property.
void TPascalCompiler::ParseParams(TPascalSignature& signature, TPascalTok closing) {
  if (Accept(closing)) return;
  for (;;) {
    TPascalParamMode mode = TPascalParamMode::Value;
    if (Accept(TPascalTok::KwVar))
      mode = TPascalParamMode::Var;
    else if (Accept(TPascalTok::KwConst))
      mode = TPascalParamMode::Const;
    else if (IsWord("out") && PeekTok().kind == TPascalTok::Ident) {
      // Reached just when a name follows out; in "out: Integer" the word is itself the parameter's
      // name.
      Next();
      mode = TPascalParamMode::Out;
    }
    std::vector<QString> names;
    do {
      names.push_back(ExpectMemberName());
    } while (Accept(TPascalTok::Comma));
    if (!Is(TPascalTok::Colon)) Fail(Tok().pos, QStringLiteral("Colon (':') expected"));
    Next();
    const TPascalType* type = ParseParamType();
    bool hasDefault = false;
    TPascalValue defaultValue;
    if (Accept(TPascalTok::Eq)) {
      TPascalPos pos;
      // Evaluated now and stored in the signature; ParseArgs adds it to calls that leave the
      // argument out.
      defaultValue = ParseConstValue(type, pos);
      hasDefault = true;
    }
    for (const QString& n : names) {
      // Compares with all parameters read so far, so repeats within a group and across groups are
      // both caught.
      for (const TPascalParam& other : signature.params)
        if (other.name.compare(n, Qt::CaseInsensitive) == 0)
          Fail(Tok().pos, QStringLiteral("Duplicate identifier '%1'").arg(n));
      TPascalParam p;
      p.name = n;
      p.mode = mode;
      p.type = type;
      p.hasDefault = hasDefault;
      p.defaultValue = defaultValue;
      signature.params.push_back(std::move(p));
    }
    if (!Accept(TPascalTok::Semicolon)) break;
    // A semicolon right before the closing token is tolerated.
    if (Is(closing)) break;
  }
  Expect(closing);
}

// Parameter and result types are narrower than ParseType's: a type name, or "array of", which here
// means an open array and not a dynamic one. A record or a range has to be declared under a name
// first.
const TPascalType* TPascalCompiler::ParseParamType() {
  if (Accept(TPascalTok::KwArray)) {
    Expect(TPascalTok::KwOf);
    if (Accept(TPascalTok::KwConst)) return BT::ArrayOfConst();
    return OpenArrayOf(ParseParamType());
  }
  const TPascalPos pos = Tok().pos;
  const QString name = ExpectIdent();
  const TPascalType* t = FindTypeByName(name);
  if (!t) Fail(pos, QStringLiteral("Unknown type '%1'").arg(name));
  return t;
}

// Parses a full type; name is the one being declared, or empty for a type written in place. New
// types take that name, while an existing type is returned as it is, so "type T = Integer" gives
// an alias.
const TPascalType* TPascalCompiler::ParseType(const QString& name) {
  const TPascalPos pos = Tok().pos;
  switch (Tok().kind) {
    case TPascalTok::Ident: {
      if (const TPascalType* t = FindTypeByName(Tok().text)) {
        Next();
        // The length in string[20] must parse as an expression but is then dropped; the result is
        // the ordinary string type.
        if (t->kind == TPascalTypeKind::String && Accept(TPascalTok::LBracket)) {
          ParseExpression();
          Expect(TPascalTok::RBracket);
        }
        return t;
      }
      const TSymbol* s = FindSymbol(Tok().text.toLower());
      // A name that is no type can still begin a range, as in "First..10" with a constant First,
      // from the script or the library. Anything else unknown is reported here, where the message
      // can name it.
      if (!s && !library_->FindConstant(Tok().text.toLower()))
        Fail(pos, QStringLiteral("Unknown type '%1'").arg(Tok().text));
      break;  // a subrange starting with a constant
    }
    case TPascalTok::LParen:
      return ParseEnumType(name);
    case TPascalTok::KwPacked:
      Next();
      return ParseType(name);
    case TPascalTok::KwRecord:
      return ParseRecordType(name);
    case TPascalTok::KwArray:
      return ParseArrayType(name);
    case TPascalTok::KwSet: {
      Next();
      Expect(TPascalTok::KwOf);
      const TPascalPos elementPos = Tok().pos;
      const TPascalType* element = ParseType();
      if (!element->IsOrdinal()) Fail(elementPos, QStringLiteral("Ordinal type required"));
      return SetTypeOf(element);
    }
    case TPascalTok::KwProcedure:
    case TPascalTok::KwFunction:
      return ParseProcedureType(name);
    case TPascalTok::Caret:
      Fail(pos, QStringLiteral("Pointers are not supported"));
    default:
      break;
  }
  if (IsWord("class")) Fail(pos, QStringLiteral("Class declarations are not supported"));
  qint64 low = 0;
  qint64 high = 0;
  const TPascalType* base = ParseOrdinalRange(low, high);
  // A range copies its base type, keeping kind, width and enumeration names, and then narrows low
  // and high. Written in place, 1..10 is an Integer type named "1..10".
  auto t = std::make_unique<TPascalType>(*base);
  t->name = name.isEmpty() ? QStringLiteral("%1..%2").arg(low).arg(high) : name;
  t->low = low;
  t->high = high;
  return Adopt(std::move(t));
}

// Reads "low..high", both constants of one kind, and for enumerations of one type. Returns the
// base type, whose bounds the caller replaces.
const TPascalType* TPascalCompiler::ParseOrdinalRange(qint64& low, qint64& high) {
  TPascalPos pos;
  const TPascalType* lowType = nullptr;
  const TPascalValue lowValue = ParseConstValue(nullptr, pos, &lowType);
  if (!lowType->IsOrdinal()) Fail(pos, QStringLiteral("Ordinal type required"));
  Expect(TPascalTok::DotDot);
  TPascalPos highPos;
  const TPascalType* highType = nullptr;
  const TPascalValue highValue = ParseConstValue(nullptr, highPos, &highType);
  if (highType->kind != lowType->kind ||
      (lowType->kind == TPascalTypeKind::Enum && !SameType(lowType, highType)))
    Mismatch(highPos);
  low = lowValue.RawInt();
  high = highValue.RawInt();
  if (low > high) Fail(highPos, QStringLiteral("Low bound exceeds high bound"));
  // Integer ranges are typed by their bounds and not by the constants' types, since negation gives
  // Int64: -5..5 is still an Integer range, while 0..3000000000 needs Int64.
  if (lowType->kind != TPascalTypeKind::Integer) return lowType;
  return low >= INT32_MIN && high <= INT32_MAX ? BT::Integer() : BT::Int64();
}

// Declares the members as constants in the surrounding scope, so they are used without the type's
// name.
const TPascalType* TPascalCompiler::ParseEnumType(const QString& name) {
  Next();
  auto t = std::make_unique<TPascalType>();
  t->kind = TPascalTypeKind::Enum;
  t->name = name.isEmpty() ? QStringLiteral("enumeration") : name;
  // The type is handed over before it is complete because each member's symbol needs its final
  // pointer; raw serves to fill in the rest.
  TPascalType* raw = t.get();
  const TPascalType* type = Adopt(std::move(t));
  qint64 next = 0;
  qint64 high = -1;
  do {
    const TPascalPos pos = Tok().pos;
    const QString member = ExpectIdent();
    if (Accept(TPascalTok::Eq)) {
      TPascalPos valuePos;
      const TPascalValue v = ParseConstValue(BT::Int64(), valuePos);
      // Counting goes on from an explicit value: (A, B = 5, C) gives 0, 5 and 6.
      next = v.RawInt();
    }
    raw->enumNames.push_back(member);
    TSymbol s;
    s.kind = TSymbol::Kind::Const;
    s.type = type;
    s.value = TPascalValue(next);
    Declare(member, s, pos);
    // The largest value and not the last one, since explicit values may go down again.
    high = std::max(high, next);
    ++next;
  } while (Accept(TPascalTok::Comma));
  Expect(TPascalTok::RParen);
  raw->low = 0;
  raw->high = high;
  return type;
}

// Fields are stored in the order of declaration, and their index is what TFieldExpr uses, so that
// order is also the layout of the record's values.
const TPascalType* TPascalCompiler::ParseRecordType(const QString& name) {
  Next();
  auto t = std::make_unique<TPascalType>();
  t->kind = TPascalTypeKind::Record;
  t->name = name.isEmpty() ? QStringLiteral("record") : name;
  while (Is(TPascalTok::Ident)) {
    std::vector<std::pair<QString, TPascalPos>> names;
    do {
      const TPascalPos pos = Tok().pos;
      names.emplace_back(ExpectMemberName(), pos);
    } while (Accept(TPascalTok::Comma));
    Expect(TPascalTok::Colon);
    const TPascalType* fieldType = ParseType();
    for (const auto& [fieldName, pos] : names) {
      if (t->FieldIndex(fieldName) >= 0)
        Fail(pos, QStringLiteral("Duplicate identifier '%1'").arg(fieldName));
      t->fields.push_back({fieldName, fieldType});
    }
    if (!Accept(TPascalTok::Semicolon)) break;
  }
  // A variant part would begin here; it gets its own message instead of a bare "'END' expected".
  if (Is(TPascalTok::KwCase)) Fail(Tok().pos, QStringLiteral("Variant records are not supported"));
  Expect(TPascalTok::KwEnd);
  return Adopt(std::move(t));
}

const TPascalType* TPascalCompiler::ParseArrayType(const QString& name) {
  Next();
  // No bounds means a dynamic array. Each declaration makes a new type, but Coerce compares the
  // element types, so separately declared arrays of one element type can be assigned to each
  // other.
  if (!Accept(TPascalTok::LBracket)) {
    Expect(TPascalTok::KwOf);
    const TPascalType* element = ParseType();
    auto t = std::make_unique<TPascalType>();
    t->kind = TPascalTypeKind::DynArray;
    t->name = name.isEmpty() ? QStringLiteral("array of ") + element->name : name;
    t->element = element;
    return Adopt(std::move(t));
  }
  struct Range {
    qint64 low;
    qint64 high;
    const TPascalType* indexType;
    TPascalPos pos;
  };
  std::vector<Range> ranges;
  do {
    Range r;
    r.pos = Tok().pos;
    const TPascalType* named = nullptr;
    // A name directly before a comma or the closing bracket can be a type used as a whole range,
    // as in array[Boolean]. Any other name starts an explicit range such as First..Last.
    if (Is(TPascalTok::Ident) &&
        (PeekTok().kind == TPascalTok::Comma || PeekTok().kind == TPascalTok::RBracket))
      named = FindTypeByName(Tok().text);
    if (named) {
      Next();
      if (!named->IsOrdinal()) Fail(r.pos, QStringLiteral("Ordinal type required"));
      r.low = named->low;
      r.high = named->high;
      r.indexType = named;
    } else {
      r.indexType = ParseOrdinalRange(r.low, r.high);
    }
    ranges.push_back(r);
  } while (Accept(TPascalTok::Comma));
  Expect(TPascalTok::RBracket);
  Expect(TPascalTok::KwOf);
  const TPascalType* element = ParseType();
  qint64 total = 1;
  // Built from the last range outwards, since each array is the element of the one before it:
  // array[0..1, 0..2] of Integer becomes an array[0..1] whose elements are array[0..2] of Integer.
  for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
    const qint64 count = it->high - it->low + 1;
    // Dividing the limit avoids overflowing the product. With 4096 by 4096 elements the second
    // round compares 4096 with 16777216 / 4096 = 4096 and passes; 4097 by 4096 compares 4096 with
    // 4095 and fails.
    if (count <= 0 || count > kMaxStaticElements || total > kMaxStaticElements / count)
      Fail(it->pos, QStringLiteral("Array type too large"));
    total *= count;
    auto t = std::make_unique<TPascalType>();
    t->kind = TPascalTypeKind::StaticArray;
    t->low = it->low;
    t->high = it->high;
    t->indexType = it->indexType;
    t->element = element;
    t->name =
        (it == ranges.rend() - 1 && !name.isEmpty())
            ? name
            : QStringLiteral("array[%1..%2] of %3").arg(it->low).arg(it->high).arg(element->name);
    element = Adopt(std::move(t));
  }
  return element;
}

// Parses a procedural type. "of object" is accepted and makes no difference to the type.
const TPascalType* TPascalCompiler::ParseProcedureType(const QString& name) {
  const bool isFunction = Is(TPascalTok::KwFunction);
  Next();
  auto t = std::make_unique<TPascalType>();
  t->kind = TPascalTypeKind::Procedure;
  t->name = name.isEmpty() ? QStringLiteral("procedure") : name;
  if (Accept(TPascalTok::LParen)) ParseParams(t->signature, TPascalTok::RParen);
  if (isFunction) {
    Expect(TPascalTok::Colon);
    t->signature.result = ParseParamType();
  }
  if (Is(TPascalTok::KwOf)) {
    Next();
    if (!IsWord("object")) Fail(Tok().pos, QStringLiteral("'OBJECT' expected"));
    Next();
  }
  return Adopt(std::move(t));
}

// Parses an expression that must come out as a constant. With a type given, the value is converted
// to it; without one, valueType reports the type the expression has by itself, as
// ParseOrdinalRange needs. pos is set before parsing, so callers can point their own errors at the
// value.
TPascalValue TPascalCompiler::ParseConstValue(const TPascalType* type, TPascalPos& pos,
                                              const TPascalType** valueType) {
  pos = Tok().pos;
  TPascalExprPtr e = ParseExpression(type);
  if (type) e = Coerce(std::move(e), type);
  e = Fold(std::move(e));
  const auto* c = dynamic_cast<const TConstExpr*>(e.get());
  if (!c) Fail(pos, QStringLiteral("Constant expression expected"));
  if (valueType) *valueType = c->Type();
  return c->Value();
}

// Initial value of a typed constant or variable, following the type's structure: parentheses for
// static arrays and records, nested as deep as they are, and a constant expression for other
// types.
TPascalValue TPascalCompiler::ParseTypedConstant(const TPascalType* type) {
  if (type->kind == TPascalTypeKind::StaticArray) {
    Expect(TPascalTok::LParen);
    auto data = std::make_shared<TPascalArrayData>(true, type->low);
    // The count must match exactly: array[1..3] of Integer takes (1, 2, 3), a missing element
    // fails at the comma and a surplus one at the closing parenthesis.
    for (qint64 i = 0; i < type->Count(); ++i) {
      if (i > 0) Expect(TPascalTok::Comma);
      data->items.push_back(ParseTypedConstant(type->element));
    }
    if (!Is(TPascalTok::RParen))
      Fail(Tok().pos, QStringLiteral("Number of elements differs from declaration"));
    Next();
    return TPascalValue::FromArray(std::move(data));
  }
  if (type->kind == TPascalTypeKind::Record) {
    Expect(TPascalTok::LParen);
    // Starts from the default record, so fields may come in any order and those left out keep
    // their defaults.
    TPascalValue record = DefaultValueOf(type);
    while (!Is(TPascalTok::RParen)) {
      const TPascalPos pos = Tok().pos;
      const QString field = ExpectMemberName();
      const int index = type->FieldIndex(field);
      if (index < 0) Fail(pos, QStringLiteral("Unknown identifier '%1'").arg(field));
      Expect(TPascalTok::Colon);
      record.Array()->items[static_cast<size_t>(index)] =
          ParseTypedConstant(type->fields[static_cast<size_t>(index)].type);
      if (!Accept(TPascalTok::Semicolon)) break;
    }
    Expect(TPascalTok::RParen);
    return record;
  }
  TPascalPos pos;
  return ParseConstValue(type, pos);
}

// ---- Statements ---------------------------------------------------------------------------

namespace {
// Counts one level of nesting for the lifetime of a parse function; as a destructor lowers the
// count, it is also right on each early return and when Fail throws.
struct DepthGuard {
  int& depth;
  explicit DepthGuard(int& d) : depth(d) { ++depth; }
  ~DepthGuard() { --depth; }
};
}  // namespace

// Dispatches on the first token. An empty statement gives a null pointer, so callers must accept
// one: ParseStatementList drops it, and if, loop and case nodes are built with a null body.
TPascalStmtPtr TPascalCompiler::ParseStatement() {
  DepthGuard guard(depth_);
  if (depth_ > kMaxNesting) Fail(Tok().pos, QStringLiteral("Statements are nested too deeply"));
  switch (Tok().kind) {
    case TPascalTok::KwBegin:
      return ParseCompound();
    case TPascalTok::KwIf:
      return ParseIf();
    case TPascalTok::KwCase:
      return ParseCase();
    case TPascalTok::KwFor:
      return ParseFor();
    case TPascalTok::KwWhile:
      return ParseWhile();
    case TPascalTok::KwRepeat:
      return ParseRepeat();
    case TPascalTok::KwTry:
      return ParseTry();
    case TPascalTok::KwRaise:
      return ParseRaise();
    case TPascalTok::KwWith:
      return ParseWith();
    case TPascalTok::KwGoto:
    case TPascalTok::KwLabel:
      Fail(Tok().pos, QStringLiteral("Labels and goto are not supported"));
    // These tokens end a statement or its surroundings. They are left unread, since the caller
    // decides what they mean.
    case TPascalTok::Semicolon:
    case TPascalTok::KwEnd:
    case TPascalTok::KwUntil:
    case TPascalTok::KwExcept:
    case TPascalTok::KwFinally:
    case TPascalTok::KwElse:
      return nullptr;
    case TPascalTok::Ident:
      // Not keywords to the lexer; a script that declares its own routine or variable called Exit,
      // Break or Continue reaches that one instead.
      if ((IsWord("exit") || IsWord("break") || IsWord("continue")) &&
          !FindSymbol(Tok().text.toLower()))
        return ParseExit();
      return ParseSimpleStatement();
    // A statement can open with a parenthesis, as in "(Obj as TList).Clear".
    case TPascalTok::LParen:
      return ParseSimpleStatement();
    case TPascalTok::Eof:
      Fail(Tok().pos, QStringLiteral("Unexpected end of file"));
    default:
      Fail(Tok().pos, QStringLiteral("Statement expected"));
  }
}

// Reads statements up to a closing word, which stays unread for the caller to check with Expect.
// Each round either consumes a semicolon, returns or fails, so the loop can't stall on an empty
// statement.
void TPascalCompiler::ParseStatementList(TBlockStmt& block) {
  for (;;) {
    if (Is(TPascalTok::KwEnd) || Is(TPascalTok::KwUntil) || Is(TPascalTok::KwExcept) ||
        Is(TPascalTok::KwFinally) || Is(TPascalTok::Eof))
      return;
    if (TPascalStmtPtr s = ParseStatement()) block.List().push_back(std::move(s));
    if (Accept(TPascalTok::Semicolon)) continue;
    // The last statement needs no semicolon before the closing word.
    if (Is(TPascalTok::KwEnd) || Is(TPascalTok::KwUntil) || Is(TPascalTok::KwExcept) ||
        Is(TPascalTok::KwFinally))
      return;
    if (Is(TPascalTok::Eof)) Fail(Tok().pos, QStringLiteral("'END' expected"));
    Fail(Tok().pos, QStringLiteral("Semicolon (';') expected"));
  }
}

TPascalStmtPtr TPascalCompiler::ParseCompound() {
  const TPascalPos pos = Tok().pos;
  Expect(TPascalTok::KwBegin);
  auto block = std::make_unique<TBlockStmt>(pos);
  ParseStatementList(*block);
  Expect(TPascalTok::KwEnd);
  return block;
}

TPascalStmtPtr TPascalCompiler::ParseIf() {
  const TPascalPos pos = Tok().pos;
  Next();
  TPascalExprPtr condition = ToBoolean(ParseExpression(BT::Boolean()));
  Expect(TPascalTok::KwThen);
  TPascalStmtPtr thenPart = ParseStatement();
  TPascalStmtPtr elsePart;
  // An else goes to the nearest if, because the inner ParseIf has already taken it by the time the
  // outer one looks. A semicolon before else ends the if statement.
  if (Accept(TPascalTok::KwElse)) elsePart = ParseStatement();
  return std::make_unique<TIfStmt>(std::move(condition), std::move(thenPart), std::move(elsePart),
                                   pos);
}

// Selects by number for ordinal selectors and by text for strings and Variants. All labels are
// constants, worked out while compiling.
TPascalStmtPtr TPascalCompiler::ParseCase() {
  const TPascalPos pos = Tok().pos;
  Next();
  TPascalExprPtr selector = ParseExpression();
  const TPascalType* st = selector->Type();
  bool byText = false;
  if (st->kind == TPascalTypeKind::String || st->kind == TPascalTypeKind::Variant) {
    selector = ToText(std::move(selector));
    byText = true;
  } else if (!st->IsOrdinal()) {
    Fail(selector->Pos(), QStringLiteral("Ordinal type required"));
  }
  // The type is read again here, as ToText may have replaced the selector.
  const TPascalType* labelType = byText ? BT::String() : selector->Type();
  Expect(TPascalTok::KwOf);
  std::vector<TCaseStmt::Branch> branches;
  while (!Is(TPascalTok::KwElse) && !Is(TPascalTok::KwEnd)) {
    TCaseStmt::Branch branch;
    do {
      TPascalPos labelPos;
      TCaseStmt::Label label;
      // Integer labels are read as Int64 so that Coerce doesn't narrow them: on an 8-bit selector
      // the label 300 stays 300 and isn't turned into some other value that could match.
      const TPascalValue low = ParseConstValue(
          labelType->kind == TPascalTypeKind::Integer ? BT::Int64() : labelType, labelPos);
      if (byText) {
        label.text = low.AsString();
      } else {
        label.low = low.RawInt();
        // A single label is a range of one, so the ordinal labels have one form: 5 becomes 5..5,
        // and "3..7" sets both ends. Text labels have no ranges.
        label.high = label.low;
        if (Accept(TPascalTok::DotDot)) {
          const TPascalValue high = ParseConstValue(
              labelType->kind == TPascalTypeKind::Integer ? BT::Int64() : labelType, labelPos);
          label.high = high.RawInt();
        }
      }
      branch.labels.push_back(label);
    } while (Accept(TPascalTok::Comma));
    Expect(TPascalTok::Colon);
    branch.body = ParseStatement();
    branches.push_back(std::move(branch));
    // Without a semicolon the branches are over, and the next token has to be else or end.
    if (!Accept(TPascalTok::Semicolon)) break;
  }
  TPascalStmtPtr elsePart;
  if (Is(TPascalTok::KwElse)) {
    auto block = std::make_unique<TBlockStmt>(Tok().pos);
    Next();
    // The else part is a whole statement list up to end, not a single statement as in the
    // branches.
    ParseStatementList(*block);
    elsePart = std::move(block);
  }
  Expect(TPascalTok::KwEnd);
  return std::make_unique<TCaseStmt>(std::move(selector), byText, std::move(branches),
                                     std::move(elsePart), pos);
}

// Raises loopDepth just while the body is parsed, so Break and Continue are accepted there and
// refused after it. ParseRepeat does the same by hand, because its body is a statement list.
TPascalStmtPtr TPascalCompiler::ParseLoopBody() {
  ++Ctx().loopDepth;
  TPascalStmtPtr body = ParseStatement();
  --Ctx().loopDepth;
  return body;
}

TPascalStmtPtr TPascalCompiler::ParseFor() {
  const TPascalPos pos = Tok().pos;
  Next();
  const TPascalPos counterPos = Tok().pos;
  if (!Is(TPascalTok::Ident)) Fail(counterPos, QStringLiteral("Identifier expected"));
  // Goes through the normal name lookup and then insists on a plain variable: fields, array
  // elements and var parameters yield other node types and are refused.
  TPascalExprPtr counter = ParseIdentifier(nullptr, false);
  if (!dynamic_cast<TVarExpr*>(counter.get()) || !counter->Type()->IsOrdinal())
    Fail(counterPos, QStringLiteral("For loop control variable must be a simple ordinal variable"));
  const TPascalType* ct = counter->Type();
  // Integer bounds are calculated as Int64, so a bound outside the counter's own type reaches the
  // loop unchanged instead of being narrowed first.
  const TPascalType* boundType = ct->kind == TPascalTypeKind::Integer ? BT::Int64() : ct;
  Expect(TPascalTok::Assign);
  TPascalExprPtr from = Coerce(ParseExpression(ct), boundType);
  bool downto = false;
  if (Accept(TPascalTok::KwDownto))
    downto = true;
  else if (!Accept(TPascalTok::KwTo))
    Fail(Tok().pos, QStringLiteral("'TO' or 'DOWNTO' expected"));
  TPascalExprPtr to = Coerce(ParseExpression(ct), boundType);
  Expect(TPascalTok::KwDo);
  TPascalStmtPtr body = ParseLoopBody();
  return std::make_unique<TForStmt>(std::move(counter), std::move(from), std::move(to), downto,
                                    std::move(body), pos);
}

TPascalStmtPtr TPascalCompiler::ParseWhile() {
  const TPascalPos pos = Tok().pos;
  Next();
  TPascalExprPtr condition = ToBoolean(ParseExpression(BT::Boolean()));
  Expect(TPascalTok::KwDo);
  TPascalStmtPtr body = ParseLoopBody();
  return std::make_unique<TWhileStmt>(std::move(condition), std::move(body), false, pos);
}

// Shares TWhileStmt with while; the flag true marks the form with the body first and an until
// condition. The body needs no begin and end.
TPascalStmtPtr TPascalCompiler::ParseRepeat() {
  const TPascalPos pos = Tok().pos;
  Next();
  auto block = std::make_unique<TBlockStmt>(pos);
  ++Ctx().loopDepth;
  ParseStatementList(*block);
  --Ctx().loopDepth;
  Expect(TPascalTok::KwUntil);
  TPascalExprPtr condition = ToBoolean(ParseExpression(BT::Boolean()));
  return std::make_unique<TWhileStmt>(std::move(condition), std::move(block), true, pos);
}

// Parses both forms. A plain except block is stored as the else part with an empty handler list,
// so TTryExceptStmt needs no third form.
TPascalStmtPtr TPascalCompiler::ParseTry() {
  const TPascalPos pos = Tok().pos;
  Next();
  auto body = std::make_unique<TBlockStmt>(pos);
  ParseStatementList(*body);
  if (Is(TPascalTok::KwFinally)) {
    auto finallyPart = std::make_unique<TBlockStmt>(Tok().pos);
    Next();
    ParseStatementList(*finallyPart);
    Expect(TPascalTok::KwEnd);
    return std::make_unique<TTryFinallyStmt>(std::move(body), std::move(finallyPart), pos);
  }
  if (!Is(TPascalTok::KwExcept)) Fail(Tok().pos, QStringLiteral("'EXCEPT' or 'FINALLY' expected"));
  const TPascalPos exceptPos = Tok().pos;
  Next();
  std::vector<TTryExceptStmt::Handler> handlers;
  TPascalStmtPtr elsePart;
  if (IsWord("on")) {
    while (IsWord("on")) {
      Next();
      QString varName;
      TPascalPos varPos;
      // The variable is optional: "on E: EConvertError do" has one, "on EConvertError do" doesn't,
      // and the colon after the first name tells them apart.
      if (Is(TPascalTok::Ident) && PeekTok().kind == TPascalTok::Colon) {
        varPos = Tok().pos;
        varName = Tok().text;
        Next();
        Next();
      }
      const TPascalPos classPos = Tok().pos;
      const QString className = ExpectIdent();
      const TPascalType* ct = FindTypeByName(className);
      if (!ct) Fail(classPos, QStringLiteral("Unknown type '%1'").arg(className));
      if (ct->kind != TPascalTypeKind::Class) Fail(classPos, QStringLiteral("Class type required"));
      Expect(TPascalTok::KwDo);
      TTryExceptStmt::Handler h;
      h.cls = ct->cls;
      // Pushed even without a variable, so the pop after the body is unconditional. The scope
      // keeps E visible to this handler alone.
      scopes_.push_back(std::make_unique<TScope>());
      if (!varName.isEmpty()) {
        h.level = Level();
        // A nameless slot, which at level 0 becomes a global that can't be found by name; the
        // handler node is told where to put the exception object.
        h.slot = AllocSlot(QString(), ct, false);
        TSymbol s;
        s.kind = TSymbol::Kind::Var;
        s.type = ct;
        s.level = h.level;
        s.slot = h.slot;
        Declare(varName, s, varPos);
      }
      h.body = ParseStatement();
      scopes_.pop_back();
      handlers.push_back(std::move(h));
      if (!Accept(TPascalTok::Semicolon)) break;
    }
    if (Is(TPascalTok::KwElse)) {
      auto block = std::make_unique<TBlockStmt>(Tok().pos);
      Next();
      ParseStatementList(*block);
      elsePart = std::move(block);
    }
  } else {
    auto block = std::make_unique<TBlockStmt>(exceptPos);
    ParseStatementList(*block);
    elsePart = std::move(block);
  }
  Expect(TPascalTok::KwEnd);
  return std::make_unique<TTryExceptStmt>(std::move(body), std::move(handlers), std::move(elsePart),
                                          pos);
}

TPascalStmtPtr TPascalCompiler::ParseRaise() {
  const TPascalPos pos = Tok().pos;
  Next();
  // A raise without an object is recognized by the token that ends the statement, and becomes a
  // node with a null object.
  if (Is(TPascalTok::Semicolon) || Is(TPascalTok::KwEnd) || Is(TPascalTok::KwElse) ||
      Is(TPascalTok::KwUntil) || Is(TPascalTok::KwExcept) || Is(TPascalTok::KwFinally))
    return std::make_unique<TRaiseStmt>(nullptr, pos);
  TPascalExprPtr object = ParseExpression();
  if (object->Type()->kind != TPascalTypeKind::Class)
    Fail(object->Pos(), QStringLiteral("Class type required"));
  return std::make_unique<TRaiseStmt>(std::move(object), pos);
}

// Gives each subject a nameless slot and a scope, through which ParseIdentifier turns bare member
// names into accesses on that slot. The body refers to the slot and doesn't repeat the subject's
// expression.
TPascalStmtPtr TPascalCompiler::ParseWith() {
  const TPascalPos pos = Tok().pos;
  Next();
  struct Subject {
    TPascalExprPtr expr;
    int level;
    int slot;
    TPascalPos pos;
  };
  std::vector<Subject> subjects;
  do {
    const TPascalPos subjectPos = Tok().pos;
    TPascalExprPtr e = ParseExpression();
    const TPascalType* t = e->Type();
    if (t->kind != TPascalTypeKind::Record && t->kind != TPascalTypeKind::Class)
      Fail(subjectPos, QStringLiteral("Record, object or class type required"));
    const int slot = AllocSlot(QString(), t, false);
    auto scope = std::make_unique<TScope>();
    scope->withType = t;
    scope->withLevel = Level();
    scope->withSlot = slot;
    // Pushed before the next subject is parsed, so in "with A, B do" B may already be a member of
    // A, and in the body B's members hide A's.
    scopes_.push_back(std::move(scope));
    subjects.push_back({std::move(e), Level(), slot, subjectPos});
  } while (Accept(TPascalTok::Comma));
  Expect(TPascalTok::KwDo);
  TPascalStmtPtr body = ParseStatement();
  for (size_t i = 0; i < subjects.size(); ++i) scopes_.pop_back();
  // Wrapped from the last subject outwards, so "with A, B do S" becomes with A around with B
  // around S, and A is in its slot before B is evaluated.
  for (auto it = subjects.rbegin(); it != subjects.rend(); ++it)
    body = std::make_unique<TWithStmt>(it->level, it->slot, std::move(it->expr), std::move(body),
                                       it == subjects.rend() - 1 ? pos : it->pos);
  return body;
}

TPascalStmtPtr TPascalCompiler::ParseExit() {
  const TPascalPos pos = Tok().pos;
  if (IsWord("break") || IsWord("continue")) {
    const bool isBreak = IsWord("break");
    // loopDepth belongs to the current routine, so a loop in an enclosing routine doesn't count.
    if (Ctx().loopDepth == 0) Fail(pos, QStringLiteral("Break or Continue outside of a loop"));
    Next();
    if (Accept(TPascalTok::LParen)) Expect(TPascalTok::RParen);
    return std::make_unique<TJumpStmt>(isBreak ? TPascalFlow::Break : TPascalFlow::Continue, pos);
  }
  Next();
  if (Accept(TPascalTok::LParen)) {
    if (!Accept(TPascalTok::RParen)) {
      TPascalRoutine* r = Ctx().routine;
      // The main block has no routine and a procedure has no result slot, so neither can take a
      // value.
      if (!r || r->resultSlot < 0)
        Fail(Tok().pos, QStringLiteral("Procedures cannot return a value"));
      const TPascalPos valuePos = Tok().pos;
      TPascalExprPtr value = ParseExpression(r->signature.result);
      Expect(TPascalTok::RParen);
      auto block = std::make_unique<TBlockStmt>(pos);
      // Exit(X) becomes two statements, an assignment to the result slot and the jump. X goes
      // through MakeAssignment and so is converted to the result type like any assigned value.
      block->List().push_back(MakeAssignment(
          std::make_unique<TVarExpr>(r->signature.result, r->level, r->resultSlot, valuePos),
          std::move(value), pos));
      block->List().push_back(std::make_unique<TJumpStmt>(TPascalFlow::Exit, pos));
      return block;
    }
  }
  return std::make_unique<TJumpStmt>(TPascalFlow::Exit, pos);
}

// Parses an assignment or a call. Both start with an expression, so that is read first and the
// next token decides; an expression that is neither assigned to nor a call is refused.
TPascalStmtPtr TPascalCompiler::ParseSimpleStatement() {
  const TPascalPos pos = Tok().pos;
  TPascalExprPtr target;
  if (Is(TPascalTok::Ident) && PeekTok().kind == TPascalTok::Assign) {
    // FunctionName := value inside that function sets its result.
    const TSymbol* s = FindSymbol(Tok().text.toLower());
    // Handled before the normal lookup, which would compile the name as a call. All routines being
    // compiled are searched, so a nested routine can set the result of the function around it;
    // outside the function the name stays a call, which can't be assigned to.
    if (s && s->kind == TSymbol::Kind::Routine && s->routine->resultSlot >= 0) {
      for (const auto& ctx : contexts_)
        if (ctx->routine == s->routine) {
          target = std::make_unique<TVarExpr>(s->routine->signature.result, s->routine->level,
                                              s->routine->resultSlot, pos);
          Next();
          break;
        }
    }
  }
  if (!target) {
    target = Is(TPascalTok::Ident) ? ParseIdentifier(nullptr, true) : ParseFactor(nullptr);
  }
  if (Accept(TPascalTok::Assign)) {
    if (!target->IsAssignable()) Fail(pos, QStringLiteral("Left side cannot be assigned to"));
    TPascalExprPtr value = ParseExpression(target->Type());
    return MakeAssignment(std::move(target), std::move(value), pos);
  }
  if (!IsCall(target.get())) Fail(pos, QStringLiteral("Statement expected"));
  return std::make_unique<TExprStmt>(std::move(target), pos);
}

// Converts the value to the target's type and picks the most specific statement node; TAssignStmt
// is the general one that handles the rest.
TPascalStmtPtr TPascalCompiler::MakeAssignment(TPascalExprPtr target, TPascalExprPtr value,
                                               TPascalPos pos) {
  const TPascalType* t = target->Type();
  value = Coerce(std::move(value), t);
  int level = 0;
  int slot = 0;
  bool isRef = false;
  if (target->VariableSlot(level, slot, isRef)) {
    if (t->kind == TPascalTypeKind::String) {
      // Recognizes "S := S + A + B", which MakeBinary has gathered into one list [S, A, B], and
      // appends [A, B] to S in place instead of building the whole string again. The other parts
      // must be pure: a call among them could change S before it is read.
      if (auto* concat = dynamic_cast<TConcatExpr*>(value.get())) {
        TPascalExprList& parts = concat->Parts();
        int l2 = 0;
        int s2 = 0;
        bool r2 = false;
        if (parts.size() >= 2 && parts[0]->VariableSlot(l2, s2, r2) && l2 == level && s2 == slot &&
            r2 == isRef && std::all_of(parts.begin() + 1, parts.end(), [](const TPascalExprPtr& p) {
              return p->IsPure();
            })) {
          TPascalExprList rest;
          for (size_t i = 1; i < parts.size(); ++i) rest.push_back(std::move(parts[i]));
          return std::make_unique<TAppendStmt>(std::move(target), std::move(rest), pos);
        }
      }
    }
    // Plain variables of these types get a statement that works on the slot directly. Slots
    // holding a reference must be written through it, so they are left to TAssignStmt, as are
    // Variants, records, arrays and objects.
    if (!isRef) {
      using K = TAssignScalarStmt::Kind;
      switch (t->kind) {
        case TPascalTypeKind::Integer:
        case TPascalTypeKind::Enum:
          return std::make_unique<TAssignScalarStmt>(K::Int, level, slot, std::move(value), pos);
        case TPascalTypeKind::Float:
          return std::make_unique<TAssignScalarStmt>(K::Float, level, slot, std::move(value), pos);
        case TPascalTypeKind::Boolean:
          return std::make_unique<TAssignScalarStmt>(K::Bool, level, slot, std::move(value), pos);
        case TPascalTypeKind::Char:
          return std::make_unique<TAssignScalarStmt>(K::Char, level, slot, std::move(value), pos);
        case TPascalTypeKind::String:
          return std::make_unique<TAssignScalarStmt>(K::String, level, slot, std::move(value), pos);
        default:
          break;
      }
    }
  }
  return std::make_unique<TAssignStmt>(std::move(target), std::move(value), pos);
}

// ---- Expressions --------------------------------------------------------------------------

TPascalExprPtr TPascalCompiler::ParseExpression(const TPascalType* expected) {
  // Lowest of four levels: comparisons here, then + - or xor, then * / div mod and shl shr as,
  // then single factors. As in Pascal generally, "A or B = C" therefore means "(A or B) = C".
  // expected is a hint that gives brackets and routine names their meaning; the caller still has
  // to convert the result.
  DepthGuard guard(depth_);
  if (depth_ > kMaxNesting) Fail(Tok().pos, QStringLiteral("Expression is nested too deeply"));
  TPascalExprPtr left = ParseSimpleExpression(expected);
  while (IsRelational(Tok().kind)) {
    const TPascalTok op = Tok().kind;
    const TPascalPos pos = Tok().pos;
    Next();
    // The right side is a class name and not a value, so it is read here and doesn't reach
    // MakeBinary.
    if (op == TPascalTok::KwIs) {
      const TPascalPos classPos = Tok().pos;
      const TPascalType* ct = FindTypeByName(ExpectIdent());
      if (!ct || ct->kind != TPascalTypeKind::Class)
        Fail(classPos, QStringLiteral("Class type required"));
      if (left->Type()->kind != TPascalTypeKind::Class) Mismatch(pos);
      left = std::make_unique<TClassTestExpr>(BT::Boolean(), true, std::move(left), ct->cls, pos);
      continue;
    }
    // The left type tells the right side what a bracket or a bare routine name means: compared
    // with a procedure variable, a routine's name is its value and not a call. For in, the left
    // side is an element, so its type would mislead.
    const TPascalType* hint = op == TPascalTok::KwIn ? nullptr : left->Type();
    TPascalExprPtr right = ParseSimpleExpression(hint);
    left = MakeBinary(op, std::move(left), std::move(right), pos);
  }
  return left;
}

TPascalExprPtr TPascalCompiler::ParseSimpleExpression(const TPascalType* expected) {
  TPascalExprPtr left = ParseTerm(expected);
  while (Is(TPascalTok::Plus) || Is(TPascalTok::Minus) || Is(TPascalTok::KwOr) ||
         Is(TPascalTok::KwXor)) {
    const TPascalTok op = Tok().kind;
    const TPascalPos pos = Tok().pos;
    Next();
    // Only a set helps the right operand, by giving the type for a bracket as in S + [X]. Other
    // types are no hint, as they would claim too much about the operand.
    const TPascalType* hint = left->Type()->kind == TPascalTypeKind::Set ? left->Type() : nullptr;
    TPascalExprPtr right = ParseTerm(hint);
    left = MakeBinary(op, std::move(left), std::move(right), pos);
  }
  return left;
}

TPascalExprPtr TPascalCompiler::ParseTerm(const TPascalType* expected) {
  TPascalExprPtr left = ParseFactor(expected);
  for (;;) {
    const TPascalTok op = Tok().kind;
    if (op != TPascalTok::Star && op != TPascalTok::Slash && op != TPascalTok::KwDiv &&
        op != TPascalTok::KwMod && op != TPascalTok::KwAnd && op != TPascalTok::KwShl &&
        op != TPascalTok::KwShr && op != TPascalTok::KwAs)
      return left;
    const TPascalPos pos = Tok().pos;
    Next();
    if (op == TPascalTok::KwAs) {
      const TPascalPos classPos = Tok().pos;
      const TPascalType* ct = FindTypeByName(ExpectIdent());
      if (!ct || ct->kind != TPascalTypeKind::Class)
        Fail(classPos, QStringLiteral("Class type required"));
      if (left->Type()->kind != TPascalTypeKind::Class) Mismatch(pos);
      left = std::make_unique<TClassTestExpr>(ct, false, std::move(left), ct->cls, pos);
      // Lets the cast be followed directly by a member or an index, before the next operator is
      // looked at.
      left = ParsePostfix(std::move(left), false);
      continue;
    }
    const TPascalType* hint = left->Type()->kind == TPascalTypeKind::Set ? left->Type() : nullptr;
    TPascalExprPtr right = ParseFactor(hint);
    left = MakeBinary(op, std::move(left), std::move(right), pos);
  }
}

// Parses one operand with its prefix operators. not and the signs take just the next factor, so
// "not A = B" means "(not A) = B".
TPascalExprPtr TPascalCompiler::ParseFactor(const TPascalType* expected) {
  const TPascalPos pos = Tok().pos;
  switch (Tok().kind) {
    case TPascalTok::IntLit: {
      const qint64 v = Tok().intValue;
      Next();
      // A literal that fits 32 bits is an Integer, a larger one an Int64: 2147483647 is the last
      // Integer.
      return Constant(v >= INT32_MIN && v <= INT32_MAX ? BT::Integer() : BT::Int64(),
                      TPascalValue(v), pos);
    }
    case TPascalTok::FloatLit: {
      const double v = Tok().floatValue;
      Next();
      return Constant(BT::Double(), TPascalValue(v), pos);
    }
    case TPascalTok::StrLit: {
      const QString text = Tok().text;
      Next();
      // A literal of one character is a Char; Coerce and ToText widen it wherever a string is
      // wanted. The empty literal and longer ones are strings.
      if (text.size() == 1) return Constant(BT::Char(), TPascalValue::FromChar(text.at(0)), pos);
      return Constant(BT::String(), TPascalValue(text), pos);
    }
    case TPascalTok::KwNil:
      Next();
      return Constant(BT::Nil(), TPascalValue::NilObject(), pos);
    case TPascalTok::LParen: {
      Next();
      TPascalExprPtr e = ParseExpression(expected);
      Expect(TPascalTok::RParen);
      // Parentheses can be followed by a member, an index or a call, as in "(A + B)[1]".
      return ParsePostfix(std::move(e), false);
    }
    case TPascalTok::LBracket:
      return ParseBracket(expected);
    case TPascalTok::KwNot: {
      Next();
      TPascalExprPtr e = ParseFactor(nullptr);
      const TPascalTypeKind k = e->Type()->kind;
      if (k == TPascalTypeKind::Boolean)
        return Fold(
            std::make_unique<TUnaryExpr>(BT::Boolean(), TPascalUnary::NotBool, std::move(e), pos));
      if (k == TPascalTypeKind::Integer)
        return Fold(
            std::make_unique<TUnaryExpr>(BT::Int64(), TPascalUnary::NotInt, std::move(e), pos));
      if (k == TPascalTypeKind::Variant)
        return std::make_unique<TUnaryExpr>(BT::Variant(), TPascalUnary::NotVariant, std::move(e),
                                            pos);
      Mismatch(pos);
    }
    // Folded at once, so -1 is a constant that can serve as a case label, a range bound or a
    // default value. Integers give Int64, and Coerce narrows again where the target asks for it.
    case TPascalTok::Minus: {
      Next();
      TPascalExprPtr e = ParseFactor(nullptr);
      const TPascalTypeKind k = e->Type()->kind;
      if (k == TPascalTypeKind::Integer)
        return Fold(
            std::make_unique<TUnaryExpr>(BT::Int64(), TPascalUnary::NegInt, std::move(e), pos));
      if (k == TPascalTypeKind::Float)
        return Fold(
            std::make_unique<TUnaryExpr>(BT::Double(), TPascalUnary::NegFloat, std::move(e), pos));
      if (k == TPascalTypeKind::Variant)
        return std::make_unique<TUnaryExpr>(BT::Variant(), TPascalUnary::NegVariant, std::move(e),
                                            pos);
      Mismatch(pos);
    }
    // Has no node of its own: the operand is checked and returned unchanged.
    case TPascalTok::Plus: {
      Next();
      TPascalExprPtr e = ParseFactor(nullptr);
      if (!e->Type()->IsNumeric() && e->Type()->kind != TPascalTypeKind::Variant) Mismatch(pos);
      return e;
    }
    case TPascalTok::At: {
      Next();
      const TPascalPos namePos = Tok().pos;
      const QString name = ExpectIdent();
      const TSymbol* s = FindSymbol(name.toLower());
      if (!s || s->kind != TSymbol::Kind::Routine)
        Fail(namePos, QStringLiteral("Procedure or function expected"));
      // A routine inside another may use the variables of the routine around it, which a bare
      // procedure value has no way to supply.
      if (s->routine->level != 1)
        Fail(namePos, QStringLiteral("Nested routines cannot be used as procedure values"));
      const TPascalType* t = expected;
      if (t && t->kind == TPascalTypeKind::Procedure &&
          !SameSignature(t->signature, s->routine->signature))
        Mismatch(pos);
      // With no procedure type expected, one is made from the routine's own signature, so that
      // Coerce can compare it with the target later.
      if (!t || t->kind != TPascalTypeKind::Procedure) {
        auto pt = std::make_unique<TPascalType>();
        pt->kind = TPascalTypeKind::Procedure;
        pt->name = QStringLiteral("procedure");
        pt->signature = s->routine->signature;
        t = Adopt(std::move(pt));
      }
      return std::make_unique<TRoutineValueExpr>(t, s->routine, pos);
    }
    case TPascalTok::Ident:
      return ParseIdentifier(expected, false);
    case TPascalTok::Eof:
      Fail(pos, QStringLiteral("Unexpected end of file"));
    default:
      Fail(pos, QStringLiteral("Expression expected"));
  }
}

// A bracket is an array when an open or dynamic array is expected and a set in the other cases, so
// [1, 2] passed to an "array of Integer" parameter is an array and [1, 2] after in is a set.
TPascalExprPtr TPascalCompiler::ParseBracket(const TPascalType* expected) {
  const TPascalPos pos = Tok().pos;
  Next();
  if (expected && (expected->kind == TPascalTypeKind::OpenArray ||
                   expected->kind == TPascalTypeKind::DynArray)) {
    TPascalExprList elements;
    if (!Is(TPascalTok::RBracket)) {
      do {
        TPascalExprPtr e = ParseExpression(expected->element);
        if (expected->element->kind == TPascalTypeKind::Variant &&
            e->Type()->kind == TPascalTypeKind::Class)
          Mismatch(e->Pos());
        // Elements are converted one by one, which for an array of const turns each into a
        // Variant.
        elements.push_back(Coerce(std::move(e), expected->element));
      } while (Accept(TPascalTok::Comma));
    }
    Expect(TPascalTok::RBracket);
    return std::make_unique<TArrayConstructorExpr>(expected, std::move(elements), pos);
  }
  const TPascalType* element =
      expected && expected->kind == TPascalTypeKind::Set ? expected->element : nullptr;
  std::vector<TSetConstructorExpr::Element> elements;
  if (!Is(TPascalTok::RBracket)) {
    do {
      TSetConstructorExpr::Element e;
      e.low = ToOrdinal(ParseExpression(element));
      // Without an expected set type the first element's type becomes that of the set. An empty []
      // leaves it null, which gives the untyped set.
      if (!element) element = e.low->Type();
      if (Accept(TPascalTok::DotDot)) e.high = ToOrdinal(ParseExpression(element));
      elements.push_back(std::move(e));
    } while (Accept(TPascalTok::Comma));
  }
  Expect(TPascalTok::RBracket);
  const TPascalType* type =
      expected && expected->kind == TPascalTypeKind::Set ? expected : SetTypeOf(element);
  return Fold(std::make_unique<TSetConstructorExpr>(type, std::move(elements), pos));
}

// Resolves a name in a fixed order: scopes from the inside out, where with subjects take part at
// their place, then library constants, library functions, intrinsics and last library and built-in
// types. Script declarations can therefore hide anything the host offers. statement says that the
// name begins a statement, which matters to ParsePostfix for procedure variables.
TPascalExprPtr TPascalCompiler::ParseIdentifier(const TPascalType* expected, bool statement) {
  const TPascalPos pos = Tok().pos;
  const QString name = Tok().text;
  const QString key = name.toLower();
  Next();
  for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it) {
    const TScope& scope = **it;
    if (scope.withType) {
      const TPascalType* wt = scope.withType;
      if (wt->kind == TPascalTypeKind::Record) {
        const int index = wt->FieldIndex(name);
        if (index >= 0) {
          auto base = std::make_unique<TVarExpr>(wt, scope.withLevel, scope.withSlot, pos);
          TPascalExprPtr e = std::make_unique<TFieldExpr>(
              wt->fields[static_cast<size_t>(index)].type, std::move(base), index, pos);
          return ParsePostfix(std::move(e), statement);
        }
      } else if (wt->cls && (wt->cls->FindMember(name) || key == QLatin1String("free") ||
                             key == QLatin1String("classname"))) {
        auto self = std::make_unique<TVarExpr>(wt, scope.withLevel, scope.withSlot, pos);
        return ParsePostfix(ParseClassMember(wt->cls, std::move(self), name, pos), statement);
      }
      // Nothing matched in this subject, and a with scope has no symbols to search.
      continue;
    }
    auto found = scope.symbols.constFind(key);
    if (found == scope.symbols.constEnd()) continue;
    const TSymbol& s = found.value();
    switch (s.kind) {
      case TSymbol::Kind::Var: {
        TPascalExprPtr e;
        // The slot of a var or out parameter holds a reference, and this node reads and writes
        // through it.
        if (s.byRef)
          e = std::make_unique<TRefParamExpr>(s.type, s.level, s.slot, pos);
        else
          e = std::make_unique<TVarExpr>(s.type, s.level, s.slot, pos, s.readOnly);
        return ParsePostfix(std::move(e), statement);
      }
      case TSymbol::Kind::Const:
        return ParsePostfix(Constant(s.type, s.value, pos), statement);
      case TSymbol::Kind::Type:
        return ParseTypeUse(s.type, pos);
      case TSymbol::Kind::Routine:
        return ParsePostfix(CallRoutine(s.routine, pos, expected), statement);
    }
  }
  if (const TPascalConstant* c = library_->FindConstant(key))
    return ParsePostfix(Constant(c->type, c->value, pos), statement);
  if (const TPascalNativeEntry* f = library_->FindFunction(key)) {
    TPascalExprList args = ParseArgs(f->signature, pos, true);
    const TPascalType* type = f->signature.result ? f->signature.result : BT::Void();
    // The node keeps pointers into the library's entry. They stay good for as long as the program
    // lives, because it shares ownership of the library.
    TPascalExprPtr e = std::make_unique<TNativeCallExpr>(type, &f->function, &f->signature, nullptr,
                                                         std::move(args), f->pure, pos);
    return ParsePostfix(std::move(e), statement);
  }
  bool handled = false;
  // A null result alone wouldn't tell whether the name was an intrinsic, hence the separate flag.
  TPascalExprPtr intrinsic = ParseIntrinsic(key, pos, handled);
  if (handled) return ParsePostfix(std::move(intrinsic), statement);
  if (const TPascalType* t = FindTypeByName(name)) return ParseTypeUse(t, pos);
  Fail(pos, QStringLiteral("Unknown identifier '%1'").arg(name));
}

// A type name in an expression must go on as a cast, "T(X)", or as a constructor call,
// "TList.Create".
TPascalExprPtr TPascalCompiler::ParseTypeUse(const TPascalType* type, TPascalPos pos) {
  if (Is(TPascalTok::LParen)) return ParsePostfix(ParseTypecast(type, pos), false);
  if (type->kind == TPascalTypeKind::Class && Is(TPascalTok::Dot)) {
    Next();
    const TPascalPos memberPos = Tok().pos;
    const QString memberName = ExpectMemberName();
    const TPascalMember* m = type->cls->FindMember(memberName);
    if (!m || m->kind != TPascalMemberKind::Constructor)
      Fail(memberPos, QStringLiteral("Unknown constructor '%1'").arg(memberName));
    TPascalExprList args = ParseArgs(m->signature, memberPos, true);
    // The result is typed as the class written in the script, not as the constructor's owner:
    // TMyList.Create has type TMyList even if an ancestor declares Create. The class is passed
    // along for the host function to see.
    TPascalExprPtr e = std::make_unique<TNativeCallExpr>(type, &m->function, &m->signature, nullptr,
                                                         std::move(args), false, pos, type->cls);
    return ParsePostfix(std::move(e), false);
  }
  Fail(pos, QStringLiteral("Type '%1' is not a value").arg(type->name));
}

// A routine's name is a call even without parentheses. It is taken as a value only where a
// procedure type is expected and no parenthesis follows.
TPascalExprPtr TPascalCompiler::CallRoutine(TPascalRoutine* routine, TPascalPos pos,
                                            const TPascalType* expected) {
  if (!Is(TPascalTok::LParen) && expected && expected->kind == TPascalTypeKind::Procedure) {
    if (routine->level != 1)
      Fail(pos, QStringLiteral("Nested routines cannot be used as procedure values"));
    if (!SameSignature(expected->signature, routine->signature)) Mismatch(pos);
    return std::make_unique<TRoutineValueExpr>(expected, routine, pos);
  }
  TPascalExprList args = ParseArgs(routine->signature, pos, true);
  const TPascalType* type = routine->signature.result ? routine->signature.result : BT::Void();
  return std::make_unique<TScriptCallExpr>(type, routine, std::move(args), pos);
}

// Parses the arguments of a call and completes them, so the list returned has one entry for each
// parameter. With allowBare the parentheses may be missing, though required parameters are still
// demanded below.
TPascalExprList TPascalCompiler::ParseArgs(const TPascalSignature& signature, TPascalPos pos,
                                           bool allowBare) {
  TPascalExprList args;
  const auto& params = signature.params;
  if (Accept(TPascalTok::LParen)) {
    if (!Is(TPascalTok::RParen)) {
      for (;;) {
        // Checked before the parameter is looked up, so a surplus argument gives a message and no
        // access past the end.
        if (args.size() >= params.size())
          Fail(Tok().pos, QStringLiteral("Invalid number of parameters"));
        args.push_back(ParseArg(params[args.size()]));
        if (!Accept(TPascalTok::Comma)) break;
      }
    }
    Expect(TPascalTok::RParen);
  } else if (!allowBare && !params.empty()) {
    Fail(pos, QStringLiteral("Invalid number of parameters"));
  }
  if (static_cast<int>(args.size()) < signature.RequiredCount())
    Fail(pos, QStringLiteral("Invalid number of parameters"));
  // For "procedure P(A: Integer; B: Integer = 2)" the call P(1) is completed to P(1, 2).
  for (size_t i = args.size(); i < params.size(); ++i)
    args.push_back(Constant(params[i].type, params[i].defaultValue, pos));
  return args;
}

TPascalExprPtr TPascalCompiler::ParseArg(const TPascalParam& param) {
  const TPascalPos pos = Tok().pos;
  // A reference argument must be a writable place and isn't converted, since a converted copy
  // would take the write instead of the variable. Other arguments are coerced to the parameter's
  // type.
  if (param.IsByRef()) {
    TPascalExprPtr e = ParseExpression();
    if (!e->HasPlace() || !e->IsAssignable()) Fail(pos, QStringLiteral("Variable expected"));
    if (!VarArgCompatible(param.type, e->Type())) Mismatch(pos);
    return e;
  }
  return Coerce(ParseExpression(param.type), param.type);
}

// Types allowed for a reference argument: the same type, an integer of another width, a float of
// another precision, or an array with the same element type for an open array parameter.
bool TPascalCompiler::VarArgCompatible(const TPascalType* formal, const TPascalType* actual) const {
  if (SameType(formal, actual)) return true;
  if (formal->kind == TPascalTypeKind::Integer && actual->kind == TPascalTypeKind::Integer)
    return true;
  if (formal->kind == TPascalTypeKind::Float && actual->kind == TPascalTypeKind::Float) return true;
  if (formal->kind == TPascalTypeKind::OpenArray && actual->IsArray())
    return SameType(formal->element, actual->element);
  return false;
}

// Reads between min and max arguments without type hints; each intrinsic checks and converts its
// own. A missing parenthesis counts as no arguments.
TPascalExprList TPascalCompiler::ParseIntrinsicArgs(size_t min, size_t max, TPascalPos pos) {
  TPascalExprList args;
  if (Accept(TPascalTok::LParen)) {
    if (!Is(TPascalTok::RParen)) {
      do {
        if (args.size() >= max) Fail(Tok().pos, QStringLiteral("Invalid number of parameters"));
        args.push_back(ParseExpression());
      } while (Accept(TPascalTok::Comma));
    }
    Expect(TPascalTok::RParen);
  }
  if (args.size() < min) Fail(pos, QStringLiteral("Invalid number of parameters"));
  return args;
}

// Built-in functions that a plain signature can't describe, because their types depend on the
// arguments or they write to one. Checks the name in lower case; handled tells the caller whether
// it was one. Those that depend on nothing but their arguments are folded, so Abs(-3) is a
// constant.
TPascalExprPtr TPascalCompiler::ParseIntrinsic(const QString& key, TPascalPos pos, bool& handled) {
  using I = TPascalIntrinsic;
  handled = true;
  auto make = [&](const TPascalType* type, I which, TPascalExprList args,
                  const TPascalType* aux = nullptr) -> TPascalExprPtr {
    return std::make_unique<TIntrinsicExpr>(type, which, std::move(args), pos, aux);
  };
  auto requirePlace = [&](const TPascalExprPtr& e) {
    if (!e->HasPlace() || !e->IsAssignable()) Fail(e->Pos(), QStringLiteral("Variable expected"));
  };
  auto toInt = [&](TPascalExprPtr e) { return Coerce(std::move(e), BT::Int64()); };

  if (key == QLatin1String("length") || key == QLatin1String("getarraylength")) {
    TPascalExprList args = ParseIntrinsicArgs(1, 1, pos);
    const TPascalType* t = args[0]->Type();
    // The length of a static array is known from its type, so it becomes a constant: 5 for
    // array[1..5].
    if (t->kind == TPascalTypeKind::StaticArray)
      return Constant(BT::Integer(), TPascalValue(t->Count()), pos);
    if (!t->IsTextual() && !t->IsArray() && t->kind != TPascalTypeKind::Variant)
      Mismatch(args[0]->Pos());
    return make(BT::Integer(), I::Length, std::move(args));
  }
  if (key == QLatin1String("high") || key == QLatin1String("low")) {
    const bool high = key == QLatin1String("high");
    Expect(TPascalTok::LParen);
    const TPascalType* t = nullptr;
    TPascalExprPtr e;
    // High and Low take a type as well as a value. A lone name is tried as a type, unless a
    // variable, constant or routine of that name is in scope.
    if (Is(TPascalTok::Ident) && PeekTok().kind == TPascalTok::RParen) {
      const TSymbol* s = FindSymbol(Tok().text.toLower());
      if ((!s || s->kind == TSymbol::Kind::Type)) t = FindTypeByName(Tok().text);
      if (t) Next();
    }
    if (!t) {
      e = ParseExpression();
      t = e->Type();
    }
    Expect(TPascalTok::RParen);
    // Ordinals and static arrays get their bounds from the type, as a constant: for array[1..5]
    // Low gives 1 and High gives 5. The result has the index type, so it can serve as an index or
    // a loop bound.
    if (t->IsOrdinal() || t->kind == TPascalTypeKind::StaticArray) {
      const TPascalType* valueType = t->kind == TPascalTypeKind::StaticArray
                                         ? (t->indexType ? t->indexType : BT::Integer())
                                         : t;
      const qint64 v = high ? t->high : t->low;
      // The constant must hold the representation of its type, so characters and Booleans are
      // built separately from the raw bound.
      TPascalValue value = valueType->kind == TPascalTypeKind::Char
                               ? TPascalValue::FromChar(QChar(char16_t(v)))
                           : valueType->kind == TPascalTypeKind::Boolean ? TPascalValue(v != 0)
                                                                         : TPascalValue(v);
      return Constant(valueType, std::move(value), pos);
    }
    // What remains depends on the value and is calculated at run time. A type name has no value,
    // so High of a dynamic array type is refused.
    if (!e || !(t->IsArray() || t->kind == TPascalTypeKind::String)) Mismatch(pos);
    TPascalExprList args;
    args.push_back(std::move(e));
    return make(BT::Integer(), high ? I::High : I::Low, std::move(args));
  }
  if (key == QLatin1String("succ") || key == QLatin1String("pred")) {
    TPascalExprList args = ParseIntrinsicArgs(1, 1, pos);
    const TPascalType* t = args[0]->Type();
    if (!t->IsOrdinal()) Fail(args[0]->Pos(), QStringLiteral("Ordinal type required"));
    return Fold(make(t, key == QLatin1String("succ") ? I::Succ : I::Pred, std::move(args)));
  }
  if (key == QLatin1String("ord")) {
    TPascalExprList args = ParseIntrinsicArgs(1, 1, pos);
    TPascalExprPtr a = std::move(args[0]);
    if (a->Type()->kind == TPascalTypeKind::Variant)
      return Convert(std::move(a), TPascalConversion::VariantToInt, BT::Int64());
    if (!a->Type()->IsOrdinal()) Fail(a->Pos(), QStringLiteral("Ordinal type required"));
    return Convert(std::move(a), TPascalConversion::OrdToInt, BT::Int64());
  }
  if (key == QLatin1String("chr")) {
    TPascalExprList args = ParseIntrinsicArgs(1, 1, pos);
    return Convert(toInt(std::move(args[0])), TPascalConversion::IntToChar, BT::Char());
  }
  // Integers stay integers, as Int64; floats and Variants are calculated as Double.
  if (key == QLatin1String("abs") || key == QLatin1String("sqr")) {
    TPascalExprList args = ParseIntrinsicArgs(1, 1, pos);
    const I which = key == QLatin1String("abs") ? I::Abs : I::Sqr;
    const TPascalType* t = args[0]->Type();
    if (t->kind == TPascalTypeKind::Integer) return Fold(make(BT::Int64(), which, std::move(args)));
    if (!t->IsNumeric() && t->kind != TPascalTypeKind::Variant) Mismatch(args[0]->Pos());
    args[0] = Coerce(std::move(args[0]), BT::Double());
    return Fold(make(BT::Double(), which, std::move(args)));
  }
  if (key == QLatin1String("max") || key == QLatin1String("min")) {
    TPascalExprList args = ParseIntrinsicArgs(2, 2, pos);
    const I which = key == QLatin1String("max") ? I::Max : I::Min;
    if (args[0]->Type()->kind == TPascalTypeKind::Integer &&
        args[1]->Type()->kind == TPascalTypeKind::Integer)
      return Fold(make(BT::Int64(), which, std::move(args)));
    for (auto& a : args) a = Coerce(std::move(a), BT::Double());
    return Fold(make(BT::Double(), which, std::move(args)));
  }
  if (key == QLatin1String("round") || key == QLatin1String("trunc")) {
    TPascalExprList args = ParseIntrinsicArgs(1, 1, pos);
    // An integer has nothing to round, so it is passed on as it is.
    if (args[0]->Type()->kind == TPascalTypeKind::Integer) return toInt(std::move(args[0]));
    args[0] = Coerce(std::move(args[0]), BT::Double());
    return Fold(
        make(BT::Int64(), key == QLatin1String("round") ? I::Round : I::Trunc, std::move(args)));
  }
  if (key == QLatin1String("assigned")) {
    TPascalExprList args = ParseIntrinsicArgs(1, 1, pos);
    const TPascalTypeKind k = args[0]->Type()->kind;
    if (k != TPascalTypeKind::Class && k != TPascalTypeKind::Procedure &&
        k != TPascalTypeKind::DynArray && k != TPascalTypeKind::Variant &&
        k != TPascalTypeKind::Nil)
      Mismatch(args[0]->Pos());
    return make(BT::Boolean(), I::Assigned, std::move(args));
  }
  if (key == QLatin1String("random")) {
    TPascalExprList args = ParseIntrinsicArgs(0, 1, pos);
    // Without an argument the result is a Double, with one an Int64. Not folded, or each run of
    // the program would repeat one number.
    if (args.empty()) return make(BT::Double(), I::Random, std::move(args));
    args[0] = toInt(std::move(args[0]));
    return make(BT::Int64(), I::Random, std::move(args));
  }
  if (key == QLatin1String("copy")) {
    TPascalExprList args = ParseIntrinsicArgs(2, 3, pos);
    const TPascalType* t = args[0]->Type();
    for (size_t i = 1; i < args.size(); ++i) args[i] = toInt(std::move(args[i]));
    // Copying from an array, of whichever array kind, gives a dynamic array of the same element
    // type; anything else is treated as text.
    if (t->IsArray()) return make(DynArrayOf(t->element), I::CopyArray, std::move(args));
    args[0] = ToText(std::move(args[0]));
    return Fold(make(BT::String(), I::CopyString, std::move(args)));
  }
  if (key == QLatin1String("inc") || key == QLatin1String("dec")) {
    TPascalExprList args = ParseIntrinsicArgs(1, 2, pos);
    requirePlace(args[0]);
    const TPascalType* t = args[0]->Type();
    if (!t->IsOrdinal() || t->kind == TPascalTypeKind::Boolean)
      Fail(args[0]->Pos(), QStringLiteral("Ordinal type required"));
    // Null means a step of one was left out by the script; TIncExpr gets the flag for Dec and the
    // variable's own type beside it.
    TPascalExprPtr delta = args.size() > 1 ? toInt(std::move(args[1])) : nullptr;
    return std::make_unique<TIncExpr>(BT::Void(), std::move(args[0]), std::move(delta), t,
                                      key == QLatin1String("dec"), pos);
  }
  if (key == QLatin1String("include") || key == QLatin1String("exclude")) {
    TPascalExprList args = ParseIntrinsicArgs(2, 2, pos);
    requirePlace(args[0]);
    if (args[0]->Type()->kind != TPascalTypeKind::Set) Mismatch(args[0]->Pos());
    args[1] = ToOrdinal(std::move(args[1]));
    return make(BT::Void(), key == QLatin1String("include") ? I::Include : I::Exclude,
                std::move(args));
  }
  if (key == QLatin1String("setlength") || key == QLatin1String("setarraylength")) {
    // One variable and up to seven lengths, one for each dimension of a nested dynamic array; a
    // string takes exactly one length.
    TPascalExprList args = ParseIntrinsicArgs(2, 8, pos);
    requirePlace(args[0]);
    const TPascalType* t = args[0]->Type();
    if (t->kind != TPascalTypeKind::String && t->kind != TPascalTypeKind::DynArray)
      Mismatch(args[0]->Pos());
    if (t->kind == TPascalTypeKind::String && args.size() != 2)
      Fail(pos, QStringLiteral("Invalid number of parameters"));
    for (size_t i = 1; i < args.size(); ++i) args[i] = toInt(std::move(args[i]));
    return make(BT::Void(), I::SetLength, std::move(args), t);
  }
  if (key == QLatin1String("delete")) {
    TPascalExprList args = ParseIntrinsicArgs(3, 3, pos);
    requirePlace(args[0]);
    if (args[0]->Type()->kind != TPascalTypeKind::String) Mismatch(args[0]->Pos());
    args[1] = toInt(std::move(args[1]));
    args[2] = toInt(std::move(args[2]));
    return make(BT::Void(), I::Delete, std::move(args));
  }
  // The variable to change is the second argument here, whereas Delete and SetLength have it
  // first.
  if (key == QLatin1String("insert")) {
    TPascalExprList args = ParseIntrinsicArgs(3, 3, pos);
    args[0] = ToText(std::move(args[0]));
    requirePlace(args[1]);
    if (args[1]->Type()->kind != TPascalTypeKind::String) Mismatch(args[1]->Pos());
    args[2] = toInt(std::move(args[2]));
    return make(BT::Void(), I::Insert, std::move(args));
  }
  if (key == QLatin1String("write") || key == QLatin1String("writeln")) {
    // Takes up to 64 values, including none, and just of the kinds IsScalar names, since arrays,
    // records and objects have no text form here.
    TPascalExprList args = ParseIntrinsicArgs(0, 64, pos);
    for (auto& a : args)
      if (!IsScalar(a->Type())) Mismatch(a->Pos());
    return make(BT::Void(), key == QLatin1String("write") ? I::Write : I::WriteLn, std::move(args));
  }
  if (key == QLatin1String("randomize")) {
    return make(BT::Void(), I::Randomize, ParseIntrinsicArgs(0, 0, pos));
  }
  if (key == QLatin1String("exceptionmessage")) {
    return make(BT::String(), I::ExceptionMessage, ParseIntrinsicArgs(0, 0, pos));
  }
  handled = false;
  return nullptr;
}

// Explicit casts allow more than Coerce does, such as integer to Char or enumeration. A float
// isn't accepted for an integer type; scripts use Round or Trunc for that.
TPascalExprPtr TPascalCompiler::ParseTypecast(const TPascalType* target, TPascalPos pos) {
  Expect(TPascalTok::LParen);
  TPascalExprPtr e = ParseExpression();
  Expect(TPascalTok::RParen);
  const TPascalType* s = e->Type();
  using C = TPascalConversion;
  switch (target->kind) {
    case TPascalTypeKind::Integer:
    case TPascalTypeKind::Enum:
      if (s->kind == TPascalTypeKind::Variant)
        return Convert(std::move(e), C::VariantToInt, target);
      if (s->IsOrdinal()) {
        // An integer cast to an integer type is narrowed to the target, even when the value would
        // fit.
        if (target->kind == TPascalTypeKind::Integer && s->kind == TPascalTypeKind::Integer)
          return Convert(std::move(e), C::Narrow, target);
        return Convert(std::move(e),
                       target->kind == TPascalTypeKind::Integer ? C::OrdToInt : C::IntToEnum,
                       target);
      }
      break;
    case TPascalTypeKind::Char:
      if (s->kind == TPascalTypeKind::Variant)
        return Convert(std::move(e), C::VariantToChar, target);
      if (s->IsOrdinal()) return Convert(std::move(e), C::IntToChar, target);
      break;
    case TPascalTypeKind::Boolean:
      if (s->kind == TPascalTypeKind::Variant)
        return Convert(std::move(e), C::VariantToBool, target);
      if (s->IsOrdinal()) return Convert(std::move(e), C::IntToBool, target);
      break;
    case TPascalTypeKind::Float:
    case TPascalTypeKind::String:
    case TPascalTypeKind::Variant:
      // These targets follow the implicit rules of Coerce: a Double from an Integer works, while a
      // string from an Integer is a type mismatch.
      if (IsScalar(s) && s->kind != TPascalTypeKind::Enum) return Coerce(std::move(e), target);
      if (s->kind == TPascalTypeKind::Enum && target->kind == TPascalTypeKind::Variant)
        return Coerce(std::move(e), target);
      break;
    case TPascalTypeKind::Class:
      // Accepted between any two class types here, without comparing them; the ClassCast
      // conversion carries the target along to the run.
      if (s->kind == TPascalTypeKind::Class || s->kind == TPascalTypeKind::Nil)
        return std::make_unique<TConvertExpr>(target, C::ClassCast, std::move(e), pos);
      break;
    default:
      if (SameType(s, target)) return e;
      break;
  }
  Fail(pos, QStringLiteral("Invalid typecast"));
}

// Applies indexes, member accesses and calls as long as they follow, so "A[1].Items[2].Name" grows
// from the inside out, each step taking the expression so far as its base.
TPascalExprPtr TPascalCompiler::ParsePostfix(TPascalExprPtr expr, bool statement) {
  for (;;) {
    const TPascalType* t = expr->Type();
    if (Is(TPascalTok::LBracket)) {
      const TPascalPos pos = Tok().pos;
      Next();
      if (t->kind == TPascalTypeKind::Class) {
        // An index on an object goes to the nearest default property in its class or ancestors;
        // List[0] then means the same as naming that property.
        const TPascalMember* m = t->cls ? t->cls->DefaultProperty() : nullptr;
        if (!m) Fail(pos, QStringLiteral("Class has no default property"));
        TPascalExprList args;
        for (size_t i = 0; i < m->signature.params.size(); ++i) {
          if (i > 0) Expect(TPascalTok::Comma);
          args.push_back(ParseArg(m->signature.params[i]));
        }
        Expect(TPascalTok::RBracket);
        expr = std::make_unique<TPropertyExpr>(m->signature.result, m, std::move(expr),
                                               std::move(args), pos);
        continue;
      }
      // "A[I, J]" is compiled as "A[I][J]": each round indexes the result of the one before, so
      // its type has to be read anew.
      for (;;) {
        t = expr->Type();
        TPascalExprPtr index = ParseExpression();
        if (t->kind == TPascalTypeKind::String || t->kind == TPascalTypeKind::Variant) {
          // A Variant is indexed through its text, so the node below always works on a string.
          if (t->kind == TPascalTypeKind::Variant) expr = ToText(std::move(expr));
          expr = std::make_unique<TStrIndexExpr>(BT::Char(), std::move(expr),
                                                 Coerce(std::move(index), BT::Int64()), pos);
        } else if (t->kind == TPascalTypeKind::StaticArray) {
          // An array indexed by an enumeration accepts that enumeration alone; for other index
          // types an ordinal is enough.
          if (t->indexType && t->indexType->kind == TPascalTypeKind::Enum &&
              !SameType(index->Type(), t->indexType))
            Mismatch(index->Pos());
          // The lower bound goes with the node, which needs it to find the element: in array[5..9]
          // index 7 is the third. Dynamic and open arrays pass 0.
          expr = std::make_unique<TIndexExpr>(t->element, std::move(expr),
                                              ToOrdinal(std::move(index)), t->low, pos);
        } else if (t->kind == TPascalTypeKind::DynArray || t->kind == TPascalTypeKind::OpenArray) {
          expr = std::make_unique<TIndexExpr>(t->element, std::move(expr),
                                              Coerce(std::move(index), BT::Int64()), 0, pos);
        } else {
          Fail(pos, QStringLiteral("Array type required"));
        }
        if (!Accept(TPascalTok::Comma)) break;
      }
      Expect(TPascalTok::RBracket);
      continue;
    }
    if (Is(TPascalTok::Dot)) {
      Next();
      const TPascalPos pos = Tok().pos;
      const QString name = ExpectMemberName();
      expr = ParseMember(std::move(expr), name, pos);
      continue;
    }
    // A procedure value is called here only with parentheses, as without them the name means the
    // value itself. An empty pair is enough when nothing is required.
    if (Is(TPascalTok::LParen) && t->kind == TPascalTypeKind::Procedure) {
      const TPascalPos pos = Tok().pos;
      TPascalExprList args = ParseArgs(t->signature, pos, false);
      std::vector<bool> byRef;
      // The node is told which arguments are references, since the routine behind the value isn't
      // known while compiling.
      for (const TPascalParam& p : t->signature.params) byRef.push_back(p.IsByRef());
      const TPascalType* rt = t->signature.result ? t->signature.result : BT::Void();
      expr = std::make_unique<TIndirectCallExpr>(rt, std::move(expr), std::move(args),
                                                 std::move(byRef), pos);
      continue;
    }
    if (Is(TPascalTok::Caret)) Fail(Tok().pos, QStringLiteral("Pointers are not supported"));
    break;
  }
  // A statement made of just a procedure variable calls it, unless an assignment follows. It has
  // no argument list, so each parameter must have a default.
  if (statement && expr->Type()->kind == TPascalTypeKind::Procedure && !Is(TPascalTok::Assign)) {
    const TPascalType* t = expr->Type();
    if (t->signature.RequiredCount() > 0)
      Fail(expr->Pos(), QStringLiteral("Invalid number of parameters"));
    TPascalExprList args;
    std::vector<bool> byRef;
    for (const TPascalParam& p : t->signature.params) {
      args.push_back(Constant(p.type, p.defaultValue, expr->Pos()));
      byRef.push_back(false);
    }
    const TPascalType* rt = t->signature.result ? t->signature.result : BT::Void();
    // Read before expr is moved into the new node.
    const TPascalPos pos = expr->Pos();
    expr = std::make_unique<TIndirectCallExpr>(rt, std::move(expr), std::move(args),
                                               std::move(byRef), pos);
  }
  return expr;
}

TPascalExprPtr TPascalCompiler::ParseMember(TPascalExprPtr object, const QString& name,
                                            TPascalPos pos) {
  const TPascalType* t = object->Type();
  if (t->kind == TPascalTypeKind::Record) {
    const int index = t->FieldIndex(name);
    if (index < 0) Fail(pos, QStringLiteral("Unknown identifier '%1'").arg(name));
    return std::make_unique<TFieldExpr>(t->fields[static_cast<size_t>(index)].type,
                                        std::move(object), index, pos);
  }
  if (t->kind == TPascalTypeKind::Class && t->cls)
    return ParseClassMember(t->cls, std::move(object), name, pos);
  Fail(pos, QStringLiteral("Record, object or class type required"));
}

// Resolves a member of an object, for a dot as well as for a with subject. self becomes the base
// of the new node.
TPascalExprPtr TPascalCompiler::ParseClassMember(const TPascalClass* cls, TPascalExprPtr self,
                                                 const QString& name, TPascalPos pos) {
  const QString key = name.toLower();
  const TPascalMember* m = cls->FindMember(name);
  // Asked only when the class declares no such member, so a host class can supply its own Free or
  // ClassName.
  if (!m && (key == QLatin1String("free") || key == QLatin1String("classname"))) {
    if (Accept(TPascalTok::LParen)) Expect(TPascalTok::RParen);
    TPascalExprList args;
    args.push_back(std::move(self));
    if (key == QLatin1String("free"))
      return std::make_unique<TIntrinsicExpr>(BT::Void(), TPascalIntrinsic::Free, std::move(args),
                                              pos);
    return std::make_unique<TIntrinsicExpr>(BT::String(), TPascalIntrinsic::ClassName,
                                            std::move(args), pos);
  }
  if (!m) Fail(pos, QStringLiteral("Unknown identifier '%1'").arg(name));
  switch (m->kind) {
    case TPascalMemberKind::Property: {
      TPascalExprList args;
      // An indexed property needs its brackets with all indexes; a plain one takes none here, and
      // a following bracket indexes the value it returns.
      if (!m->signature.params.empty()) {
        Expect(TPascalTok::LBracket);
        for (size_t i = 0; i < m->signature.params.size(); ++i) {
          if (i > 0) Expect(TPascalTok::Comma);
          args.push_back(ParseArg(m->signature.params[i]));
        }
        Expect(TPascalTok::RBracket);
      }
      // The same node serves reading and writing; whether it may be assigned to is asked through
      // IsAssignable by the statement or argument that wants to write.
      return std::make_unique<TPropertyExpr>(m->signature.result, m, std::move(self),
                                             std::move(args), pos);
    }
    case TPascalMemberKind::Method: {
      TPascalExprList args = ParseArgs(m->signature, pos, true);
      const TPascalType* type = m->signature.result ? m->signature.result : BT::Void();
      return std::make_unique<TNativeCallExpr>(type, &m->function, &m->signature, std::move(self),
                                               std::move(args), false, pos);
    }
    case TPascalMemberKind::Constructor:
      break;
  }
  Fail(pos,
       QStringLiteral("Constructors are called on the class, as %1.%2").arg(cls->Name(), m->name));
}

// Arithmetic and logic with a Variant on at least one side. Both sides become Variants and the
// operation is chosen at run time by their contents, so the result is a Variant as well. Shifts
// have no such form.
TPascalExprPtr TPascalCompiler::MakeVariantOp(TPascalTok op, TPascalExprPtr left,
                                              TPascalExprPtr right, TPascalPos pos) {
  TPascalVariantOp vop = TPascalVariantOp::Add;
  switch (op) {
    case TPascalTok::Plus:
      vop = TPascalVariantOp::Add;
      break;
    case TPascalTok::Minus:
      vop = TPascalVariantOp::Subtract;
      break;
    case TPascalTok::Star:
      vop = TPascalVariantOp::Multiply;
      break;
    case TPascalTok::Slash:
      vop = TPascalVariantOp::Divide;
      break;
    case TPascalTok::KwDiv:
      vop = TPascalVariantOp::IntDivide;
      break;
    case TPascalTok::KwMod:
      vop = TPascalVariantOp::Modulo;
      break;
    case TPascalTok::KwAnd:
      vop = TPascalVariantOp::And;
      break;
    case TPascalTok::KwOr:
      vop = TPascalVariantOp::Or;
      break;
    case TPascalTok::KwXor:
      vop = TPascalVariantOp::Xor;
      break;
    default:
      Mismatch(pos);
  }
  if (!IsScalar(left->Type()) || !IsScalar(right->Type())) Mismatch(pos);
  left = Coerce(std::move(left), BT::Variant());
  right = Coerce(std::move(right), BT::Variant());
  return std::make_unique<TVariantBinaryExpr>(BT::Variant(), vop, std::move(left), std::move(right),
                                              pos);
}

// Picks the node for an operator from its operand types. Within each operator the order of the
// tests matters: a Variant operand is looked at before text and numbers for arithmetic, as it
// takes over the whole operation. The result is folded, so constant expressions shrink from the
// inside out.
TPascalExprPtr TPascalCompiler::MakeBinary(TPascalTok op, TPascalExprPtr left, TPascalExprPtr right,
                                           TPascalPos pos) {
  const TPascalType* lt = left->Type();
  const TPascalType* rt = right->Type();
  const bool variant = lt->kind == TPascalTypeKind::Variant || rt->kind == TPascalTypeKind::Variant;
  const bool ints = lt->kind == TPascalTypeKind::Integer && rt->kind == TPascalTypeKind::Integer;
  const bool numbers = lt->IsNumeric() && rt->IsNumeric();
  auto toFloat = [&](TPascalExprPtr e) { return Coerce(std::move(e), BT::Double()); };
  TPascalExprPtr result;
  switch (op) {
    case TPascalTok::Plus:
    case TPascalTok::Minus:
    case TPascalTok::Star:
      if (lt->kind == TPascalTypeKind::Set && rt->kind == TPascalTypeKind::Set) {
        const TPascalOp sop = op == TPascalTok::Plus    ? TPascalOp::Add
                              : op == TPascalTok::Minus ? TPascalOp::Subtract
                                                        : TPascalOp::Multiply;
        // An untyped [] has no element type, so the type comes from the other side: [] + S is of
        // S's type.
        const TPascalType* st = lt->element ? lt : rt;
        result = std::make_unique<TSetBinaryExpr>(st, sop, std::move(left), std::move(right), pos);
        break;
      }
      if (variant) return MakeVariantOp(op, std::move(left), std::move(right), pos);
      if (op == TPascalTok::Plus && lt->IsTextual() && rt->IsTextual()) {
        TPascalExprList parts;
        // A chain of additions is kept as one flat list: A + B + C is [A, B, C] and not a
        // concatenation inside another, so the string is built once. MakeAssignment also relies on
        // this to find the variable in front.
        if (auto* concat = dynamic_cast<TConcatExpr*>(left.get())) {
          for (auto& p : concat->Parts()) parts.push_back(std::move(p));
        } else {
          parts.push_back(ToText(std::move(left)));
        }
        parts.push_back(ToText(std::move(right)));
        result = std::make_unique<TConcatExpr>(BT::String(), std::move(parts), pos);
        break;
      }
      // Integer arithmetic gives Int64 whatever the operands, so a sum of two Integers isn't cut
      // to 32 bits until it is assigned.
      if (ints) {
        if (op == TPascalTok::Star)
          result = std::make_unique<TIntBinaryExpr>(BT::Int64(), TPascalOp::Multiply,
                                                    std::move(left), std::move(right), pos);
        else
          result = std::make_unique<TIntAddExpr>(BT::Int64(), op == TPascalTok::Minus,
                                                 std::move(left), std::move(right), pos);
        break;
      }
      if (numbers) {
        const TPascalOp fop = op == TPascalTok::Plus    ? TPascalOp::Add
                              : op == TPascalTok::Minus ? TPascalOp::Subtract
                                                        : TPascalOp::Multiply;
        result = std::make_unique<TFloatBinaryExpr>(BT::Double(), fop, toFloat(std::move(left)),
                                                    toFloat(std::move(right)), pos);
        break;
      }
      Mismatch(pos);
    case TPascalTok::Slash:
      if (variant) return MakeVariantOp(op, std::move(left), std::move(right), pos);
      if (!numbers) Mismatch(pos);
      // Division with a slash gives a Double even for two integers: 7 / 2 is 3.5, where 7 div 2 is
      // 3.
      result = std::make_unique<TFloatBinaryExpr>(BT::Double(), TPascalOp::Divide,
                                                  toFloat(std::move(left)),
                                                  toFloat(std::move(right)), pos);
      break;
    case TPascalTok::KwDiv:
    case TPascalTok::KwMod:
      if (variant) return MakeVariantOp(op, std::move(left), std::move(right), pos);
      if (!ints) Mismatch(pos);
      // A constant division by zero fails to fold and reports its position at run time.
      result = std::make_unique<TIntBinaryExpr>(
          BT::Int64(), op == TPascalTok::KwDiv ? TPascalOp::IntDivide : TPascalOp::Modulo,
          std::move(left), std::move(right), pos);
      break;
    case TPascalTok::KwAnd:
    case TPascalTok::KwOr:
    case TPascalTok::KwXor: {
      const TPascalOp lop = op == TPascalTok::KwAnd  ? TPascalOp::And
                            : op == TPascalTok::KwOr ? TPascalOp::Or
                                                     : TPascalOp::Xor;
      // Two Booleans are combined logically, two integers bit by bit. A Variant beside either is
      // decided at run time.
      if (lt->kind == TPascalTypeKind::Boolean && rt->kind == TPascalTypeKind::Boolean) {
        result = std::make_unique<TLogicExpr>(BT::Boolean(), lop, std::move(left), std::move(right),
                                              pos);
        break;
      }
      if (ints) {
        result = std::make_unique<TIntBinaryExpr>(BT::Int64(), lop, std::move(left),
                                                  std::move(right), pos);
        break;
      }
      if (variant) return MakeVariantOp(op, std::move(left), std::move(right), pos);
      Mismatch(pos);
    }
    case TPascalTok::KwShl:
    case TPascalTok::KwShr: {
      if (!ints) Mismatch(pos);
      // The result follows the left operand's width: up to 32 bits it is a Cardinal or an Integer
      // by sign, above that an Int64. The shift count has no influence.
      const TPascalType* st =
          lt->bits <= 32 ? (lt->isUnsigned ? BT::Cardinal() : BT::Integer()) : BT::Int64();
      result = std::make_unique<TIntBinaryExpr>(
          st, op == TPascalTok::KwShl ? TPascalOp::Shl : TPascalOp::Shr, std::move(left),
          std::move(right), pos);
      break;
    }
    case TPascalTok::KwIn: {
      if (rt->kind != TPascalTypeKind::Set) Mismatch(pos);
      left = ToOrdinal(std::move(left));
      result = std::make_unique<TInSetExpr>(BT::Boolean(), std::move(left), std::move(right), pos);
      break;
    }
    default: {
      const TPascalOp cop = CompareOp(op);
      using CK = TPascalCompareKind;
      CK kind = CK::Int;
      if (lt->kind == TPascalTypeKind::Set || rt->kind == TPascalTypeKind::Set) {
        // Sets can be equal, unequal or contained in each other, which <= and >= express; a strict
        // < or > isn't defined for them.
        if (lt->kind != rt->kind || cop == TPascalOp::Less || cop == TPascalOp::Greater)
          Mismatch(pos);
        kind = CK::Set;
      } else if (variant) {
        if (!IsScalar(lt) || !IsScalar(rt)) Mismatch(pos);
        left = Coerce(std::move(left), BT::Variant());
        right = Coerce(std::move(right), BT::Variant());
        kind = CK::Variant;
      } else if (ints) {
        kind = CK::Int;
      } else if (numbers) {
        left = toFloat(std::move(left));
        right = toFloat(std::move(right));
        kind = CK::Float;
      } else if (lt->kind == TPascalTypeKind::Char && rt->kind == TPascalTypeKind::Char) {
        // Two characters are compared by code. If either side is a string, both become text in the
        // next branch.
        kind = CK::Int;
      } else if (lt->IsTextual() && rt->IsTextual()) {
        left = ToText(std::move(left));
        right = ToText(std::move(right));
        kind = CK::String;
      } else if (lt->kind == TPascalTypeKind::Boolean && rt->kind == TPascalTypeKind::Boolean) {
        kind = CK::Bool;
      } else if (lt->kind == TPascalTypeKind::Enum && SameType(lt, rt)) {
        kind = CK::Int;
      } else if (IsIdentity(lt) && IsIdentity(rt) &&
                 (cop == TPascalOp::Equal || cop == TPascalOp::NotEqual) &&
                 (lt->kind == rt->kind || lt->kind == TPascalTypeKind::Nil ||
                  rt->kind == TPascalTypeKind::Nil)) {
        kind = CK::Identity;
      } else {
        Mismatch(pos);
      }
      result = std::make_unique<TCompareExpr>(BT::Boolean(), kind, cop, std::move(left),
                                              std::move(right), pos);
      break;
    }
  }
  return Fold(std::move(result));
}

TPascalExprPtr TPascalCompiler::Convert(TPascalExprPtr expr, TPascalConversion conversion,
                                        const TPascalType* target) {
  // Read before the call below, since the order in which arguments are evaluated isn't fixed and
  // expr is moved in one of them.
  const TPascalPos pos = expr->Pos();
  return Fold(std::make_unique<TConvertExpr>(target, conversion, std::move(expr), pos));
}

// Accepts strings, characters and Variants. Numbers are no text by themselves, so 'A' + 1 is a
// type mismatch.
TPascalExprPtr TPascalCompiler::ToText(TPascalExprPtr expr) {
  switch (expr->Type()->kind) {
    case TPascalTypeKind::String:
      return expr;
    case TPascalTypeKind::Char:
      return Convert(std::move(expr), TPascalConversion::CharToString, BT::String());
    case TPascalTypeKind::Variant:
      return Convert(std::move(expr), TPascalConversion::VariantToString, BT::String());
    default:
      Mismatch(expr->Pos());
  }
}

TPascalExprPtr TPascalCompiler::ToBoolean(TPascalExprPtr expr) {
  if (expr->Type()->kind == TPascalTypeKind::Boolean) return expr;
  if (expr->Type()->kind == TPascalTypeKind::Variant)
    return Convert(std::move(expr), TPascalConversion::VariantToBool, BT::Boolean());
  Mismatch(expr->Pos());
}

// Enumerations, characters, Booleans and integers pass with their own type; a Variant is converted
// to Int64.
TPascalExprPtr TPascalCompiler::ToOrdinal(TPascalExprPtr expr) {
  const TPascalType* t = expr->Type();
  if (t->kind == TPascalTypeKind::Variant)
    return Convert(std::move(expr), TPascalConversion::VariantToInt, BT::Int64());
  if (!t->IsOrdinal()) Fail(expr->Pos(), QStringLiteral("Ordinal type required"));
  return expr;
}

// The implicit conversions, used for assignments, arguments and results. It returns the expression
// itself where the value already fits, wraps it in a conversion where the representation changes,
// and fails otherwise. A float never becomes an integer this way, nor a string a Char.
TPascalExprPtr TPascalCompiler::Coerce(TPascalExprPtr e, const TPascalType* t) {
  const TPascalType* s = e->Type();
  if (s == t) return e;
  using C = TPascalConversion;
  switch (t->kind) {
    case TPascalTypeKind::Integer:
      if (s->kind == TPascalTypeKind::Integer) {
        // An integer fits a wider type unless it is signed and the target unsigned, or a type of
        // the same width and sign. So 8 bits unsigned go into 32 bits signed as they are, while 32
        // bits unsigned into 32 bits signed get a Narrow step.
        const bool fits = (t->bits > s->bits && (!t->isUnsigned || s->isUnsigned)) ||
                          (t->bits == s->bits && t->isUnsigned == s->isUnsigned);
        if (fits || t->bits == 64) return e;
        return Convert(std::move(e), C::Narrow, t);
      }
      if (s->kind == TPascalTypeKind::Variant) return Convert(std::move(e), C::VariantToInt, t);
      break;
    case TPascalTypeKind::Float:
      if (s->kind == TPascalTypeKind::Integer) {
        // Two steps for Currency and Single: first the plain Double, then rounding to what the
        // target can hold. For a Double the first step is all.
        e = Convert(std::move(e), C::IntToFloat, BT::Double());
        if (t->isCurrency || t->isSingle) e = Convert(std::move(e), C::RoundFloat, t);
        return e;
      }
      if (s->kind == TPascalTypeKind::Float) {
        if ((t->isCurrency || t->isSingle) && !SameType(s, t))
          return Convert(std::move(e), C::RoundFloat, t);
        return e;
      }
      if (s->kind == TPascalTypeKind::Variant) return Convert(std::move(e), C::VariantToFloat, t);
      break;
    case TPascalTypeKind::Boolean:
      if (s->kind == TPascalTypeKind::Boolean) return e;
      if (s->kind == TPascalTypeKind::Variant) return Convert(std::move(e), C::VariantToBool, t);
      break;
    case TPascalTypeKind::Char:
      if (s->kind == TPascalTypeKind::Char) return e;
      if (s->kind == TPascalTypeKind::Variant) return Convert(std::move(e), C::VariantToChar, t);
      break;
    case TPascalTypeKind::String:
      if (s->kind == TPascalTypeKind::String) return e;
      if (s->kind == TPascalTypeKind::Char) return Convert(std::move(e), C::CharToString, t);
      if (s->kind == TPascalTypeKind::Variant) return Convert(std::move(e), C::VariantToString, t);
      break;
    case TPascalTypeKind::Variant:
      if (s->kind == TPascalTypeKind::Variant) return e;
      if (IsScalar(s)) return Convert(std::move(e), C::ToVariant, t);
      break;
    case TPascalTypeKind::Enum:
    case TPascalTypeKind::StaticArray:
    case TPascalTypeKind::Record:
      if (SameType(s, t)) return e;
      break;
    case TPascalTypeKind::Set:
      // An untyped set matches any other. Sets over different integer or character ranges are
      // interchangeable; sets of enumerations must be of the same type.
      if (s->kind == TPascalTypeKind::Set &&
          (!s->element || !t->element || SameType(s, t) ||
           (s->element->kind == t->element->kind && s->element->kind != TPascalTypeKind::Enum)))
        return e;
      break;
    case TPascalTypeKind::DynArray:
      if (s->kind == TPascalTypeKind::DynArray && SameType(s->element, t->element)) return e;
      // nil for a dynamic array is replaced by the type's default value, so the run doesn't meet
      // an object nil in an array variable.
      if (s->kind == TPascalTypeKind::Nil) return Constant(t, DefaultValueOf(t), e->Pos());
      break;
    case TPascalTypeKind::OpenArray:
      // Static, dynamic and open arrays can be passed when their element types agree; the elements
      // themselves aren't converted.
      if (s->IsArray() && (SameType(s->element, t->element)))
        return std::make_unique<TConvertExpr>(t, C::ToOpenArray, std::move(e), e->Pos());
      break;
    case TPascalTypeKind::Class:
      // A descendant may stand where its ancestor is expected. The other direction needs "as" or a
      // cast.
      if (s->kind == TPascalTypeKind::Class && s->cls && t->cls && s->cls->InheritsFrom(t->cls))
        return e;
      if (s->kind == TPascalTypeKind::Nil) return Constant(t, TPascalValue::NilObject(), e->Pos());
      break;
    case TPascalTypeKind::Procedure:
      if (s->kind == TPascalTypeKind::Procedure && SameType(s, t)) return e;
      if (s->kind == TPascalTypeKind::Nil)
        return Constant(t, TPascalValue::FromRoutine(nullptr), e->Pos());
      break;
    default:
      break;
  }
  Mismatch(e->Pos());
}

TPascalExprPtr TPascalCompiler::Constant(const TPascalType* type, TPascalValue value,
                                         TPascalPos pos) {
  return std::make_unique<TConstExpr>(type, std::move(value), pos);
}

// Replaces an expression whose operands are constants by its value, keeping type and position. One
// that fails to evaluate is returned as it was, so 1 div 0 is accepted in a statement but refused
// where ParseConstValue demands a constant.
TPascalExprPtr TPascalCompiler::Fold(TPascalExprPtr expr) {
  if (!expr->IsConstant() || dynamic_cast<TConstExpr*>(expr.get())) return expr;
  try {
    TPascalValue v = expr->Eval(*scratch_);
    return Constant(expr->Type(), std::move(v), expr->Pos());
  } catch (const EPascalError&) {
    // Left unfolded: the run raises the same error at the expression's place in the script.
    return expr;
  } catch (const TException&) {
    return expr;  // as above
  }
}

}  // namespace kp
