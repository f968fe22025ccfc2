/*
 * Puts the terminal into raw mode on the alternate screen, and puts it back when the session
 * closes, the process exits or a listed fatal signal arrives. All three ways end in RestoreNow,
 * which acts once per successful switch. The saved modes, descriptors and previous handlers are
 * process-wide globals, because handlers cannot reach the object; two sessions open at once would
 * overwrite each other's.
 */
#include "host/terminal_session.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace host {

// In order: full scroll region, autowrap on, plain attributes, default cursor shape, cursor
// visible, and last the return to the main screen.
const char kTerminalRestoreText[] = "\x1b[r\x1b[?7h\x1b[0m\x1b[0 q\x1b[?25h\x1b[?1049l";

namespace {

// State the signal handlers need: plain globals, set before the handlers.
struct termios g_saved_termios;
volatile sig_atomic_t g_active = 0;
volatile sig_atomic_t g_resized = 0;
int g_fd_out = 1;
int g_fd_in = 0;

constexpr int kFatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT,
                                 SIGSEGV, SIGABRT, SIGBUS, SIGFPE};
struct sigaction g_previous[sizeof kFatalSignals / sizeof kFatalSignals[0]];
struct sigaction g_previous_winch;

void RestoreNow() {
  if (!g_active) return;
  // Cleared first, so that a signal arriving during the restore, or the exit hook after it, does
  // not restore again.
  g_active = 0;
  ssize_t ignored = write(g_fd_out, kTerminalRestoreText, sizeof kTerminalRestoreText - 1);
  (void)ignored;
  tcsetattr(g_fd_in, TCSAFLUSH, &g_saved_termios);
}

void OnFatalSignal(int signal_number) {
  RestoreNow();
  // Die of the signal as the process would have without us.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  // The signal is blocked while its own handler runs, so this one stays pending and kills the
  // process on return, with the status its parent expects.
  raise(signal_number);
}

void OnWindowChange(int) { g_resized = 1; }

void RestoreAtExit() { RestoreNow(); }

}  // namespace

TerminalSession::~TerminalSession() { Restore(); }

bool TerminalSession::Available(std::string& error) {
  if (isatty(0) && isatty(1)) return true;
  error = "standard input and output must be a terminal for a live run (or use --headless)";
  return false;
}

bool TerminalSession::Open(std::string& error) {
  if (!Available(error)) return false;
  if (tcgetattr(fd_in_, &g_saved_termios) != 0) {
    error = std::string("cannot read the terminal's modes: ") + std::strerror(errno);
    return false;
  }
  g_fd_in = fd_in_;
  g_fd_out = fd_out_;

  struct termios raw = g_saved_termios;
  // Raw input: bytes as typed, reads that never wait (VMIN=VTIME=0), Ctrl+C and Ctrl+Z as keys, no echo.
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                        ICRNL | IXON);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  // Without output processing a line feed no longer brings a carriage return with it.
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;

  static bool exit_hook = false;
  // Registered once per process, however often a session is opened; std::exit does not run the
  // destructors of local objects, so the hook covers that way out.
  if (!exit_hook) {
    std::atexit(RestoreAtExit);
    exit_hook = true;
  }
  struct sigaction action {};
  action.sa_handler = OnFatalSignal;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < sizeof kFatalSignals / sizeof kFatalSignals[0]; ++i) {
    sigaction(kFatalSignals[i], &action, &g_previous[i]);
  }
  struct sigaction winch {};
  winch.sa_handler = OnWindowChange;
  sigemptyset(&winch.sa_mask);
  winch.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &winch, &g_previous_winch);

  // Set before the modes change: a fatal signal between the two lines then restores needlessly,
  // whereas the other order could leave the terminal raw.
  g_active = 1;
  if (tcsetattr(fd_in_, TCSAFLUSH, &raw) != 0) {
    error = std::string("cannot set the terminal's modes: ") + std::strerror(errno);
    Restore();
    return false;
  }
  open_ = true;
  // Alternate screen, autowrap off (the last column must not scroll).
  Write("\x1b[?1049h\x1b[?7l\x1b[0m\x1b[2J");
  return true;
}

void TerminalSession::Restore() {
  RestoreNow();
  if (open_) {
    for (size_t i = 0; i < sizeof kFatalSignals / sizeof kFatalSignals[0]; ++i) {
      sigaction(kFatalSignals[i], &g_previous[i], nullptr);
    }
    sigaction(SIGWINCH, &g_previous_winch, nullptr);
    open_ = false;
  }
}

void TerminalSession::Write(const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd_out_, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        usleep(1000);
        continue;
      }
      return;
    }
    done += static_cast<size_t>(n);
  }
  // Counted only once the whole text is out; a write given up on an error adds nothing.
  bytes_written_ += text.size();
}

size_t TerminalSession::Read(uint8_t* buffer, size_t size) {
  const ssize_t n = read(fd_in_, buffer, size);
  // With VMIN and VTIME at 0, no input waiting also reads as 0, so the caller cannot tell it from
  // an error.
  return n > 0 ? static_cast<size_t>(n) : 0;
}

void TerminalSession::Size(int& rows, int& columns) const {
  struct winsize size {};
  if (ioctl(fd_out_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows = size.ws_row;
    columns = size.ws_col;
  } else {
    rows = 25;
    columns = 80;
  }
}

bool TerminalSession::TakeResized() {
  if (!g_resized) return false;
  // Several changes since the last call are reported as one.
  g_resized = 0;
  return true;
}

}  // namespace host
