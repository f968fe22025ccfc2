// The text view: a Linux text file read as DOS text, for the one file the
// launcher hands over. A line feed without a carriage return before it is
// read as CR LF; a file that is valid UTF-8 throughout and holds some
// character beyond ASCII is read in code page 437, each character one
// byte (`?` for one that code page 437 lacks, nothing for a byte order
// mark at the start). Every other byte, 1Ah and a lone CR included, is read
// as it is; so is a file that is not valid UTF-8 (it may be code page 437
// already), apart from its bare line feeds.
//
// Reads, seeks and the size of the handle all go through the view, so they
// agree with each other as they would for a converted copy. No copy is
// made: one streaming pass at the open notes, every 64 KiB of the host
// file, where the view stands there (a checkpoint); a read decodes the one
// block of the host file it falls in. The memory is the checkpoints (24
// bytes a block) and one block's buffers, whatever the file's size.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pcsim::dos {

struct OpenFile;

enum class TextForm : uint8_t {
  AsIs,          // already DOS text: nothing to convert
  LineEnds,      // bare line feeds read as CR LF
  LineEndsUtf8,  // bare line feeds, and UTF-8 read as code page 437
};

class TextView {
 public:
  static constexpr size_t kCheckpointSpacing = 64 * 1024;

  // Reads up to `count` bytes of the host file at `offset` into `out`:
  // the count read, 0 at the end, -1 on an error.
  using ReadAt = std::function<ssize_t(uint64_t offset, uint8_t* out, size_t count)>;

  // Scans the host file that `read_at` reads (it must stay readable for
  // the view's life); nullptr when it cannot be read. `spacing`: the host
  // bytes between checkpoints (tests make it small).
  static std::unique_ptr<TextView> Scan(ReadAt read_at, size_t spacing = kCheckpointSpacing);
  // The same over an open host file descriptor.
  static std::unique_ptr<TextView> Scan(int fd, size_t spacing = kCheckpointSpacing);

  TextForm form() const { return form_; }
  // The size of the file as the view reads it.
  uint64_t size() const { return view_size_; }
  // Up to `count` bytes of the view from `position` into `out`: the count
  // read (0 at or past the end), or -1 when the host file cannot be read.
  ssize_t Read(uint64_t position, uint8_t* out, size_t count);
  // The view's own heap memory, in bytes.
  size_t MemoryBytes() const;

 private:
  struct Checkpoint {
    uint64_t source = 0;    // host byte where a block starts (a character's first)
    uint64_t view = 0;      // view byte there
    bool after_cr = false;  // the host byte before it is a CR
  };

  TextView(ReadAt read_at, size_t spacing) : read_at_(std::move(read_at)), spacing_(spacing) {}
  // Decodes the block that holds view byte `position`; false on a read
  // error.
  bool LoadBlockAt(uint64_t position);

  ReadAt read_at_;
  size_t spacing_;
  TextForm form_ = TextForm::AsIs;
  uint64_t source_size_ = 0;
  uint64_t view_size_ = 0;
  std::vector<Checkpoint> checkpoints_;
  std::vector<uint8_t> source_;    // the host bytes of the loaded block
  std::vector<uint8_t> block_;     // the view bytes of the loaded block
  uint64_t block_view_start_ = 0;  // valid while block_ is not empty
};

// The view for a disk file just opened: when `viewed_host_path` (the
// setting naming the launcher's file; "" for none) is the same host file
// and the file needs converting. It reads what the handle would read (a
// pseudo-file's contents as taken at the open). nullptr otherwise, and for
// a file that cannot be read, which is then read as it is.
std::unique_ptr<TextView> ViewForOpenedFile(const std::string& viewed_host_path,
                                            const OpenFile& file);

}  // namespace pcsim::dos
