/*
 * Parses one line of JSON by recursive descent, keeping the outer object's members and only
 * checking the syntax of what is nested below them. JsonObjectMembers runs a Parser once over the
 * text; Object drives it, and the helpers move the shared position at_ past what they accept. A
 * helper that fails may leave at_ midway, because nothing backtracks: a bad key or value ends the
 * parse with nullopt, and no partial map gets out.
 */
#include "frontend/linux/recordings/json_object.h"

#include <cctype>
#include <cstdint>

namespace host {
namespace {

// Bounds the recursion of Value, so that deep nesting is refused before it can exhaust the stack.
// A member's value has depth 1, so a number inside 64 nested arrays is at depth 65 and fails.
constexpr int kMaxDepth = 64;

class Parser {
 public:
  explicit Parser(const std::string& text) : text_(text) {}

  std::optional<std::map<std::string, JsonMember>> Object() {
    std::map<std::string, JsonMember> members;
    SkipSpace();
    if (!Take('{')) return std::nullopt;
    SkipSpace();
    if (!Take('}')) {
      do {
        SkipSpace();
        std::string key;
        JsonMember value;
        if (!String(key)) return std::nullopt;
        SkipSpace();
        if (!Take(':')) return std::nullopt;
        SkipSpace();
        // Space is already skipped, so the slice from here to at_ is the bare value: "2" for
        // {"version": 2}.
        const size_t start = at_;
        value.is_string = Peek() == '"';
        if (value.is_string) {
          if (!String(value.text)) return std::nullopt;
        } else if (!Value(1)) {
          return std::nullopt;
        } else {
          value.text = text_.substr(start, at_ - start);
        }
        if (!members.emplace(key, value).second) return std::nullopt;
        SkipSpace();
      } while (Take(','));
      if (!Take('}')) return std::nullopt;
    }
    SkipSpace();
    if (at_ != text_.size()) return std::nullopt;
    return members;
  }

 private:
  // The end of the text reads as '\0', as a real NUL byte does; Take tells them apart by its own
  // bounds check.
  char Peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
  bool Take(char c) {
    if (Peek() != c || at_ >= text_.size()) return false;
    ++at_;
    return true;
  }
  void SkipSpace() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
      ++at_;
    }
  }

  // Appends to `out` without clearing it, so a caller that wants the string alone passes an empty
  // one.
  bool String(std::string& out) {
    if (!Take('"')) return false;
    while (at_ < text_.size()) {
      const auto c = static_cast<unsigned char>(text_[at_++]);
      if (c == '"') return true;
      if (c < 0x20) return false;
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      if (at_ >= text_.size()) return false;
      const char escape = text_[at_++];
      switch (escape) {
        case '"':
        case '\\':
        case '/': out += escape; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          if (at_ + 4 > text_.size()) return false;
          uint32_t unit = 0;
          for (int i = 0; i < 4; ++i) {
            const char h = text_[at_++];
            if (!std::isxdigit(static_cast<unsigned char>(h))) return false;
            unit = unit * 16 + static_cast<uint32_t>(std::isdigit(static_cast<unsigned char>(h))
                                                         ? h - '0'
                                                         : std::tolower(h) - 'a' + 10);
          }
          // Only what a mark could be compared with needs its character;
          // any other stands as one that no mark holds.
          out += unit < 0x80 ? static_cast<char>(unit) : '\x7f';
          break;
        }
        default: return false;
      }
    }
    return false;
  }

  bool Digits() {
    const size_t start = at_;
    while (std::isdigit(static_cast<unsigned char>(Peek()))) ++at_;
    return at_ > start;
  }

  bool Number() {
    Take('-');
    // A leading zero stands alone: for 01 this takes the 0, and the 1 left over fails the caller's
    // test for a comma or closing bracket.
    if (!Take('0') && !Digits()) return false;
    if (Take('.') && !Digits()) return false;
    if (Peek() == 'e' || Peek() == 'E') {
      ++at_;
      if (!Take('+')) Take('-');
      if (!Digits()) return false;
    }
    return true;
  }

  bool Literal(const char* word) {
    const std::string w = word;
    if (text_.compare(at_, w.size(), w) != 0) return false;
    at_ += w.size();
    return true;
  }

  bool Value(int depth) {
    if (depth > kMaxDepth) return false;
    SkipSpace();
    std::string ignored;
    switch (Peek()) {
      case '"': return String(ignored);
      case '{':
      case '[': {
        const char close = Peek() == '{' ? '}' : ']';
        const bool object = close == '}';
        ++at_;
        SkipSpace();
        if (Take(close)) return true;
        do {
          SkipSpace();
          if (object) {
            if (!String(ignored)) return false;
            SkipSpace();
            if (!Take(':')) return false;
          }
          // Runs after each comma too, so a trailing comma as in [1,] fails here.
          if (!Value(depth + 1)) return false;
          SkipSpace();
        } while (Take(','));
        return Take(close);
      }
      case 't': return Literal("true");
      case 'f': return Literal("false");
      case 'n': return Literal("null");
      default: return Number();
    }
  }

  // Held by reference: the text must outlive the parser.
  const std::string& text_;
  size_t at_ = 0;
};

}  // namespace

std::optional<std::map<std::string, JsonMember>> JsonObjectMembers(const std::string& text) {
  return Parser(text).Object();
}

}  // namespace host
