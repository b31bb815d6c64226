// Evaluation of the run-time library routines the compiler handles itself.
#include "platform/pascal/PascalIntrinsic.h"

#include <cmath>
#include <limits>

namespace kp {

namespace {

// Write uses this for its arguments: a Boolean comes out as the word True or False, while other
// values take the text AsString gives them.
QString TextOf(const TPascalValue& v) {
  if (v.Kind() == TPascalValueKind::Boolean)
    return v.RawBool() ? QStringLiteral("True") : QStringLiteral("False");
  return v.AsString();
}

// Round and Trunc end here. The test is written as a negation so that NaN, which fails both
// comparisons, also raises EInvalidOp. The upper bound is exclusive because the literal is 2^63,
// one more than a qint64 holds, while -2^63 itself fits; casting a value outside that range would
// be undefined behaviour.
qint64 FloatToInt64(double v, TPascalPos pos) {
  if (!(v >= -9.2233720368547758e18 && v < 9.2233720368547758e18))
    throw EPascalError(QStringLiteral("Invalid floating point operation"),
                       QStringLiteral("EInvalidOp"), pos);
  return static_cast<qint64>(v);
}

// Gives a Boolean as 0 or 1 and leaves other ordinals to EvalInt, so Succ, Pred, Include and
// Exclude can work on plain numbers.
qint64 Ordinal(TPascalExpr& e, TPascalExec& x) {
  return e.Type()->kind == TPascalTypeKind::Boolean ? (e.EvalBool(x) ? 1 : 0) : e.EvalInt(x);
}

// SetLength of a dynamic array, dimension by dimension.
void ResizeArray(TPascalValue& place, const TPascalType* type, const qint64* lengths, int count) {
  // A negative length counts as zero and empties the array.
  const qint64 n = std::max<qint64>(lengths[0], 0);
  TPascalArrayData* data = place.UniqueArray();
  // A place that holds no array yet gets an empty one, so the steps below need no null case.
  if (!data) {
    place = TPascalValue::FromArray(std::make_shared<TPascalArrayData>(false, 0));
    data = place.Array();
  }
  // Elements below the old size keep their values; just the added ones get the default of the
  // element type.
  const size_t old = data->items.size();
  data->items.resize(static_cast<size_t>(n));
  for (size_t i = old; i < data->items.size(); ++i) data->items[i] = DefaultValueOf(type->element);
  // Rows that existed before are resized along with the new ones. SetLength(a, 2, 3) makes two
  // rows here, then calls itself on each row with the remaining length 3 and a count of 1, which
  // ends the recursion.
  if (count > 1 && type->element->kind == TPascalTypeKind::DynArray)
    for (TPascalValue& item : data->items) ResizeArray(item, type->element, lengths + 1, count - 1);
}

}  // namespace

// Works as an allow-list: a routine not named here counts as impure, and a listed one is pure only
// if its arguments are too. A new routine with side effects or a changing result must stay out of
// the list.
bool TIntrinsicExpr::IsPure() const {
  switch (which_) {
    case TPascalIntrinsic::Length:
    case TPascalIntrinsic::High:
    case TPascalIntrinsic::Low:
    case TPascalIntrinsic::Succ:
    case TPascalIntrinsic::Pred:
    case TPascalIntrinsic::Abs:
    case TPascalIntrinsic::Sqr:
    case TPascalIntrinsic::Max:
    case TPascalIntrinsic::Min:
    case TPascalIntrinsic::Round:
    case TPascalIntrinsic::Trunc:
    case TPascalIntrinsic::Assigned:
    case TPascalIntrinsic::CopyString:
      break;
    default:
      return false;
  }
  for (const auto& a : args_)
    if (!a->IsPure()) return false;
  return true;
}

// Computes integer results without building a value. Routines with no case here go through Eval,
// which itself calls EvalInt for some of them; whatever Eval forwards must therefore have its own
// case here, or the two would call each other without end.
qint64 TIntrinsicExpr::EvalInt(TPascalExec& x) {
  switch (which_) {
    case TPascalIntrinsic::Length:
    case TPascalIntrinsic::High:
    case TPascalIntrinsic::Low: {
      TPascalExpr& a = *args_[0];
      qint64 length = 0;
      bool isText = false;
      switch (a.Type()->kind) {
        case TPascalTypeKind::String:
          length = a.EvalStr(x).size();
          isText = true;
          break;
        case TPascalTypeKind::Char:
          // The length of a Char is known, but the argument is still evaluated for its side
          // effects.
          a.EvalInt(x);
          length = 1;
          isText = true;
          break;
        case TPascalTypeKind::Variant:
          length = a.Eval(x).AsString().size();
          isText = true;
          break;
        default: {
          const TPascalValue v = a.Eval(x);
          length = v.Array() ? static_cast<qint64>(v.Array()->items.size()) : 0;
          break;
        }
      }
      // Text counts from 1 and arrays from 0. For 'abc' Low is 1 and High is 3; for an array of
      // three elements they are 0 and 2. An empty array has High -1, so a loop from Low to High
      // does not run.
      if (which_ == TPascalIntrinsic::Length) return length;
      if (which_ == TPascalIntrinsic::Low) return isText ? 1 : 0;
      return isText ? length : length - 1;
    }
    case TPascalIntrinsic::Succ:
    case TPascalIntrinsic::Pred: {
      const qint64 v = Ordinal(*args_[0], x);
      const qint64 r = which_ == TPascalIntrinsic::Succ ? v + 1 : v - 1;
      return type_->kind == TPascalTypeKind::Integer ? NarrowInteger(type_, r) : r;
    }
    case TPascalIntrinsic::Abs: {
      const qint64 v = args_[0]->EvalInt(x);
      // Negating as unsigned avoids signed overflow: the smallest qint64 has no positive
      // counterpart and comes back unchanged.
      return v < 0 ? static_cast<qint64>(0 - static_cast<quint64>(v)) : v;
    }
    case TPascalIntrinsic::Sqr: {
      // Unsigned multiplication wraps modulo 2^64 where a signed one would be undefined.
      const quint64 v = static_cast<quint64>(args_[0]->EvalInt(x));
      return static_cast<qint64>(v * v);
    }
    case TPascalIntrinsic::Max:
    case TPascalIntrinsic::Min: {
      const qint64 a = args_[0]->EvalInt(x);
      const qint64 b = args_[1]->EvalInt(x);
      return which_ == TPascalIntrinsic::Max ? std::max(a, b) : std::min(a, b);
    }
    case TPascalIntrinsic::Round:
      // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
      return FloatToInt64(std::nearbyint(args_[0]->EvalFloat(x)), pos_);
    case TPascalIntrinsic::Trunc:
      return FloatToInt64(std::trunc(args_[0]->EvalFloat(x)), pos_);
    case TPascalIntrinsic::Random: {
      const qint64 range = args_[0]->EvalInt(x);
      // Returns before the modulo, which would otherwise divide by zero for a range of 0. No
      // random number is drawn in this case.
      if (range <= 0) return 0;
      return static_cast<qint64>(x.NextRandom() % static_cast<quint64>(range));
    }
    default:
      return Eval(x).RawInt();
  }
}

double TIntrinsicExpr::EvalFloat(TPascalExec& x) {
  switch (which_) {
    case TPascalIntrinsic::Abs:
      return std::fabs(args_[0]->EvalFloat(x));
    case TPascalIntrinsic::Sqr: {
      const double v = args_[0]->EvalFloat(x);
      return v * v;
    }
    case TPascalIntrinsic::Max:
    case TPascalIntrinsic::Min: {
      const double a = args_[0]->EvalFloat(x);
      const double b = args_[1]->EvalFloat(x);
      // Both forms keep the first argument when the comparison is false, so with NaN on either
      // side the result is a.
      return which_ == TPascalIntrinsic::Max ? (a < b ? b : a) : (b < a ? b : a);
    }
    case TPascalIntrinsic::Random:
      // Shifting a 64-bit number right by 11 leaves 53 bits, as many as a double holds exactly;
      // scaling by 2^-53 gives a result from 0 up to but not including 1.
      return static_cast<double>(x.NextRandom() >> 11) * 0x1.0p-53;
    default:
      return Eval(x).RawFloat();
  }
}

QString TIntrinsicExpr::EvalStr(TPascalExec& x) {
  switch (which_) {
    case TPascalIntrinsic::CopyString: {
      const QString s = args_[0]->EvalStr(x);
      qint64 index = args_[1]->EvalInt(x);
      qint64 count = args_.size() > 2 ? args_[2]->EvalInt(x) : s.size();
      // Moving the index up to 1 does not shorten the count: Copy('abc', -1, 2) gives 'ab'.
      if (index < 1) index = 1;
      if (index > s.size() || count <= 0) return QString();
      // Cuts the count to what is left from index on. For 'hello' with index 4 and count 10 that
      // is 5 - 4 + 1 = 2, giving 'lo'.
      count = std::min<qint64>(count, s.size() - index + 1);
      x.ChargeText(count, pos_);
      return s.mid(index - 1, count);
    }
    case TPascalIntrinsic::ClassName: {
      const TPascalValue v = args_[0]->Eval(x);
      if (!v.Object())
        throw EPascalError(QStringLiteral("Access violation: the object is nil"),
                           QStringLiteral("Exception"), pos_);
      return v.Object()->Class()->Name();
    }
    case TPascalIntrinsic::ExceptionMessage:
      // The last entry is the exception handled innermost; with none being handled the message is
      // empty.
      return x.handling.empty() ? QString() : x.handling.back()->Message();
    default:
      return Eval(x).RawString();
  }
}

// The general form, and the one that carries out the routines called for their effect, which
// return an empty value. Where a typed method above has the logic, this one wraps its result in a
// value of the right kind.
TPascalValue TIntrinsicExpr::Eval(TPascalExec& x) {
  switch (which_) {
    case TPascalIntrinsic::Length:
    case TPascalIntrinsic::High:
    case TPascalIntrinsic::Low:
    case TPascalIntrinsic::Round:
    case TPascalIntrinsic::Trunc:
      return TPascalValue(EvalInt(x));
    case TPascalIntrinsic::Succ:
    case TPascalIntrinsic::Pred: {
      const qint64 v = EvalInt(x);
      switch (type_->kind) {
        case TPascalTypeKind::Char:
          return TPascalValue::FromChar(QChar(static_cast<char16_t>(v)));
        case TPascalTypeKind::Boolean:
          return TPascalValue(v != 0);
        default:
          return TPascalValue(v);
      }
    }
    case TPascalIntrinsic::Abs:
    case TPascalIntrinsic::Sqr:
    case TPascalIntrinsic::Max:
    case TPascalIntrinsic::Min:
    case TPascalIntrinsic::Random:
      // The result type fixed at construction picks integer or floating arithmetic, not the kind
      // of value found at run time.
      if (type_->kind == TPascalTypeKind::Integer) return TPascalValue(EvalInt(x));
      return TPascalValue(EvalFloat(x));
    case TPascalIntrinsic::Assigned: {
      const TPascalValue v = args_[0]->Eval(x);
      switch (v.Kind()) {
        case TPascalValueKind::Object:
          return TPascalValue(v.Object() != nullptr);
        case TPascalValueKind::Routine:
          return TPascalValue(v.RawRoutine() != nullptr);
        // An array with no elements counts as not assigned, the same as no array at all.
        case TPascalValueKind::Array:
          return TPascalValue(v.Array() != nullptr && !v.Array()->items.empty());
        default:
          return TPascalValue(!v.IsBlank());
      }
    }
    case TPascalIntrinsic::CopyString:
    case TPascalIntrinsic::ClassName:
    case TPascalIntrinsic::ExceptionMessage:
      return TPascalValue(EvalStr(x));
    case TPascalIntrinsic::CopyArray: {
      const TPascalValue v = args_[0]->Eval(x);
      qint64 index = args_.size() > 1 ? args_[1]->EvalInt(x) : 0;
      const TPascalArrayData* data = v.Array();
      const qint64 size = data ? static_cast<qint64>(data->items.size()) : 0;
      qint64 count = args_.size() > 2 ? args_[2]->EvalInt(x) : size;
      if (index < 0) index = 0;
      // An index past the end makes size - index negative, which the outer max turns into an empty
      // copy. With 5 elements, index 3 and no count, min(5, 2) copies the last two.
      count = std::max<qint64>(0, std::min<qint64>(count, size - index));
      x.ChargeText(count, pos_);
      auto copy = std::make_shared<TPascalArrayData>(false, 0);
      for (qint64 i = 0; i < count; ++i)
        copy->items.push_back(CopyForStorage(data->items[static_cast<size_t>(index + i)]));
      return TPascalValue::FromArray(std::move(copy));
    }
    case TPascalIntrinsic::Inc:
    case TPascalIntrinsic::Dec:
      return TPascalValue();
    case TPascalIntrinsic::Include:
    case TPascalIntrinsic::Exclude: {
      const qint64 v = Ordinal(*args_[1], x);
      // The place is taken after the element has been evaluated, so nothing that evaluation does
      // to storage can invalidate the reference.
      TPascalSetData& set = args_[0]->Place(x).UniqueSet();
      // Ordinals outside 0 to 255 leave the set as it is.
      if (v >= 0 && v <= 255)
        set.bits.set(static_cast<size_t>(v), which_ == TPascalIntrinsic::Include);
      return TPascalValue();
    }
    case TPascalIntrinsic::SetLength: {
      std::vector<qint64> lengths;
      for (size_t i = 1; i < args_.size(); ++i) lengths.push_back(args_[i]->EvalInt(x));
      TPascalValue& place = args_[0]->Place(x);
      if (aux_->kind == TPascalTypeKind::String) {
        const qint64 n = std::max<qint64>(lengths[0], 0);
        CheckPascalTextLength(n, pos_);
        // RawStringRef needs a stored string, so a place of another kind is first turned into its
        // text.
        if (place.Kind() != TPascalValueKind::String) place.SetString(place.AsString());
        QString& text = place.RawStringRef();
        const qsizetype old = text.size();
        text.resize(n);
        // QString::resize leaves added characters uninitialised, so they are filled with blanks:
        // 'ab' set to length 4 becomes 'ab' and two blanks.
        for (qsizetype i = old; i < n; ++i) text[i] = QChar(u' ');
        x.ChargeText(std::max<qint64>(n - old, 0), pos_);
      } else {
        // Nested dimensions multiply: the limit is on all the elements made.
        qint64 total = 1;
        for (const qint64 length : lengths) {
          // On overflow the total is pinned to the largest qint64, so the check sees a huge count
          // and not a wrapped one. Checking after each factor also keeps a later length of 0 from
          // hiding a large first dimension.
          if (__builtin_mul_overflow(total, std::max<qint64>(length, 0), &total))
            total = std::numeric_limits<qint64>::max();
          CheckPascalElementCount(total, pos_);
        }
        ResizeArray(place, aux_, lengths.data(), static_cast<int>(lengths.size()));
        x.ChargeText(total, pos_);
      }
      return TPascalValue();
    }
    case TPascalIntrinsic::Delete: {
      const qint64 index = args_[1]->EvalInt(x);
      const qint64 count = args_[2]->EvalInt(x);
      TPascalValue& place = args_[0]->Place(x);
      QString& text = place.RawStringRef();
      // An index outside the text removes nothing, and a count that runs past the end is cut:
      // Delete with index 4 and count 10 turns 'hello' into 'hel'.
      if (index >= 1 && index <= text.size() && count > 0)
        text.remove(index - 1, std::min<qint64>(count, text.size() - index + 1));
      return TPascalValue();
    }
    case TPascalIntrinsic::Insert: {
      const QString source = args_[0]->EvalStr(x);
      qint64 index = args_[2]->EvalInt(x);
      TPascalValue& place = args_[1]->Place(x);
      QString& text = place.RawStringRef();
      if (index < 1) index = 1;
      // An index past the end appends, since size + 1 becomes offset size below. The length is
      // checked before the text is touched, so a refused insert leaves it unchanged.
      if (index > text.size()) index = text.size() + 1;
      CheckPascalTextLength(text.size() + source.size(), pos_);
      text.insert(index - 1, source);
      x.ChargeText(text.size(), pos_);
      return TPascalValue();
    }
    case TPascalIntrinsic::Write:
    case TPascalIntrinsic::WriteLn: {
      QString text;
      for (const auto& a : args_) {
        text += TextOf(a->Eval(x));
        // Checked after each argument, so the text cannot grow far past the limit; the 2 leaves
        // room for the line break.
        CheckPascalTextLength(x.output.size() + text.size() + 2, pos_);
      }
      // The break goes before the text, and only when there is earlier output. WriteLn('a') and
      // then WriteLn('b') give a, CR LF, b with no break at the end.
      if (which_ == TPascalIntrinsic::WriteLn && !x.output.isEmpty())
        x.output += QStringLiteral("\r\n");
      x.output += text;
      x.ChargeText(text.size(), pos_);
      return TPascalValue();
    }
    case TPascalIntrinsic::Randomize:
      x.Randomize();
      return TPascalValue();
    case TPascalIntrinsic::Free: {
      const TPascalValue v = args_[0]->Eval(x);
      // A nil reference is ignored. The object is only marked, and the variable that refers to it
      // is not changed.
      if (TPascalObject* object = v.Object()) object->MarkFreed();
      return TPascalValue();
    }
  }
  return TPascalValue();
}

}  // namespace kp
