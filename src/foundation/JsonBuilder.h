// Builds JSON values from the parser's events in time linear in the text, with a bound on how
// deep the text may nest.
#pragma once

#include "foundation/JsonHelpers.h"

#include <deque>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kp {

// How deep any JSON text the program reads may nest: copying, comparing or writing a value
// recurses once per level, so a value much deeper would overrun the stack of the code using it.
inline constexpr int kMaxGeneralJSONDepth = 50000;

// The library's own parser places each member in its object as it is read; an ordered object
// keeps its members in a vector whose keys are const, so every growth copies the members read
// so far, values and all, and a duplicate key is looked for member by member. Text with keys
// after deeply nested values, or objects of many members, then takes quadratic time or more.
// This builder gathers an object's members first and moves them into the object once, and
// finds duplicate keys through an index; a duplicate key replaces the earlier value in its
// place, as the library does.
class TJSONBuilder {
 public:
  // Called with each complete element of a top-level array; returns false to stop reading.
  using TElementFunction = std::function<bool(Json&)>;

  // maxDepth bounds the open objects and arrays; deeper text stops the reading (TooDeep()).
  explicit TJSONBuilder(int maxDepth) : maxDepth_(maxDepth) {}
  // Hands the elements of a top-level array one by one to the function instead of building the
  // array; text whose top level is not an array stops the reading (SawArray() stays false).
  TJSONBuilder(int maxDepth, TElementFunction onElement)
      : maxDepth_(maxDepth), onElement_(std::move(onElement)) {}

  // The value read, once the parser has accepted the whole text.
  Json& Result() { return result_; }
  bool TooDeep() const { return tooDeep_; }
  bool SawArray() const { return sawArray_; }

  bool null() { return Value(Json(nullptr)); }
  bool boolean(bool value) { return Value(Json(value)); }
  bool number_integer(Json::number_integer_t value) { return Value(Json(value)); }
  bool number_unsigned(Json::number_unsigned_t value) { return Value(Json(value)); }
  bool number_float(Json::number_float_t value, const Json::string_t&) {
    return Value(Json(value));
  }
  bool string(Json::string_t& value) { return Value(Json(std::move(value))); }
  bool binary(Json::binary_t&) { return false; }  // JSON text holds none
  bool start_object(std::size_t) { return Open(true); }
  bool key(Json::string_t& name) {
    open_.back().key = std::move(name);
    return true;
  }
  bool end_object() { return Close(); }
  bool start_array(std::size_t);
  bool end_array();
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
    errorMessage_ = error.what();
    return false;
  }
  // The parser's message when it stopped at an error, as in "[json.exception.parse_error.101]
  // parse error at line 1, column 14: ..."; empty otherwise.
  const std::string& ErrorMessage() const { return errorMessage_; }

 private:
  struct TOpen {
    bool isObject = false;
    std::string key;  // of the member being read
    std::vector<std::pair<std::string, Json>> members;
    std::unordered_map<std::string, std::size_t> index;  // of members, once there are many
    std::vector<Json> items;
  };

  bool Open(bool isObject);
  bool Close();
  bool Value(Json value);
  void AddMember(TOpen& object, Json value);

  const int maxDepth_;
  const TElementFunction onElement_;
  std::deque<TOpen> open_;  // innermost last; a deque never moves what it holds
  Json result_;
  std::string errorMessage_;
  bool tooDeep_ = false;
  bool sawArray_ = false;
  bool streaming_ = false;  // inside the top-level array whose elements go to onElement_
};

}  // namespace kp
