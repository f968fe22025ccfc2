// links: tw_pcsim
// The text view against a model of what it must read: the whole file
// through iconv in one pass (a byte sequence that is no character one `?`
// for its unit, the next unit read as the next character), then the DOS
// text rules (a bare LF read as CR LF, a tab as spaces to the next
// multiple of 8 columns). The view decodes blocks as few as one host byte
// long and is read in pieces of every size from positions in any order;
// every read and the size must agree with the model. Then the file grows
// or changes in place, and the view must keep the end it found and read
// nothing past it.
//
// An input: one byte picks the encoding, one the block length, one seeds
// the order of the reads and picks the change; the rest is the file.
#include <iconv.h>
#include <locale.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "machine/pcsim/dos/text_view.h"

namespace {

using pcsim::dos::TextView;

// "": UTF-8 or code page 437 as the file's head shows.
constexpr const char* kEncodings[] = {
    "",       "UTF-8",       "LATIN1",      "CP1252",  "SHIFT_JIS",     "EUC-JP",   "GB18030",
    "BIG5",   "ISO-2022-JP", "ISO-2022-KR", "UTF-7",   "UTF-16",        "UTF-16LE", "UTF-16BE",
    "UTF-32", "UTF-32BE",    "UCS-2",       "UNICODE", "ISO-2022-JP-2",
};

// The bytes a unit of the encoding takes.
size_t UnitBytes(const std::string& encoding) {
  if (encoding.find("16") != std::string::npos || encoding == "UCS-2" || encoding == "UNICODE") {
    return 2;
  }
  return encoding.find("32") != std::string::npos ? 4 : 1;
}

// Stops the run with what differed.
[[noreturn]] void Fail(const char* what = "iconv") {
  std::fprintf(stderr, "text view: %s\n", what);
  std::abort();
}

// The file through iconv at once into code page 437; `bad_as_is`: a byte
// that is no character stays itself (UTF-8 read without a name) instead of
// becoming `?`.
std::string OnePass(const std::string& file, const std::string& encoding, bool bad_as_is) {
  iconv_t cd = iconv_open("CP437//TRANSLIT", encoding.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) Fail();
  const size_t unit = UnitBytes(encoding);
  std::string out;
  std::vector<char> room(file.size() * 8 + 64);
  char* in = const_cast<char*>(file.data());
  size_t in_left = file.size();
  while (in_left > 0) {
    char* to = room.data();
    size_t to_left = room.size();
    const size_t result = iconv(cd, &in, &in_left, &to, &to_left);
    const int error = errno;
    out.append(room.data(), to);
    if (result != static_cast<size_t>(-1)) break;
    if (error == E2BIG) continue;
    // EILSEQ: one unit; EINVAL (cut off by the end): each unit left.
    const size_t skip = std::min(in_left, unit);
    out += bad_as_is ? *in : '?';
    in += skip;
    in_left -= skip;
  }
  iconv_close(cd);
  return out;
}

// UTF-8 as iconv reads it: every byte part of a character.
bool ValidUtf8(const std::string& file) {
  iconv_t cd = iconv_open("CP437//TRANSLIT", "UTF-8");
  std::vector<char> room(file.size() * 8 + 8);
  char* in = const_cast<char*>(file.data());
  size_t in_left = file.size();
  char* to = room.data();
  size_t to_left = room.size();
  const bool valid = iconv(cd, &in, &in_left, &to, &to_left) != static_cast<size_t>(-1);
  iconv_close(cd);
  return valid;
}

std::string DosText(const std::string& cp437) {
  std::string dos;
  size_t column = 0;
  bool after_cr = false;
  for (const char c : cp437) {
    if (c == '\t') {
      dos.append(8 - column % 8, ' ');
      column = 0;
      after_cr = false;
      continue;
    }
    if (c == '\n' && !after_cr) dos += '\r';
    dos += c;
    after_cr = c == '\r';
    column = c == '\r' || c == '\n' ? 0 : column + 1;
  }
  return dos;
}

std::string Model(const std::string& file, const std::string& encoding) {
  if (!encoding.empty()) return DosText(OnePass(file, encoding, false));
  // Inputs are shorter than the head that decides.
  return DosText(ValidUtf8(file) ? OnePass(file, "UTF-8", true) : file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const locale_t locale = [] {
    const locale_t made = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (made != static_cast<locale_t>(0)) uselocale(made);
    return made;
  }();
  (void)locale;
  if (size < 3) return 0;
  const std::string encoding = kEncodings[data[0] % std::size(kEncodings)];
  const size_t spacing = 1 + data[1] % 40;
  uint32_t state = data[2];
  std::string file(reinterpret_cast<const char*>(data) + 3, size - 3);
  if (file.size() > 4096) return 0;
  const std::string expected = Model(file, encoding);

  const auto read_at = [&file](uint64_t offset, uint8_t* out, size_t count) {
    if (offset >= file.size()) return ssize_t{0};
    const size_t n = std::min<size_t>(count, file.size() - offset);
    std::copy_n(file.data() + offset, n, out);
    return static_cast<ssize_t>(n);
  };
  const auto view = TextView::Open(read_at, encoding, spacing);
  if (view == nullptr) Fail("no view");
  if (view->size() != expected.size()) Fail("the size differs from the model's");

  // Reads in an order of the input's choosing, each checked against the
  // model; then the whole view from the start.
  const auto next = [&state] {
    state = state * 1103515245u + 12345u;
    return state >> 8;
  };
  std::vector<uint8_t> piece(64);
  for (int reads = 0; reads < 24; ++reads) {
    const uint64_t from = next() % (expected.size() + 2);
    const size_t count = 1 + next() % piece.size();
    const ssize_t n = view->Read(from, piece.data(), count);
    const std::string want = from < expected.size() ? expected.substr(from, count) : "";
    if (n != static_cast<ssize_t>(want.size()) ||
        want != std::string(piece.begin(), piece.begin() + n)) {
      Fail("a read differs from the model");
    }
  }
  std::string all;
  for (ssize_t n; (n = view->Read(all.size(), piece.data(), piece.size())) > 0;) {
    all.append(piece.begin(), piece.begin() + n);
  }
  if (all != expected) Fail("the view read from the start differs from the model");

  // The file changes after its end was read: grown, or rewritten in place.
  const uint64_t end = view->size();
  if (state % 2 == 0) {
    file += std::string(1 + next() % 70, 'x');
  } else {
    std::reverse(file.begin(), file.end());
  }
  for (int reads = 0; reads < 8; ++reads) {
    const uint64_t from = next() % (end + 2);
    const ssize_t n = view->Read(from, piece.data(), piece.size());
    if (n < 0 || from + static_cast<uint64_t>(n) > std::max(end, from)) Fail("a read past the end");
  }
  if (view->size() > end) Fail("the size grew");
  return 0;
}
