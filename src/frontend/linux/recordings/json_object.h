// A line of JSON read as one object, for the marks of recordings that are
// JSON (the asciicast header): a key is known only when the whole text is
// valid JSON and the key is a member of the outer object itself, never
// text inside a string or a nested value.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace host {

struct JsonMember {
  bool is_string = false;
  std::string text;  // a string's value unescaped; any other value as its JSON ("2", "[1,2]")
};

// The outer object's members; nullopt when `text` is not one JSON object
// (with white space around it) or names a key twice.
std::optional<std::map<std::string, JsonMember>> JsonObjectMembers(const std::string& text);

}  // namespace host
