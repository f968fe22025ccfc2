#include "machine/pcsim/dos/cp437_decoder.h"

#include <locale.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#if defined(__EMSCRIPTEN__)
#include "machine/pcsim/dos/cp437_table.h"
#endif

namespace pcsim::dos {
namespace {

#if !defined(__EMSCRIPTEN__)
// glibc transliterates by the thread's locale at the time of the call; the
// C locale's table turns every accented letter into `?`.
locale_t TransliterationLocale() {
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return locale;
}

// Makes a locale the calling thread's for the scope, and puts the old back.
class ThreadLocale {
 public:
  explicit ThreadLocale(locale_t locale)
      : previous_(locale != static_cast<locale_t>(0) ? uselocale(locale) : locale) {}
  ~ThreadLocale() {
    if (previous_ != static_cast<locale_t>(0)) uselocale(previous_);
  }
  ThreadLocale(const ThreadLocale&) = delete;
  ThreadLocale& operator=(const ThreadLocale&) = delete;

 private:
  locale_t previous_;
};
#endif

const iconv_t kNoDescriptor = reinterpret_cast<iconv_t>(-1);

}  // namespace

std::unique_ptr<Cp437Decoder> Cp437Decoder::Open(const std::string& encoding) {
  if (encoding.empty()) return nullptr;
#if defined(__EMSCRIPTEN__)
  // The page's C library cannot transliterate: its iconv reads the text as
  // UTF-32, and each character goes through the build machine's table.
  iconv_t descriptor = iconv_open("UTF-32LE", encoding.c_str());
#else
  iconv_t descriptor = iconv_open("CP437//TRANSLIT", encoding.c_str());
  // A C library without transliteration refuses the suffix; its plain
  // conversion puts `*` for a character code page 437 lacks.
  if (descriptor == kNoDescriptor) descriptor = iconv_open("CP437", encoding.c_str());
#endif
  if (descriptor == kNoDescriptor) return nullptr;
  return std::unique_ptr<Cp437Decoder>(new Cp437Decoder(descriptor));
}

std::string Cp437Decoder::PlainName(const std::string& encoding) {
  std::string name;
  for (char c : encoding) {
    if (c != '-' && c != '_')
      name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return name;
}

size_t Cp437Decoder::UnitBytes(const std::string& encoding) {
  const std::string name = PlainName(encoding);
  for (const char* two : {"UTF16", "UCS2", "UNICODE"}) {
    if (name.rfind(two, 0) == 0) return 2;
  }
  for (const char* four : {"UTF32", "UCS4", "WCHART"}) {
    if (name.rfind(four, 0) == 0) return 4;
  }
  return 1;
}

Cp437Decoder::~Cp437Decoder() { iconv_close(descriptor_); }

void Cp437Decoder::Reset() { iconv(descriptor_, nullptr, nullptr, nullptr, nullptr); }

#if defined(__EMSCRIPTEN__)
Cp437Decoder::Result Cp437Decoder::Convert(const uint8_t* in, size_t size,
                                           std::vector<uint8_t>& out) {
  char* input = reinterpret_cast<char*>(const_cast<uint8_t*>(in));
  size_t input_left = size;
  for (;;) {
    char32_t characters[1024];
    char* output = reinterpret_cast<char*>(characters);
    size_t output_left = sizeof characters;
    const size_t result = iconv(descriptor_, &input, &input_left, &output, &output_left);
    const int error = errno;
    const size_t count = (sizeof characters - output_left) / sizeof(char32_t);
    for (size_t i = 0; i < count; ++i) {
      const std::string_view form = Cp437Form(characters[i]);
      out.insert(out.end(), form.begin(), form.end());
    }
    const size_t consumed = size - input_left;
    if (result != static_cast<size_t>(-1)) return {consumed, Stop::Done};
    if (error == E2BIG) continue;
    return {consumed, error == EINVAL ? Stop::Incomplete : Stop::Invalid};
  }
}
#else
Cp437Decoder::Result Cp437Decoder::Convert(const uint8_t* in, size_t size,
                                           std::vector<uint8_t>& out) {
  const ThreadLocale locale(TransliterationLocale());
  // iconv's interface takes char*, though it never writes the input.
  char* input = reinterpret_cast<char*>(const_cast<uint8_t*>(in));
  size_t input_left = size;
  for (;;) {
    // A transliteration is a few bytes at most ("EUR", "(C)"); a full
    // buffer is only a pause.
    constexpr size_t kMostRoom = 16 * 1024;
    const size_t start = out.size();
    const size_t room = std::min(input_left * 4 + 16, kMostRoom);
    out.resize(start + room);
    char* output = reinterpret_cast<char*>(out.data() + start);
    size_t output_left = room;
    const size_t result = iconv(descriptor_, &input, &input_left, &output, &output_left);
    const int error = errno;
    out.resize(start + (room - output_left));
    const size_t consumed = size - input_left;
    if (result != static_cast<size_t>(-1)) return {consumed, Stop::Done};
    if (error == E2BIG) continue;
    return {consumed, error == EINVAL ? Stop::Incomplete : Stop::Invalid};
  }
}
#endif

}  // namespace pcsim::dos
