#include "machine/pcsim/dos/text_view.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <string_view>
#include <system_error>

#include "machine/pcsim/dos/cp437_decoder.h"
#include "machine/pcsim/dos/dos_text_count.h"
#include "machine/pcsim/dos/handles.h"
#include "machine/pcsim/settings.h"

namespace pcsim::dos {
namespace {

constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kCarriageReturn = 0x0D;
constexpr uint8_t kTab = 0x09;
constexpr uint8_t kTabColumns = 8;
// Read beyond a block's end, so that a character cut off there (or one
// longer than a block) can be completed.
constexpr size_t kLookaheadBytes = 32;

// The encodings that take their byte order from a byte order mark at the
// start (iconv's "UTF-16", "UTF-32" and "UNICODE"), with the names of
// their two fixed orders.
struct MarkedEncoding {
  const char* name;  // as PlainName gives it
  const char* little;
  const char* big;
  size_t unit_bytes;
};
constexpr MarkedEncoding kMarkedEncodings[] = {
    {"UTF16", "UTF-16LE", "UTF-16BE", 2},
    {"UTF32", "UTF-32LE", "UTF-32BE", 4},
    {"UNICODE", "UNICODELITTLE", "UNICODEBIG", 2},
};

const MarkedEncoding* MarkedEncodingOf(const std::string& encoding) {
  const std::string name = Cp437Decoder::PlainName(encoding);
  for (const MarkedEncoding& marked : kMarkedEncodings) {
    if (name == marked.name) return &marked;
  }
  return nullptr;
}

// The byte order of a file in a marked encoding, fixed at its start as
// iconv fixes it for the whole file: by the mark, else the order iconv
// takes for unmarked text (asked of iconv itself: which order reads
// "\0A" as "A"). `mark_bytes`: the mark's length, 0 without one.
const char* FixedOrder(const MarkedEncoding& marked, const std::string& encoding,
                       const std::vector<uint8_t>& head, uint64_t& mark_bytes) {
  const size_t unit = marked.unit_bytes;
  mark_bytes = 0;
  if (head.size() >= unit) {
    const bool little = unit == 2
                            ? head[0] == 0xFF && head[1] == 0xFE
                            : head[0] == 0xFF && head[1] == 0xFE && head[2] == 0 && head[3] == 0;
    const bool big = unit == 2 ? head[0] == 0xFE && head[1] == 0xFF
                               : head[0] == 0 && head[1] == 0 && head[2] == 0xFE && head[3] == 0xFF;
    if (little || big) {
      mark_bytes = unit;
      return little ? marked.little : marked.big;
    }
  }
  std::vector<uint8_t> probe(unit, 0);
  probe.back() = 'A';
  std::vector<uint8_t> read;
  if (std::unique_ptr<Cp437Decoder> decoder = Cp437Decoder::Open(encoding)) {
    decoder->Convert(probe.data(), probe.size(), read);
  }
  return read == std::vector<uint8_t>{'A'} ? marked.big : marked.little;
}

// A block's view bytes and where it ends in the host file, to tell whether
// a block decoded from a state guessed is the block the file's one pass
// gives. Never 0 (0: not known).
uint64_t HashOfBlock(const std::vector<uint8_t>& view, const TextView::Checkpoint& following) {
  const uint64_t bytes = std::hash<std::string_view>{}(
      std::string_view(reinterpret_cast<const char*>(view.data()), view.size()));
  const uint64_t hash = bytes ^ (following.source * 0x9E3779B97F4A7C15ull);
  return hash == 0 ? 1 : hash;
}

}  // namespace

struct TextView::Decoding {
  std::unique_ptr<Cp437Decoder> decoder;  // nullptr for TextForm::Cp437
  size_t unit_bytes = 1;                  // what a bad unit skips
  std::vector<uint8_t> source;            // the host bytes of a block
  std::vector<uint8_t> cp437;             // their characters in code page 437

