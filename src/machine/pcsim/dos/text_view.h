// The text view: a Linux text file read as DOS text, for the one file the
// launcher hands over. A line feed without a carriage return before it is
// read as CR LF, and a tab as spaces up to the next multiple of 8 columns,
// counted from the last line end (CR or LF). The characters are read in
// code page 437 (Cp437Decoder: the nearest form of one it lacks, `?` where
// there is none):
//
// - from the encoding the launcher names (--encoding), any that iconv
//   knows; a byte sequence that is no character there reads as `?`;
// - else from UTF-8 when the file's first 64 KiB are valid UTF-8 (a byte
//   further on that is not UTF-8 is read as it is: it may be code page
//   437);
// - else the bytes are code page 437 already and read as they are.
//
// Reads, seeks and the size of the handle all go through the view, so they
// agree with each other as they would for a converted copy. No copy is
// made, and nothing is read at the open but the first 64 KiB: the file is
// converted as it is read, a block of about 64 KiB of the host file at a
// time, and where each block starts (host byte, view byte, column) is
// noted as a checkpoint, so that a seek back decodes one block. The size
// needs the whole file: a scan on a thread of its own starts at the open
// and is waited for only when the size is asked for (a seek to the end).
// It counts what it can without decoding (dos_text_count.h), which for
// code page 437 text and the ASCII of UTF-8 is as fast as the file can be
// read, and decodes the rest. It reads the file and its own state only,
// never the machine's. The memory is the checkpoints (32 bytes a block),
// two blocks' buffers and the scan's bytes, whatever the file's size.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace pcsim {
class HostDescriptor;
}

namespace pcsim::dos {

struct OpenFile;
class Cp437Decoder;

enum class TextForm : uint8_t {
  Cp437,  // the bytes as they are (the head is not UTF-8)
  Utf8,   // UTF-8 (the head is valid UTF-8), other bytes as they are
  Named,  // the encoding given by name
};

class TextView {
 public:
  static constexpr size_t kCheckpointSpacing = 64 * 1024;
  // The size scan counts up to this many blocks' bytes in one read.
  static constexpr size_t kCountedBlocks = 4;
  // The head that decides between UTF-8 and code page 437.
  static constexpr size_t kSniffBytes = 64 * 1024;
  // The largest size the view gives: a DOS seek answers no more, so
  // counting a longer file on would only keep the reader waiting.
  static constexpr uint64_t kMostViewBytes = 0xFFFFFFFF;

  // Reads up to `count` bytes of the host file at `offset` into `out`:
  // the count read (fewer only at the end), 0 at the end, -1 on an error.
  // Called from two threads at once.
  using ReadAt = std::function<ssize_t(uint64_t offset, uint8_t* out, size_t count)>;

  // The view of the host file that `read_at` reads (it must stay readable
  // for the view's life), in `encoding` ("": UTF-8 or code page 437, as
  // the head shows); nullptr when the head cannot be read or iconv knows
  // no such encoding. `spacing`: the host bytes a block (tests make it
  // small).
  static std::unique_ptr<TextView> Open(ReadAt read_at, const std::string& encoding = "",
                                        size_t spacing = kCheckpointSpacing);
  // The same over an open host file descriptor.
  static std::unique_ptr<TextView> Open(int fd, const std::string& encoding = "",
                                        size_t spacing = kCheckpointSpacing);

  ~TextView();
  TextView(const TextView&) = delete;
  TextView& operator=(const TextView&) = delete;

  TextForm form() const { return form_; }
  // The size of the file as the view reads it (at most kMostViewBytes);
  // the first call waits for the scan unless the reads have reached the
  // end already. It comes down when a read finds the file cut short.
  uint64_t size();
  // Up to `count` bytes of the view from `position` into `out`: the count
  // read (0 at or past the end), or -1 when the host file cannot be read.
  ssize_t Read(uint64_t position, uint8_t* out, size_t count);
  // The view's own heap memory, in bytes.
  size_t MemoryBytes() const;

  // Where a block starts. Public for the decoding routines only.
  struct Checkpoint {
    uint64_t source = 0;    // host byte (a character's first)
    uint64_t view = 0;      // view byte
    uint8_t column = 0;     // the view's column there, modulo 8
    bool after_cr = false;  // the view byte before it is a CR
    // In a named encoding, the hash of the block's view bytes as the
    // file's one pass gives them (0 until the block is decoded so).
    uint64_t hash = 0;
  };
  // What one block's decoding needs and keeps: the decoder and buffers.
  struct Decoding;

 private:
  TextView(ReadAt read_at, size_t spacing);
  // Decodes the block that holds view byte `position` into block_; false
  // on a read error.
  bool LoadBlockAt(uint64_t position);
  // Decodes the block of checkpoint `index` into block_, from the state the
  // file's one pass is in there; false on a read error.
  bool DecodeBlockOf(size_t index, Checkpoint& following, bool& at_end);
  // Resets the decoder at checkpoint `from` and runs it up to checkpoint
  // `to`; false on a read error.
  bool ReplayTo(size_t from, size_t to);
  // A block decode reached the host file's end at `end_view`, in the block
  // of checkpoint `index`: the view ends there.
  void NoteEndAt(size_t index, uint64_t end_view);
  // The size, by decoding from `start` to the end (the scan's thread), at
  // most kMostViewBytes.
  uint64_t ScanSize(Checkpoint start);

  ReadAt read_at_;
  size_t spacing_;
  TextForm form_ = TextForm::Cp437;
  std::string encoding_;  // the iconv name the blocks are decoded from ("" for Cp437)
  std::vector<Checkpoint> checkpoints_;  // the blocks decoded so far, in order
  bool end_reached_ = false;             // the last checkpoint's block ends the file
  uint64_t end_view_ = 0;                // the view's size, once end_reached_
  std::unique_ptr<Decoding> decoding_;
  uint64_t decoder_source_ = 0;    // the host byte the decoder has come to
  bool in_step_ = false;           // its state there is the one pass's
  std::vector<uint8_t> block_;     // the view bytes of the loaded block
  uint64_t block_view_start_ = 0;  // valid while block_ is not empty
  uint64_t size_ = 0;
  bool size_known_ = false;
  std::atomic<bool> stop_scan_{false};
  std::future<uint64_t> size_scan_;
};

// The view for a disk file just opened: when it is the launcher's file,
// read in `encoding` (see TextView::Open). That file is the host file of
// `launcher_file` (the launcher's descriptor) when there is one, else the
// one `viewed_host_path` names ("" for none). It reads what the handle
// would read. nullptr otherwise, and for a file whose head cannot be read,
// which is then read as it is.
std::unique_ptr<TextView> ViewForOpenedFile(const std::string& viewed_host_path,
                                            const HostDescriptor* launcher_file,
                                            const std::string& encoding, const OpenFile& file);

}  // namespace pcsim::dos
