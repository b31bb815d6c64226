/*
 * Keeps one TOpen on open_ for each object or array still being read and turns it into a Json
 * value when it closes. Finished values, scalars included, go through Value, which adds them to
 * the innermost open container, passes them to onElement_ or makes them the result. With
 * onElement_ set, the top-level array never enters open_; streaming_ stands for it. Returning
 * false from an event stops the parser.
 */
#include "foundation/JsonBuilder.h"

namespace kp {

namespace {

// Below this many members a duplicate key is looked for member by member.
constexpr std::size_t kIndexedMembers = 16;

}  // namespace

bool TJSONBuilder::start_array(std::size_t) {
  if (onElement_ && open_.empty() && !streaming_) {
    if (sawArray_) return false;  // a second top-level value
    sawArray_ = true;
    streaming_ = true;
    if (maxDepth_ >= 1) return true;
    tooDeep_ = true;
    return false;
  }
  return Open(false);
}

bool TJSONBuilder::end_array() {
  if (streaming_ && open_.empty()) {
    streaming_ = false;
    return true;
  }
  return Close();
}

bool TJSONBuilder::Open(bool isObject) {
  if (onElement_ && open_.empty() && !streaming_) return false;  // the top level is no array
  // The streamed array counts as a level although open_ does not hold it.
  const int depth = static_cast<int>(open_.size()) + (streaming_ ? 1 : 0) + 1;
  if (depth > maxDepth_) {
    tooDeep_ = true;
    return false;
  }
  open_.emplace_back().isObject = isObject;
  return true;
}

bool TJSONBuilder::Close() {
  TOpen& open = open_.back();
  Json value;
  if (open.isObject) {
    value = Json(Json::value_t::object);
    auto& members = value.get_ref<Json::object_t&>();
    members.reserve(open.members.size());
    for (auto& member : open.members)
      members.emplace_back(std::move(member.first), std::move(member.second));
  } else {
    value = Json(Json::value_t::array);
    value.get_ref<Json::array_t&>() = std::move(open.items);
  }
  // Popped before Value runs, so that Value finds the parent at the back; open must not be used
  // afterwards.
  open_.pop_back();
  return Value(std::move(value));
}

bool TJSONBuilder::Value(Json value) {
  if (open_.empty()) {
    if (streaming_) return onElement_(value);
    if (onElement_) return false;  // the top level is no array
    result_ = std::move(value);
    return true;
  }
  TOpen& parent = open_.back();
  if (parent.isObject)
    AddMember(parent, std::move(value));
  else
    parent.items.push_back(std::move(value));
  return true;
}

void TJSONBuilder::AddMember(TOpen& object, Json value) {
  auto& members = object.members;
  // Built once, when the 17th member arrives; from then on try_emplace below keeps it in step with
  // members.
  if (object.index.empty() && members.size() >= kIndexedMembers)
    for (std::size_t i = 0; i < members.size(); ++i) object.index.emplace(members[i].first, i);
  if (object.index.empty()) {
    for (auto& member : members)
      if (member.first == object.key) {
        member.second = std::move(value);
        return;
      }
  } else {
    const auto [it, added] = object.index.try_emplace(object.key, members.size());
    if (!added) {
      members[it->second].second = std::move(value);
      return;
    }
  }
  members.emplace_back(std::move(object.key), std::move(value));
}

}  // namespace kp
