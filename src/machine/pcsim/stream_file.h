// Text that goes on arriving while the program runs: standard input as a
// pipe, shown to the program as a file of its own (STDIN in the root of
// drive C:) that grows as the text comes.
//
// What has arrived is kept in a spool, an unnamed regular file (in the
// temporary directory, else in memory) that the kernel reads as any other
// file: reads, seeks and the text view see the bytes that have come so
// far. The pipe itself is read only here, without waiting (Pump), at the
// kernel's service calls; a reader at the end of what has come waits in
// simulated time until more comes or the pipe ends (dos/stream_services).
// A DOS seek answers positions below 4 GiB only: the spool takes at most
// kMostBytes, and the pipe ends there for the program.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace pcsim {

// The file's name in the root of drive C:, as the program is given it.
constexpr char kStreamFileName[] = "STDIN";

class StreamFile {
 public:
  static constexpr uint64_t kMostBytes = 0xFFFFFFFF;

  // Looks at what has arrived so far (the spool's descriptor and its size,
  // whether the pipe has ended): the reason the run must end ("" to go on).
  using Check = std::function<std::string(int spool_fd, uint64_t arrived, bool ended)>;

  // Reads `source_fd` (not owned) into a new spool; nullptr and `error`
  // when no spool can be made.
  static std::unique_ptr<StreamFile> Open(int source_fd, std::string& error);
  ~StreamFile();
  StreamFile(const StreamFile&) = delete;
  StreamFile& operator=(const StreamFile&) = delete;

  // `check` runs after each read that brings bytes within the first
  // `head_bytes`, and once at the end if it has not seen that far; a
  // reason it gives ends the run with `exit_code`.
  void SetHeadCheck(Check check, uint64_t head_bytes, uint8_t exit_code);

  // Takes in what has arrived, without waiting.
  void Pump();
  // Reads the pipe to its end (or kMostBytes), waiting as long as it takes;
  // false and `error` when it cannot be read.
  bool ReadWhole(std::string& error);

  int spool_fd() const { return spool_fd_; }
  uint64_t arrived() const { return arrived_; }
  bool ended() const { return ended_; }
  // The pipe held more than kMostBytes: what came after was left unread.
  bool cut_short() const { return cut_short_; }
  // Why the run must end, with its exit code; "" while it may go on.
  const std::string& refusal() const { return refusal_; }
  uint8_t refusal_code() const { return refusal_code_; }

 private:
  StreamFile(int source_fd, int spool_fd) : source_fd_(source_fd), spool_fd_(spool_fd) {}
  // One read of what is there (waiting for it when `wait`); false when
  // nothing more came.
  bool ReadOnce(bool wait, std::string* error);
  void RunCheck(uint64_t before);

  int source_fd_;
  int spool_fd_;
  uint64_t arrived_ = 0;
  bool ended_ = false;
  bool cut_short_ = false;
  Check check_;
  uint64_t head_bytes_ = 0;
  bool head_checked_ = false;
  uint8_t refusal_code_ = 0;
  std::string refusal_;
};

}  // namespace pcsim
