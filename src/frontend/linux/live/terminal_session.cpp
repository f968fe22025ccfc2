#include "frontend/linux/live/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace host {

const char kTerminalRestoreText[] = "\x1b[r\x1b[?7h\x1b[0m\x1b[0 q\x1b[?25h\x1b[?1049l";

// Alternate screen, autowrap off (the last column must not scroll).
constexpr char kTerminalEnterText[] = "\x1b[?1049h\x1b[?7l\x1b[0m\x1b[2J";

namespace {

// State the signal handlers need: plain globals, set before the handlers.
struct termios g_saved_termios;
struct termios g_raw_termios;
volatile sig_atomic_t g_active = 0;
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_continued = 0;
volatile sig_atomic_t g_title_replaced = 0;
int g_fd_out = 1;
int g_fd_in = 0;

// Every signal whose default action ends the process (with a core or
// without), the real-time ones aside; SIGKILL cannot be caught.
constexpr int kFatalSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};
// The actions found for each signal number, and whether ours replaced
// them (a signal the parent had set to be ignored is left so).
struct sigaction g_previous[NSIG];
bool g_caught[NSIG];

template <typename F>
void ForEachFatalSignal(F&& f) {
  for (int signal_number : kFatalSignals) f(signal_number);
  // The real-time signals end a process by default too.
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) f(signal_number);
}
struct sigaction g_previous_winch;
struct sigaction g_previous_stop;
struct sigaction g_previous_continue;

// The window title as it was: cleared, then the one kept on the
// terminal's title stack taken back.
constexpr char kTitleRestoreText[] = "\x1b]0;\x07\x1b[23;0t";

// The window title (when the run replaced it) and the terminal's modes of
// display as they were found; what cannot be written is given up.
void WriteRestoreText() {
  if (g_title_replaced) {
    g_title_replaced = 0;
    ssize_t ignored = write(g_fd_out, kTitleRestoreText, sizeof kTitleRestoreText - 1);
    (void)ignored;
  }
  ssize_t ignored = write(g_fd_out, kTerminalRestoreText, sizeof kTerminalRestoreText - 1);
  (void)ignored;
}

void RestoreNow() {
  if (!g_active) return;
  g_active = 0;
  WriteRestoreText();
  tcsetattr(g_fd_in, TCSAFLUSH, &g_saved_termios);
}

// From a fatal signal: bounded in time, whatever the terminal does. The
// restore text goes out only as far as the terminal takes it at once (a
// non-blocking write; the descriptor's flags, shared with the shell, are
// put back at once), and the modes come back without waiting for the
// output to drain: a terminal that is not being read, or whose output is
// stopped, cannot hold the process that is to end.
void RestoreWithoutWaiting() {
  if (!g_active) return;
  g_active = 0;
  const int flags = fcntl(g_fd_out, F_GETFL);
  if (flags >= 0) fcntl(g_fd_out, F_SETFL, flags | O_NONBLOCK);
  WriteRestoreText();
  if (flags >= 0) fcntl(g_fd_out, F_SETFL, flags);
  tcsetattr(g_fd_in, TCSANOW, &g_saved_termios);
}

void OnFatalSignal(int signal_number) {
  RestoreWithoutWaiting();
  // Die of the signal as the process would have without us: its default
  // action, unblocked here, so that the exit status is the signal's.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  sigset_t this_signal;
  sigemptyset(&this_signal);
  sigaddset(&this_signal, signal_number);
  sigprocmask(SIG_UNBLOCK, &this_signal, nullptr);
  raise(signal_number);
}

// A stop (kill -TSTP, or the suspend key through Suspend): the shell gets
// the terminal as it was found, then the process stops as it would have.
void OnStopSignal(int signal_number) {
  const int saved_errno = errno;
  RestoreNow();
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  struct sigaction ours {};
  sigaction(signal_number, &default_action, &ours);
  sigset_t stop_set;
  sigemptyset(&stop_set);
  sigaddset(&stop_set, signal_number);
  sigprocmask(SIG_UNBLOCK, &stop_set, nullptr);
  raise(signal_number);  // stopped here until SIGCONT
  sigaction(signal_number, &ours, nullptr);
  errno = saved_errno;
}

// After a stop the shell has had the terminal: the run takes it back (raw
// mode, the alternate screen) and draws everything again, from the main
// loop, so that no drawing is cut in two.
void OnContinueSignal(int) {
  g_continued = 1;
  g_resized = 1;
}

void OnWindowChange(int) { g_resized = 1; }

void RestoreAtExit() { RestoreNow(); }

}  // namespace

TerminalSession::~TerminalSession() {
  Restore();
  if (fd_in_ > 0) close(fd_in_);
}

