/*
 * Presents a host text file as DOS text without converting it as a whole. Scan passes over the
 * file once, settles which form applies and stores checkpoints that pair host offsets with view
 * offsets. Read then finds the block around a position, decodes it through LoadBlockAt and copies
 * from it, keeping that block for the next call. Both passes must count bytes by the same rules,
 * or checkpoints and decoded blocks would drift apart.
 */
#include "platform/pcsim/dos/text_view.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/pcsim/code_page_437.h"
#include "platform/pcsim/dos/handles.h"

namespace pcsim::dos {
namespace {

constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kCarriageReturn = 0x0D;
constexpr char32_t kByteOrderMark = 0xFEFF;

// UTF-8 as it is written: no overlong forms, no surrogates, nothing past
// U+10FFFF. Fed one byte at a time.
class Utf8Reader {
 public:
  enum class Step { Ascii, Continue, Character, Invalid };

  // Returns Character on the byte that completes a multi-byte character. After Invalid the reader
  // is not reset, so the caller must stop feeding it or replace it.
  Step Feed(uint8_t byte) {
    if (needed_ == 0) {
      if (byte < 0x80) return Step::Ascii;
      // The lead byte fixes how many bytes follow and which second bytes are allowed. After E0 it
      // must be A0 or more and after F0 90 or more, which shuts out overlong forms; after ED at
      // most 9F, which shuts out surrogates; after F4 at most 8F, which stops at U+10FFFF. C0 and
      // C1 could start nothing but overlong forms.
      if (byte >= 0xC2 && byte <= 0xDF) return Start(byte & 0x1F, 1, 0x80, 0xBF);
      if (byte == 0xE0) return Start(0, 2, 0xA0, 0xBF);
      if (byte == 0xED) return Start(0x0D, 2, 0x80, 0x9F);
      if (byte >= 0xE1 && byte <= 0xEF) return Start(byte & 0x0F, 2, 0x80, 0xBF);
      if (byte == 0xF0) return Start(0, 3, 0x90, 0xBF);
      if (byte >= 0xF1 && byte <= 0xF3) return Start(byte & 0x07, 3, 0x80, 0xBF);
      if (byte == 0xF4) return Start(4, 3, 0x80, 0x8F);
      return Step::Invalid;
    }
    if (byte < low_ || byte > high_) return Step::Invalid;
    // The narrowed range applies to the second byte alone; further ones may be 80 to BF.
    low_ = 0x80;
    high_ = 0xBF;
    // Six bits arrive per byte: E2 82 AC goes from 2 to 82h to 20ACh, the euro sign.
    code_point_ = (code_point_ << 6) | (byte & 0x3F);
    return --needed_ == 0 ? Step::Character : Step::Continue;
  }
  // Between characters (a checkpoint may stand here).
  bool at_boundary() const { return needed_ == 0; }
  char32_t code_point() const { return code_point_; }

 private:
  Step Start(char32_t bits, int needed, uint8_t low, uint8_t high) {
    code_point_ = bits;
    needed_ = needed;
    low_ = low;
    high_ = high;
    return Step::Continue;
  }

