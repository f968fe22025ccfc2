#include "machine/pcsim/dos/text_view.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <system_error>

#include "machine/pcsim/dos/cp437_decoder.h"
#include "machine/pcsim/dos/dos_text_count.h"
#include "machine/pcsim/dos/handles.h"

namespace pcsim::dos {
namespace {

constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kCarriageReturn = 0x0D;
constexpr uint8_t kTab = 0x09;
constexpr uint8_t kTabColumns = 8;
// Read beyond a block's end, so that a character cut off there (or one
// longer than a block) can be completed.
constexpr size_t kLookaheadBytes = 32;

// "UTF-16" or "UTF-32" without an endianness: iconv learns it from the
// byte order mark, a state that a block decoded on its own would lack.
bool NeedsByteOrder(const std::string& encoding) {
  std::string name;
  for (char c : encoding) {
    if (c != '-' && c != '_')
      name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return name == "UTF16" || name == "UTF32";
}

}  // namespace

struct TextView::Decoding {
  std::unique_ptr<Cp437Decoder> decoder;  // nullptr for TextForm::Cp437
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
// character is longer. false on a read error.
bool DecodeBlock(const TextView::ReadAt& read_at, TextForm form, size_t spacing,
                 TextView::Decoding& decoding, const TextView::Checkpoint& start,
                 std::vector<uint8_t>& view, TextView::Checkpoint& next, bool& at_end) {
  std::vector<uint8_t>& source = decoding.source;
  source.resize(spacing + kLookaheadBytes);
  const ssize_t read = read_at(start.source, source.data(), source.size());
  if (read < 0) return false;
  const size_t have = static_cast<size_t>(read);
  const bool source_ends = have < source.size();
  // A byte that is no character: as it is where the file may be code page
  // 437 in part, else `?`.
  const auto bad_byte = [&](uint8_t byte) { return form == TextForm::Utf8 ? byte : '?'; };

  std::vector<uint8_t>& cp437 = decoding.cp437;
  cp437.clear();
  size_t limit = std::min(have, spacing);
  size_t done = 0;
  if (decoding.decoder == nullptr) {
    cp437.assign(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(limit));
    done = limit;
  } else {
    decoding.decoder->Reset();  // every block starts in the initial state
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
      cp437.push_back(bad_byte(source[done++]));  // a character cut off by an ASCII byte
      continue;
    }
    if (result.stop == Cp437Decoder::Stop::Invalid) {
      cp437.push_back(bad_byte(source[done++]));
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
      while (done < have) cp437.push_back(bad_byte(source[done++]));
      break;
    }
    cp437.push_back(bad_byte(source[done++]));  // a sequence longer than any character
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
    if (NeedsByteOrder(encoding) && head.size() >= 2) {
      const bool four = encoding.find("32") != std::string::npos;
      const bool little = head[0] == 0xFF && head[1] == 0xFE;
      const bool big = four ? head.size() >= 4 && head[0] == 0 && head[1] == 0 && head[2] == 0xFE &&
                                  head[3] == 0xFF
                            : head[0] == 0xFE && head[1] == 0xFF;
      if (little || big) {
        view->encoding_ = std::string(four ? "UTF-32" : "UTF-16") + (little ? "LE" : "BE");
        first.source = four ? 4 : 2;
      }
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
  if (!view->encoding_.empty()) view->decoding_->decoder = Cp437Decoder::Open(view->encoding_);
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
  Decoding decoding;
  if (!encoding_.empty()) decoding.decoder = Cp437Decoder::Open(encoding_);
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
    block_.clear();
    const Checkpoint start = checkpoints_[index];
    Checkpoint following;
    bool at_end = false;
    if (!DecodeBlock(read_at_, form_, spacing_, *decoding_, start, block_, following, at_end)) {
      block_.clear();
      return false;
    }
    block_view_start_ = start.view;
    if (at_end) {
      NoteEndAt(index, following.view);
    } else if (index + 1 == checkpoints_.size() && !end_reached_) {
      checkpoints_.push_back(following);
    }
    if (position < following.view || at_end) return true;
    ++index;
  }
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
                                            const std::string& encoding, const OpenFile& file) {
  if (viewed_host_path.empty() || file.kind != DeviceKind::DiskFile) return nullptr;
  struct stat viewed {};
  if (stat(viewed_host_path.c_str(), &viewed) != 0) return nullptr;
  if (viewed.st_dev != file.host_device || viewed.st_ino != file.host_inode) return nullptr;
  return TextView::Open(file.fd, encoding);
}

}  // namespace pcsim::dos
