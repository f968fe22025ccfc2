// Text in any encoding the C library's iconv knows, converted to code page
// 437 with iconv's transliteration (`CP437//TRANSLIT`): a character that
// code page 437 lacks becomes its nearest form there (`“` `"`, `ã` `a`,
// `€` `EUR`, `©` `(C)`), `?` where it has none, and a zero-width one (a
// byte order mark) nothing. The transliteration follows the C.UTF-8
// locale, which knows the accented letters, whatever the process's locale
// is; without that locale the C locale's smaller table serves. The page's
// C library cannot transliterate: there the text is read as UTF-32 and
// each character looked up in a table the build machine's iconv made
// (cp437_table.h), so the page types what Linux types.
#pragma once

#include <iconv.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pcsim::dos {

class Cp437Decoder {
 public:
  // nullptr when iconv cannot read `encoding` (an unknown name).
  static std::unique_ptr<Cp437Decoder> Open(const std::string& encoding);
  static bool Knows(const std::string& encoding) { return Open(encoding) != nullptr; }
  // An encoding's name as iconv compares names: capitals, no '-' or '_'.
  static std::string PlainName(const std::string& encoding);
  // The bytes of one unit of an encoding (2 for UTF-16 and UCS-2, 4 for
  // UTF-32 and UCS-4, else 1): what a byte sequence that is no character
  // skips, so that the next unit is read as the next character. Text in
  // an encoding of wider units holds NUL bytes by nature.
  static size_t UnitBytes(const std::string& encoding);

  ~Cp437Decoder();
  Cp437Decoder(const Cp437Decoder&) = delete;
  Cp437Decoder& operator=(const Cp437Decoder&) = delete;

  // Back to the initial state, as at the start of a file.
  void Reset();

  enum class Stop : uint8_t {
    Done,        // all of the input converted
    Incomplete,  // before a character cut off at the end of the input
    Invalid,     // before a byte sequence that is no character of the encoding
  };
  struct Result {
    size_t consumed;  // input bytes converted
    Stop stop;
  };
  // Converts the whole characters at the start of `in` and appends their
  // code page 437 bytes to `out`.
  Result Convert(const uint8_t* in, size_t size, std::vector<uint8_t>& out);

 private:
  explicit Cp437Decoder(iconv_t descriptor) : descriptor_(descriptor) {}
  iconv_t descriptor_;
};

}  // namespace pcsim::dos
