// The controlling terminal for a live run: raw mode, the alternate screen,
// the terminal's size (followed on SIGWINCH), non-blocking reads.
//
// The terminal is put back as it was found on every way out: the
// destructor (normal end, an error), exit(), every signal whose default
// action ends the process (SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGALRM,
// SIGPIPE, the real-time signals, ...: restore, then die of the signal by
// its default action), and a crash (SIGSEGV, SIGABRT, SIGBUS, SIGFPE: the
// same). A signal the parent set to be ignored stays ignored. A stop (SIGTSTP,
// or the terminal's suspend key, which raw mode delivers as a byte: Suspend)
// restores it too, and the run takes it back on SIGCONT. Only
// async-signal-safe calls happen in the handlers: tcsetattr, one write of a
// prepared text, and the signal calls that stop the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace host {

class TerminalSession {
 public:
  TerminalSession() = default;
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Whether standard output is a terminal and keys can be had: from
  // standard input when it is a terminal, else (a pipe in) from the
  // controlling terminal, /dev/tty; a message if not.
  static bool Available(std::string& error);
  // Opens the terminal: the screen on standard output, the keys and the
  // modes on the keys' terminal (see Available); false and a message when
  // there is none.
  bool Open(std::string& error);
  // Leaves the alternate screen, restores the modes; idempotent.
  void Restore();

  // Writes all of `text` to the terminal.
  void Write(const std::string& text);
  // Reads what is there without waiting; returns the count (0 for none).
  size_t Read(uint8_t* buffer, size_t size);
  // Waits until input is ready, a signal comes (a resize, a continue) or
  // `timeout_ms` pass (negative: no limit); at once when a resize or a
  // continue is already noted.
  void WaitForInput(int timeout_ms);

  // The size now.
  void Size(int& rows, int& columns) const;
  // Whether SIGWINCH came since the last call; clears it.
  static bool TakeResized();
  // After a stop and SIGCONT: takes the terminal back (raw mode, the
  // alternate screen); true when the picture must be drawn anew.
  bool TakeContinued();

  // The run has put its own window title over the one kept on the
  // terminal's title stack (or taken it away again): every way out then
  // takes the kept one back first.
  static void SetTitleReplaced(bool replaced);

  // Whether `byte` is the terminal's suspend character (VSUSP, Ctrl+Z
  // unless the user set another) in the modes found at the start, with
  // signal keys on there: the key a shell user presses to stop a job.
  bool IsSuspendKey(uint8_t byte) const;
  // Stops the run's process group as the terminal would on that key, with
  // the terminal given back first (the stop handler); returns after
  // SIGCONT. Nothing happens when the parent ignores stops (a shell
  // without job control).
  void Suspend();

 private:
  bool open_ = false;
  int fd_in_ = 0;
  int fd_out_ = 1;
};

// The text that takes a terminal out of what the live run put it in:
// scroll margins and autowrap as default, colours and cursor too, the
// alternate screen left.
extern const char kTerminalRestoreText[];

}  // namespace host