  char32_t code_point_ = 0;
  int needed_ = 0;
  uint8_t low_ = 0x80;  // the range of the next byte
  uint8_t high_ = 0xBF;
};

// A character without an equivalent still yields one byte, which the scan relies on when it adds
// one per character.
uint8_t Cp437ByteOf(char32_t code_point) {
  const int byte = Cp437FromUnicode(code_point);
  return byte < 0 ? static_cast<uint8_t>('?') : static_cast<uint8_t>(byte);
}

}  // namespace

std::unique_ptr<TextView> TextView::Scan(int fd, size_t spacing) {
  // pread leaves the descriptor's offset alone. The descriptor is captured by number, so it must
  // stay open as long as the view reads.
  return Scan([fd](uint64_t offset, uint8_t* out,
                   size_t count) { return pread(fd, out, count, static_cast<off_t>(offset)); },
              spacing);
}

std::unique_ptr<TextView> TextView::Scan(ReadAt read_at, size_t spacing) {
  // A spacing of 0 is raised to 1.
  std::unique_ptr<TextView> view(new TextView(std::move(read_at), std::max<size_t>(spacing, 1)));
  // One pass counts the view's bytes both ways, with and without the UTF-8
  // conversion, since whether the whole file is UTF-8 is known only at
  // its end.
  struct Counted {
    Checkpoint checkpoint;
    uint64_t view_utf8 = 0;
  };
  std::vector<Counted> counted;
  Utf8Reader utf8;
  bool utf8_valid = true;
  bool beyond_ascii = false;
  bool after_cr = false;
  uint64_t view_lines = 0;
  uint64_t view_utf8 = 0;
  uint64_t next_checkpoint = 0;
  uint64_t source = 0;
  std::vector<uint8_t> buffer(view->spacing_ + 4);
  for (;;) {
    const ssize_t n = view->read_at_(source, buffer.data(), buffer.size());
    if (n < 0) return nullptr;
    if (n == 0) break;
    for (ssize_t i = 0; i < n; ++i, ++source) {
      const uint8_t byte = buffer[static_cast<size_t>(i)];
      // The first byte of a file gets a checkpoint, so a file that is not empty has one at view
      // offset 0. Later ones wait for a character's first byte, so that decoding can start there
      // with a new reader; once the file has proved not to be UTF-8, any byte will do.
      if (source >= next_checkpoint && (utf8.at_boundary() || !utf8_valid)) {
        counted.push_back({{source, view_lines, after_cr}, view_utf8});
        next_checkpoint = source + view->spacing_;
      }
      // A bare line feed counts twice for its added CR: "a", LF, "b", CR, LF is 5 host bytes and 6
      // view bytes.
      const uint64_t line_bytes = byte == kLineFeed && !after_cr ? 2 : 1;
      view_lines += line_bytes;
      after_cr = byte == kCarriageReturn;
      // From here view_utf8 stands still, which does no harm because it is used only if the whole
      // file was valid.
      if (!utf8_valid) continue;
      switch (utf8.Feed(byte)) {
        case Utf8Reader::Step::Ascii: view_utf8 += line_bytes; break;
        case Utf8Reader::Step::Continue: break;
        case Utf8Reader::Step::Character:
          beyond_ascii = true;
          // The mark takes three bytes, so one at the very start ends at offset 2. Elsewhere
          // U+FEFF counts as an ordinary character.
          if (!(utf8.code_point() == kByteOrderMark && source == 2)) ++view_utf8;
          break;
        case Utf8Reader::Step::Invalid: utf8_valid = false; break;
      }
    }
  }
  if (!utf8.at_boundary()) utf8_valid = false;  // cut in a character

  view->source_size_ = source;
  // Pure ASCII is valid UTF-8 too, but needs no character conversion and is judged by its line
  // ends below.
  const bool convert_utf8 = utf8_valid && beyond_ascii;
  if (convert_utf8) {
    view->form_ = TextForm::LineEndsUtf8;
    view->view_size_ = view_utf8;
  } else {
    view->form_ = view_lines != source ? TextForm::LineEnds : TextForm::AsIs;
    view->view_size_ = view_lines;
  }
  view->checkpoints_.reserve(counted.size());
  for (Counted& c : counted) {
    // The checkpoints were stored with the line-end count; for a UTF-8 view that is swapped for
    // the converted one.
    if (convert_utf8) c.checkpoint.view = c.view_utf8;
    view->checkpoints_.push_back(c.checkpoint);
  }
  return view;
}

// Needs a position below view_size_, which Read ensures; the checkpoint at view 0 then makes the
// step back from `next` valid.
bool TextView::LoadBlockAt(uint64_t position) {
  // The last checkpoint at or before the position.
  const auto next = std::upper_bound(checkpoints_.begin(), checkpoints_.end(), position,
                                     [](uint64_t p, const Checkpoint& c) { return p < c.view; });
  const Checkpoint& start = *(next - 1);
  const uint64_t source_end = next == checkpoints_.end() ? source_size_ : next->source;
  source_.resize(static_cast<size_t>(source_end - start.source));
  const ssize_t n = read_at_(start.source, source_.data(), source_.size());
  if (n < 0) return false;
  source_.resize(static_cast<size_t>(n));  // a file cut since the open ends early

  block_.clear();
  // At worst every host byte is a bare line feed and becomes two.
  block_.reserve(source_.size() * 2);
  // Without the stored state, a CR LF pair split between two blocks would gain a second CR.
  bool after_cr = start.after_cr;
  Utf8Reader utf8;
  for (size_t i = 0; i < source_.size(); ++i) {
    const uint8_t byte = source_[i];
    const bool bare_lf = byte == kLineFeed && !after_cr;
    after_cr = byte == kCarriageReturn;
    if (form_ == TextForm::LineEndsUtf8) {
      const Utf8Reader::Step step = utf8.Feed(byte);
      if (step == Utf8Reader::Step::Continue) continue;
      if (step == Utf8Reader::Step::Character) {
        const bool mark = utf8.code_point() == kByteOrderMark && start.source + i == 2;
        if (!mark) block_.push_back(Cp437ByteOf(utf8.code_point()));
        continue;
      }
      // A new reader takes over after the bad byte, which itself goes into the block unconverted.
      if (step == Utf8Reader::Step::Invalid) utf8 = Utf8Reader();  // changed since the scan
    }
    if (bare_lf) block_.push_back(kCarriageReturn);
    block_.push_back(byte);
  }
  block_view_start_ = start.view;
  return true;
}

ssize_t TextView::Read(uint64_t position, uint8_t* out, size_t count) {
  size_t done = 0;
  while (done < count && position < view_size_) {
    // Successive small reads are served from the block already decoded; a position outside it, in
    // either direction, loads another.
    const bool loaded = !block_.empty() && position >= block_view_start_ &&
                        position < block_view_start_ + block_.size();
    if (!loaded) {
      // An error after some bytes were copied gives the short count; -1 means that nothing was
      // read.
      if (!LoadBlockAt(position)) return done > 0 ? static_cast<ssize_t>(done) : -1;
      if (position >= block_view_start_ + block_.size()) break;  // the file shrank
    }
    const size_t offset = static_cast<size_t>(position - block_view_start_);
    // A request that runs past the block takes what is left of it, and the next turn of the loop
    // loads the block that follows.
    const size_t take = std::min(count - done, block_.size() - offset);
    std::copy_n(block_.data() + offset, take, out + done);
    done += take;
    position += take;
  }
  return static_cast<ssize_t>(done);
}

size_t TextView::MemoryBytes() const {
  // Capacities are counted rather than sizes, since the buffers keep their memory from one block
  // to the next.
  return sizeof *this + checkpoints_.capacity() * sizeof(Checkpoint) + source_.capacity() +
         block_.capacity();
}

std::unique_ptr<TextView> ViewForOpenedFile(const std::string& viewed_host_path,
                                            const OpenFile& file) {
  if (viewed_host_path.empty() || file.kind != DeviceKind::DiskFile) return nullptr;
  struct stat viewed {};
  if (stat(viewed_host_path.c_str(), &viewed) != 0) return nullptr;
  // Comparing device and inode recognises the file under any path or link that leads to it.
  if (viewed.st_dev != file.host_device || viewed.st_ino != file.host_inode) return nullptr;
  std::unique_ptr<TextView> view = TextView::Scan(file.fd);
  if (view == nullptr || view->form() == TextForm::AsIs) return nullptr;
  return view;
}

}  // namespace pcsim::dos