namespace {

// The keys' terminal: standard input, or with a pipe in the controlling
// terminal, as a pager takes its keys; -1 when there is none.
int OpenKeyTerminal() {
  if (isatty(0)) return 0;
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0 && !isatty(fd)) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

bool TerminalSession::Available(std::string& error) {
  if (isatty(1)) {
    const int keys = OpenKeyTerminal();
    if (keys > 0) close(keys);
    if (keys >= 0) return true;
  }
  error = isatty(1) ? "standard input is no terminal and there is no controlling terminal to "
                      "take keys from, which a live run needs (or use --headless)"
                    : "standard output must be a terminal for a live run (or use --headless)";
  return false;
}

namespace {

// Raw input: bytes as typed, reads that never wait (VMIN=VTIME=0), Ctrl+C
// and Ctrl+Z as keys, no echo.
struct termios RawModes(const struct termios& saved) {
  struct termios raw = saved;
  raw.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  return raw;
}

// The restore on exit and on a fatal signal; a signal the parent ignores
// stays ignored.
void CatchFatalSignals() {
  static bool exit_hook = false;
  if (!exit_hook) {
    std::atexit(RestoreAtExit);
    exit_hook = true;
  }
  struct sigaction action {};
  action.sa_handler = OnFatalSignal;
  sigemptyset(&action.sa_mask);
  ForEachFatalSignal([&action](int signal_number) {
    g_caught[signal_number] = false;
    if (sigaction(signal_number, nullptr, &g_previous[signal_number]) != 0) return;
    const bool ignored = (g_previous[signal_number].sa_flags & SA_SIGINFO) == 0 &&
                         g_previous[signal_number].sa_handler == SIG_IGN;
    if (ignored) return;  // as the parent wants it: the signal cannot end the run
    g_caught[signal_number] = sigaction(signal_number, &action, nullptr) == 0;
  });
}

// A window change, a stop and a continue.
void CatchJobSignals() {
  struct sigaction winch {};
  winch.sa_handler = OnWindowChange;
  sigemptyset(&winch.sa_mask);
  winch.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &winch, &g_previous_winch);
  // A stop the parent ignores (a shell without job control) stays ignored.
  struct sigaction stop {};
  stop.sa_handler = OnStopSignal;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, nullptr, &g_previous_stop);
  if ((g_previous_stop.sa_flags & SA_SIGINFO) != 0 || g_previous_stop.sa_handler != SIG_IGN) {
    sigaction(SIGTSTP, &stop, nullptr);
  }
  struct sigaction resume {};
  resume.sa_handler = OnContinueSignal;
  sigemptyset(&resume.sa_mask);
  resume.sa_flags = SA_RESTART;
  sigaction(SIGCONT, &resume, &g_previous_continue);
}

}  // namespace

bool TerminalSession::Open(std::string& error) {
  if (!Available(error)) return false;
  fd_in_ = OpenKeyTerminal();
  if (fd_in_ < 0) {
    error = std::string("cannot open the terminal for keys: ") + std::strerror(errno);
    return false;
  }
  if (tcgetattr(fd_in_, &g_saved_termios) != 0) {
    error = std::string("cannot read the terminal's modes: ") + std::strerror(errno);
    return false;
  }
  g_fd_in = fd_in_;
  g_fd_out = fd_out_;

  const struct termios raw = RawModes(g_saved_termios);
  g_raw_termios = raw;

  CatchFatalSignals();
  CatchJobSignals();
  g_continued = 0;
  open_ = true;  // from here on Restore() puts the handlers back too

  g_active = 1;
  if (tcsetattr(fd_in_, TCSAFLUSH, &raw) != 0) {
    error = std::string("cannot set the terminal's modes: ") + std::strerror(errno);
    Restore();
    return false;
  }
  Write(kTerminalEnterText);
  return true;
}

void TerminalSession::Restore() {
  RestoreNow();
  if (open_) {
    ForEachFatalSignal([](int signal_number) {
      if (g_caught[signal_number]) sigaction(signal_number, &g_previous[signal_number], nullptr);
      g_caught[signal_number] = false;
    });
    sigaction(SIGWINCH, &g_previous_winch, nullptr);
    sigaction(SIGTSTP, &g_previous_stop, nullptr);
    sigaction(SIGCONT, &g_previous_continue, nullptr);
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
}

size_t TerminalSession::Read(uint8_t* buffer, size_t size) {
  // Asked first: in the shell's line mode, before the run takes the
  // terminal back after a stop, a read would wait for a whole line.
  pollfd ready{fd_in_, POLLIN, 0};
  if (poll(&ready, 1, 0) <= 0 || (ready.revents & POLLIN) == 0) return 0;
  const ssize_t n = read(fd_in_, buffer, size);
  return n > 0 ? static_cast<size_t>(n) : 0;
}

void TerminalSession::WaitForInput(int timeout_ms) {
  if (g_resized || g_continued) return;
  pollfd ready{fd_in_, POLLIN, 0};
  const int ready_count = poll(&ready, 1, timeout_ms);  // a signal ends it too (EINTR)
  // A terminal that has hung up (its SIGHUP ignored) is always "ready":
  // wait a timer tick's time instead of spinning.
  if (ready_count > 0 && (ready.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) usleep(55'000);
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

bool TerminalSession::TakeContinued() {
  if (!g_continued) return false;
  g_continued = 0;
  if (!open_) return false;
  // The modes found at the start stay the ones to restore: the shell's
  // now are the same, or still raw after a stop nobody handled.
  if (tcsetattr(fd_in_, TCSAFLUSH, &g_raw_termios) == 0) {
    g_active = 1;
    Write(kTerminalEnterText);
  }
  return true;
}

void TerminalSession::SetTitleReplaced(bool replaced) { g_title_replaced = replaced ? 1 : 0; }

bool TerminalSession::IsSuspendKey(uint8_t byte) const {
  if (!open_ || (g_saved_termios.c_lflag & ISIG) == 0) return false;
  const cc_t suspend = g_saved_termios.c_cc[VSUSP];
  return suspend != _POSIX_VDISABLE && byte == suspend;
}

void TerminalSession::Suspend() {
  struct sigaction current {};
  if (sigaction(SIGTSTP, nullptr, &current) != 0) return;
  if ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler != OnStopSignal) return;
  // The whole group, as the terminal sends it: a pipeline stops together.
  kill(0, SIGTSTP);
  // Taken back in any case: a group the kernel does not stop (an orphaned
  // one) goes on at once, with the terminal already given back.
  g_continued = 1;
  g_resized = 1;
}

bool TerminalSession::TakeResized() {
  if (!g_resized) return false;
  g_resized = 0;
  return true;
}

}  // namespace host
