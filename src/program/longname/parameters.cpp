// The layer's ArgCount and ArgString. The tail is read in place through
// CommandTail: a length byte, then the characters, numbered from 1; the
// carriage return DOS puts behind them is never looked at. Parameters 1 and
// up need no host service, so neither operation ever falls back.
#include "program/longname/parameters.h"

#include "program/longname/layer.h"
#include "program/longname/path_names.h"
#include "program/longname/replacements.h"
#include "program/runtime/file_io.h"

namespace longname {

QuoteStackState QuoteStack;

namespace {

constexpr uint8_t kTailLimit = 127;

uint16_t TailLength() {
  const uint8_t length = machine::ReadFar8(CommandTail.segment, CommandTail.offset);
  return length > kTailLimit ? kTailLimit : length;
}

uint8_t TailChar(uint16_t i) {
  return machine::ReadFar8(CommandTail.segment, static_cast<uint16_t>(CommandTail.offset + i));
}

bool IsQuote(uint8_t c) { return QuoteChars.Has(c); }

// One walk over the tail. Start() begins a parameter: it skips the spaces
// before it and takes its opening run; Continue() takes the rest of it.
class TailScan {
 public:
  // A scan from `position`; QuoteStack is taken as it stands.
  explicit TailScan(uint16_t position = 1) : length_(TailLength()), position_(position) {}

  // Steps over spaces and the opening quotes; the parameter's first
  // position, or 0 when the tail ends first.
  uint16_t Start() {
    QuoteStack.depth = 0;
    while (position_ <= length_ && TailChar(position_) == ' ') ++position_;
    return OpeningRun() ? position_ : 0;
  }

  // From the current position to the parameter's end (a space outside
  // quotes, or the end of the tail), appending each character that belongs
  // to it to `out` when given.
  void Continue(CountedString* out) {
    for (;;) {
      while (QuoteStack.depth > 0 && position_ <= length_) {
        const char c = static_cast<char>(TailChar(position_++));
        if (c == QuoteStack.quotes[QuoteStack.depth - 1]) {
          --QuoteStack.depth;
        } else if (out != nullptr) {
          out->Append(c);
        }
      }
      while (position_ <= length_ && TailChar(position_) != ' ' && !IsQuote(TailChar(position_))) {
        if (out != nullptr) out->Append(static_cast<char>(TailChar(position_)));
        ++position_;
      }
      if (position_ > length_ || TailChar(position_) == ' ') return;
      if (!OpeningRun()) return;  // a quote at the very end of the tail
    }
  }

 private:
  // Pushes a run of quote characters; false when the tail ends with it.
  bool OpeningRun() {
    while (position_ <= length_ && IsQuote(TailChar(position_))) {
      QuoteStack.quotes[QuoteStack.depth++] = static_cast<char>(TailChar(position_++));
    }
    return position_ <= length_;
  }

  uint16_t length_;
  uint16_t position_;
};

}  // namespace

uint16_t ArgCount() {
  TailScan scan;
  uint16_t count = 0;
  while (scan.Start() != 0) {
    ++count;
    scan.Continue(nullptr);
  }
  return count;
}

uint16_t LocateArg(uint16_t n) {
  if (n == 0) return 0;
  TailScan scan;
  for (uint16_t k = 1;; ++k) {
    const uint16_t start = scan.Start();
    if (start == 0 || k == n) return start;
    scan.Continue(nullptr);
  }
}

CountedString ArgString(uint16_t n) {
  if (n == 0) return LongPathName(ProgramPath());
  CountedString result{};
  const uint16_t start = LocateArg(n);
  if (start == 0) return result;
  TailScan scan(start);  // on the opening quotes LocateArg left
  scan.Continue(&result);
  return result;
}

}  // namespace longname