  size_t MemoryBytes() const { return sizeof *this + source.capacity() + cp437.capacity(); }
};

namespace {

// The code page 437 characters of `cp437` as the view reads them: bare
// line feeds preceded by CR, tabs as spaces. `at` goes on to the end.
// Written through a pointer a stretch at a time, with room for the most
// a stretch can become (every byte a tab), since this runs for every byte
// of the file.
void AppendDosText(const std::vector<uint8_t>& cp437, TextView::Checkpoint& at,
                   std::vector<uint8_t>& view) {
  constexpr size_t kStretch = 4096;
  uint8_t stretch[kStretch * kTabColumns];
  uint8_t column = at.column;
  bool after_cr = at.after_cr;
  for (size_t from = 0; from < cp437.size(); from += kStretch) {
    const size_t to = std::min(cp437.size(), from + kStretch);
    uint8_t* out = stretch;
    for (size_t i = from; i < to; ++i) {
      const uint8_t byte = cp437[i];
      if (byte == kTab) {
        out = std::fill_n(out, kTabColumns - column, ' ');
        column = 0;
        after_cr = false;
        continue;
      }
      if (byte == kLineFeed && !after_cr) *out++ = kCarriageReturn;
      *out++ = byte;
      after_cr = byte == kCarriageReturn;
      column = byte == kCarriageReturn || byte == kLineFeed
                   ? 0
                   : static_cast<uint8_t>((column + 1) % kTabColumns);
    }
    view.insert(view.end(), stretch, out);
  }
  at.column = column;
  at.after_cr = after_cr;
}

// Decodes the block that starts at `start` into `view` (appended) and
// returns where the next one starts; `at_end`: this block ends the file.
// A block takes `spacing` host bytes, less where a character is cut off
// at its end (that character starts the next block), more where its first
// character is longer. The decoder goes on from the state it is in (the
// caller resets it). false on a read error.
bool DecodeBlock(const TextView::ReadAt& read_at, TextForm form, size_t spacing,
                 TextView::Decoding& decoding, const TextView::Checkpoint& start,
                 std::vector<uint8_t>& view, TextView::Checkpoint& next, bool& at_end) {
  std::vector<uint8_t>& source = decoding.source;
  source.resize(spacing + kLookaheadBytes);
  const ssize_t read = read_at(start.source, source.data(), source.size());
  if (read < 0) return false;
  const size_t have = static_cast<size_t>(read);
  const bool source_ends = have < source.size();

  std::vector<uint8_t>& cp437 = decoding.cp437;
  cp437.clear();
  size_t limit = std::min(have, spacing);
  size_t done = 0;
  // A byte that is no character: as it is where the file may be code page
  // 437 in part, else `?` for the unit it starts.
  const size_t unit = decoding.unit_bytes;
  const auto bad_unit = [&] {
    cp437.push_back(form == TextForm::Utf8 ? source[done] : '?');
    done = std::min(have, done + unit);
  };
  if (decoding.decoder == nullptr) {
    cp437.assign(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(limit));
    done = limit;
  }
  while (done < limit) {
    // In UTF-8 an ASCII byte is itself and never part of a longer
    // character: runs of them skip iconv, and a run of the others ends
    // at a character's end.
    size_t run_end = limit;
    if (form == TextForm::Utf8) {
      uint8_t* ascii_end = std::find_if(source.data() + done, source.data() + limit,
                                        [](uint8_t byte) { return byte >= 0x80; });
      cp437.insert(cp437.end(), source.data() + done, ascii_end);
      done = static_cast<size_t>(ascii_end - source.data());
      if (done == limit) break;
      run_end = static_cast<size_t>(
          std::find_if(ascii_end, source.data() + limit, [](uint8_t byte) { return byte < 0x80; }) -
          source.data());
    }
    const Cp437Decoder::Result result =
        decoding.decoder->Convert(source.data() + done, run_end - done, cp437);
    done += result.consumed;
    if (result.stop == Cp437Decoder::Stop::Done) continue;
    if (result.stop == Cp437Decoder::Stop::Incomplete && run_end < limit) {
      bad_unit();  // a character cut off by an ASCII byte
      continue;
    }
    if (result.stop == Cp437Decoder::Stop::Invalid) {
      bad_unit();
      continue;
    }
    // A character cut off at `limit`.
    const bool cut_by_the_end_of_file = limit == have && source_ends;
    if (done > 0 && !cut_by_the_end_of_file) break;  // it starts the next block
    if (limit < have) {
      limit = have;  // the block's first character is longer than a block
      continue;
    }
    if (cut_by_the_end_of_file) {
      bad_unit();  // what follows the unit may be characters
      continue;
    }
    bad_unit();  // a sequence longer than any character
  }

  next = start;
  next.source = start.source + done;
  const size_t view_before = view.size();
  AppendDosText(cp437, next, view);
  next.view = start.view + (view.size() - view_before);
  at_end = source_ends && done == have;
  return true;
}

}  // namespace

std::unique_ptr<TextView> TextView::Open(int fd, const std::string& encoding, size_t spacing) {
  return Open([fd](uint64_t offset, uint8_t* out,
                   size_t count) { return pread(fd, out, count, static_cast<off_t>(offset)); },
              encoding, spacing);
}

std::unique_ptr<TextView> TextView::Open(ReadAt read_at, const std::string& encoding,
                                         size_t spacing) {
  std::unique_ptr<TextView> view(new TextView(std::move(read_at), std::max<size_t>(spacing, 1)));
  std::vector<uint8_t> head(kSniffBytes);
  const ssize_t read = view->read_at_(0, head.data(), head.size());
  if (read < 0) return nullptr;
  head.resize(static_cast<size_t>(read));

  Checkpoint first;
  if (!encoding.empty()) {
    view->form_ = TextForm::Named;
    view->encoding_ = encoding;
    if (const MarkedEncoding* marked = MarkedEncodingOf(encoding)) {
      // A block decoded on its own would take FE FF or FF FE at its start
      // for a mark and read the block in that order.
      view->encoding_ = FixedOrder(*marked, encoding, head, first.source);
    }
    if (Cp437Decoder::Open(view->encoding_) == nullptr) return nullptr;
  } else {
    // Valid UTF-8 throughout the head (a character cut off by the head's
    // end aside) is read as UTF-8; ASCII alone reads the same either way.
    std::unique_ptr<Cp437Decoder> utf8 = Cp437Decoder::Open("UTF-8");
    std::vector<uint8_t> ignored;
    Cp437Decoder::Result result{0, Cp437Decoder::Stop::Done};
    if (utf8 != nullptr) result = utf8->Convert(head.data(), head.size(), ignored);
    const bool cut_by_the_head = result.stop == Cp437Decoder::Stop::Incomplete &&
                                 head.size() == kSniffBytes &&
                                 head.size() - result.consumed < kLookaheadBytes;
    if (utf8 != nullptr && (result.stop == Cp437Decoder::Stop::Done || cut_by_the_head)) {
      view->form_ = TextForm::Utf8;
      view->encoding_ = "UTF-8";
    }
  }

  view->decoding_ = std::make_unique<Decoding>();
  if (!view->encoding_.empty()) {
    view->decoding_->decoder = Cp437Decoder::Open(view->encoding_);
    view->decoding_->unit_bytes = Cp437Decoder::UnitBytes(view->encoding_);
  }
  view->checkpoints_.push_back(first);
  TextView* self = view.get();
  const auto scan = [self, first] { return self->ScanSize(first); };
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  // The page's build has no threads, and its C++ library cannot fail a
  // thread's launch cleanly: the half-made future waits for a thread that
  // never starts, and the page hangs. The size is worked out when it is
  // first asked for.
  view->size_scan_ = std::async(std::launch::deferred, scan);
#else
  try {
    view->size_scan_ = std::async(std::launch::async, scan);
  } catch (const std::system_error&) {
    // No thread to be had now: the size is worked out when it is first
    // asked for.
    view->size_scan_ = std::async(std::launch::deferred, scan);
  }
#endif
  return view;
}

TextView::TextView(ReadAt read_at, size_t spacing)
    : read_at_(std::move(read_at)), spacing_(spacing) {}

TextView::~TextView() {
  stop_scan_ = true;
  if (size_scan_.valid()) size_scan_.wait();
}

uint64_t TextView::ScanSize(Checkpoint start) {
  // One decoder from the start to the end, so that a shift state or a
  // character's part carries from one block to the next as in one pass.
  Decoding decoding;
  if (!encoding_.empty()) {
    decoding.decoder = Cp437Decoder::Open(encoding_);
    decoding.unit_bytes = decoding_->unit_bytes;
  }
  std::vector<uint8_t> view;
  // Where every byte is one view character (all of code page 437 text,
  // the ASCII of UTF-8), the size is counted without decoding; a stretch
  // that needs the decoder is decoded a block at a time, as the reads do,
  // and counting then starts again with one block's bytes.
  const bool counted = form_ != TextForm::Named;
  const size_t most_counted = spacing_ * kCountedBlocks;
  size_t to_count = most_counted;
  std::vector<uint8_t> bytes(counted ? most_counted : 0);
  for (;;) {
    if (stop_scan_) return start.view;
    if (start.view >= kMostViewBytes) return kMostViewBytes;
    if (counted) {
      const ssize_t read = read_at_(start.source, bytes.data(), to_count);
      if (read < 0) return start.view;  // the reads fail there too
      const size_t have = static_cast<size_t>(read);
      const size_t plain = form_ == TextForm::Cp437 ? have : AsciiPrefix(bytes.data(), have);
      CountDosText(bytes.data(), plain, start);
      if (plain == have) {
        if (have < to_count) return start.view;
        to_count = std::min(most_counted, to_count * 2);
        continue;
      }
      to_count = spacing_;
    }
    view.clear();
    Checkpoint next;
    bool at_end = false;
    if (counted && decoding.decoder != nullptr) decoding.decoder->Reset();
    if (!DecodeBlock(read_at_, form_, spacing_, decoding, start, view, next, at_end)) {
      return start.view;  // the reads fail there too
    }
    start = next;
    if (at_end) return start.view;
  }
}

uint64_t TextView::size() {
  if (!size_known_) {
    size_ = end_reached_ ? end_view_ : size_scan_.get();
    size_known_ = true;
  }
  return size_;
}

bool TextView::LoadBlockAt(uint64_t position) {
  // The last block known to start at or before the position, and on from
  // there until the block that holds it (or the end).
  auto next = std::upper_bound(checkpoints_.begin(), checkpoints_.end(), position,
                               [](uint64_t p, const Checkpoint& c) { return p < c.view; });
  size_t index = static_cast<size_t>(next - checkpoints_.begin()) - 1;
  for (;;) {
    const Checkpoint start = checkpoints_[index];
    Checkpoint following;
    bool at_end = false;
    if (!DecodeBlockOf(index, following, at_end)) {
      block_.clear();
      in_step_ = false;
      return false;
    }
    block_view_start_ = start.view;
    if (at_end) NoteEndAt(index, following.view);
    if (end_reached_) {
      // A file that grew or changed in place after its end was found still
      // ends there for the view.
      block_.resize(std::min<uint64_t>(block_.size(), end_view_ - start.view));
      if (index + 1 == checkpoints_.size()) return true;
    }
    if (index + 1 == checkpoints_.size()) checkpoints_.push_back(following);
    if (position < following.view) return true;
    ++index;
  }
}

bool TextView::DecodeBlockOf(size_t index, Checkpoint& following, bool& at_end) {
  Decoding& decoding = *decoding_;
  const Checkpoint start = checkpoints_[index];
  const auto decode = [&] {
    block_.clear();
    return DecodeBlock(read_at_, form_, spacing_, decoding, start, block_, following, at_end);
  };
  // UTF-8 and code page 437 have no state between characters.
  if (form_ != TextForm::Named) {
    if (decoding.decoder != nullptr) decoding.decoder->Reset();
    return decode();
  }
  // A named encoding may have shift states (ISO-2022-JP, UTF-7): a block
  // reads right only from the state the file's one pass is in at its
  // start. The decoder is in that state where it goes on from the block
  // before, decoded so, or from the file's start.
  if (!in_step_ || decoder_source_ != start.source) {
    // A state guessed (the one the decoder is in, the initial state here
    // or a block before) serves when the block it gives is the block the
    // one pass gave; that holds for any encoding without shift states.
    if (start.hash != 0) {
      // Going on from the state the decoder is in, from the initial state
      // here, or from the initial state a block before.
      for (size_t guess = 0; guess < 3; ++guess) {
        if (guess == 0 && decoder_source_ != start.source) continue;
        if (guess == 2 && index == 0) break;
        if (guess > 0 && !ReplayTo(index + 1 - guess, index)) return false;
        if (decoder_source_ != start.source) continue;  // the blocks before read otherwise
        if (!decode()) return false;
        if (HashOfBlock(block_, following) == start.hash) {
          decoder_source_ = following.source;
          return true;
        }
      }
    }
    // From the file's start, which is the one pass itself.
    if (!ReplayTo(0, index)) return false;
    in_step_ = decoder_source_ == start.source;
    // The file changed under the checkpoints: the block as it reads alone.
    if (!in_step_ && !ReplayTo(index, index)) return false;
  }
  if (!decode()) return false;
  if (in_step_) checkpoints_[index].hash = HashOfBlock(block_, following);
  decoder_source_ = following.source;
  return true;
}

bool TextView::ReplayTo(size_t from, size_t to) {
  // The decoder reset at checkpoint `from`, then run over the blocks
  // before checkpoint `to` (their view bytes dropped).
  Decoding& decoding = *decoding_;
  decoding.decoder->Reset();
  Checkpoint at = checkpoints_[from];
  in_step_ = false;
  std::vector<uint8_t>& dropped = block_;
  while (at.source < checkpoints_[to].source) {
    dropped.clear();
    Checkpoint following;
    bool at_end = false;
    if (!DecodeBlock(read_at_, form_, spacing_, decoding, at, dropped, following, at_end)) {
      return false;
    }
    if (following.source == at.source || at_end) break;
    at = following;
  }
  decoder_source_ = at.source;
  in_step_ = from == 0;
  return true;
}

void TextView::NoteEndAt(size_t index, uint64_t end_view) {
  // Growth after the end was found is ignored; an end below the one known
  // means the file was cut short while it was read. The size comes down to
  // what can be read, so that a reader that compares its position with the
  // size stops there instead of reading nothing for ever.
  if (end_reached_ && end_view >= end_view_) return;
  checkpoints_.resize(index + 1);  // the blocks after it are gone
  end_reached_ = true;
  end_view_ = end_view;
  if (size_known_ && end_view < size_) size_ = end_view;
}

ssize_t TextView::Read(uint64_t position, uint8_t* out, size_t count) {
  size_t done = 0;
  while (done < count) {
    const bool loaded = !block_.empty() && position >= block_view_start_ &&
                        position < block_view_start_ + block_.size();
    if (!loaded) {
      if (!LoadBlockAt(position)) return done > 0 ? static_cast<ssize_t>(done) : -1;
      if (position < block_view_start_ || position >= block_view_start_ + block_.size()) break;
    }
    const size_t offset = static_cast<size_t>(position - block_view_start_);
    const size_t take = std::min(count - done, block_.size() - offset);
    std::copy_n(block_.data() + offset, take, out + done);
    done += take;
    position += take;
  }
  return static_cast<ssize_t>(done);
}

size_t TextView::MemoryBytes() const {
  // The scan's thread holds one more Decoding of the same size, and the
  // bytes it counts.
  const size_t decoding = decoding_ != nullptr ? decoding_->MemoryBytes() : 0;
  const size_t counted = form_ != TextForm::Named ? spacing_ * kCountedBlocks : 0;
  return sizeof *this + checkpoints_.capacity() * sizeof(Checkpoint) + block_.capacity() +
         2 * decoding + counted;
}

std::unique_ptr<TextView> ViewForOpenedFile(const std::string& viewed_host_path,
                                            const HostDescriptor* launcher_file,
                                            const std::string& encoding, const OpenFile& file) {
  if (viewed_host_path.empty() || file.kind != DeviceKind::DiskFile) return nullptr;
  struct stat viewed {};
  if (launcher_file != nullptr ? fstat(launcher_file->fd(), &viewed) != 0
                               : stat(viewed_host_path.c_str(), &viewed) != 0) {
    return nullptr;
  }
  if (viewed.st_dev != file.host_device || viewed.st_ino != file.host_inode) return nullptr;
  return TextView::Open(file.fd, encoding);
}

}  // namespace pcsim::dos
