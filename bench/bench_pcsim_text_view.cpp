// links: tw_pcsim
// The text view of a 200 MB Linux text file (LF line ends only, 64-byte
// lines): when its first byte can be typed (after the open alone; after
// the program's one-second start pause, as in a live run, where the size
// is asked for first; and with no pause, as in a headless run), the
// view's own memory, the process's peak memory before and after, and the
// time of reading the whole view. The file is written to a temporary
// directory and deleted afterwards.
//
// Before the view scanned as it read, the open scanned the whole file:
// 0.33 to 0.39 s before the first byte in every case. While the scan
// decoded every block, a headless run still waited 0.33 to 0.38 s for the
// size; counted without decoding, it waits about 0.03 s.
//
// Then a sparse file, 64 KiB of text and a 20 GB hole (all NUL bytes, read
// as they are): the wait for its size. Scanned to the end, 7 to 21 s;
// stopped at 4 GiB of view, the most a DOS seek answers, 0.8 to 12 s (the
// kernel's zero-filled reads of the hole, faster once its pages are cached).
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "machine/pcsim/dos/text_view.h"

namespace {

long PeakRssKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
  constexpr uint64_t kFileBytes = 200ull * 1000 * 1000;
  char dir_pattern[] = "/tmp/bench_text_view_XXXXXX";
  if (mkdtemp(dir_pattern) == nullptr) return 1;
  const std::string path = std::string(dir_pattern) + "/big.txt";
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return 1;

  std::string line(63, 'x');
  line += '\n';
  std::string chunk;
  while (chunk.size() < (1 << 20)) chunk += line;
  uint64_t written = 0;
  while (written < kFileBytes) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(chunk.size(), kFileBytes - written));
    if (write(fd, chunk.data(), n) != static_cast<ssize_t>(n)) return 1;
    written += n;
  }
  const long rss_before_kib = PeakRssKiB();

  // The program opens the file, pauses a second, then asks for the size
  // (AtEndOfFile: a seek to the end) before it reads the first byte.
  uint8_t first = 0;
  auto start = std::chrono::steady_clock::now();
  auto view = pcsim::dos::TextView::Open(fd);
  if (view == nullptr) return 1;
  const double open_s = SecondsSince(start);
  view->Read(0, &first, 1);
  const double first_read_s = SecondsSince(start);
  view.reset();

  view = pcsim::dos::TextView::Open(fd);
  constexpr double kStartPauseS = 1.0;
  std::this_thread::sleep_for(std::chrono::duration<double>(kStartPauseS));
  start = std::chrono::steady_clock::now();
  const uint64_t size_after_pause = view->size();
  view->Read(0, &first, 1);
  const double after_pause_s = SecondsSince(start);
  view.reset();

  start = std::chrono::steady_clock::now();
  view = pcsim::dos::TextView::Open(fd);
  const uint64_t size = view->size();
  view->Read(0, &first, 1);
  const double no_pause_s = SecondsSince(start);
  if (size != size_after_pause) return 1;

  start = std::chrono::steady_clock::now();
  std::vector<uint8_t> buffer(4096);
  uint64_t position = 0;
  for (;;) {
    const ssize_t n = view->Read(position, buffer.data(), buffer.size());
    if (n <= 0) break;
    position += static_cast<uint64_t>(n);
  }
  const double read_s = SecondsSince(start);
  // A read of one byte at a time, as the program reads, over the first 8 MB.
  start = std::chrono::steady_clock::now();
  uint8_t byte = 0;
  for (uint64_t p = 0; p < 8'000'000; ++p) view->Read(p, &byte, 1);
  const double byte_reads_s = SecondsSince(start);

  std::printf("text view of a %llu-byte LF-only file:\n",
              static_cast<unsigned long long>(kFileBytes));
  std::printf("  view size                %llu bytes (read in full: %llu)\n",
              static_cast<unsigned long long>(view->size()),
              static_cast<unsigned long long>(position));
  std::printf("  open                     %.4f s\n", open_s);
  std::printf("  first byte after open    %.4f s (the read alone)\n", first_read_s);
  std::printf("  first byte after a 1 s start pause (size asked first, live run): %.4f s\n",
              after_pause_s);
  std::printf("  first byte with no pause (size asked first, headless run):       %.4f s\n",
              no_pause_s);
  std::printf("  view's own memory        %zu bytes\n", view->MemoryBytes());
  std::printf("  peak RSS before the view %ld KiB\n", rss_before_kib);
  std::printf("  peak RSS after reading   %ld KiB\n", PeakRssKiB());
  std::printf("  whole view, 4 KiB reads  %.3f s\n", read_s);
  std::printf("  8 MB in 1-byte reads     %.3f s (%.0f ns a byte)\n", byte_reads_s,
              byte_reads_s * 1e9 / 8e6);

  view.reset();
  close(fd);
  unlink(path.c_str());

  constexpr uint64_t kSparseBytes = 20ull * 1000 * 1000 * 1000;
  const std::string sparse_path = std::string(dir_pattern) + "/sparse.txt";
  const int sparse_fd = open(sparse_path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  if (sparse_fd < 0) return 1;
  const bool made = write(sparse_fd, chunk.data(), 64 * 1024) == 64 * 1024 &&
                    ftruncate(sparse_fd, static_cast<off_t>(kSparseBytes)) == 0;
  if (made) {
    start = std::chrono::steady_clock::now();
    view = pcsim::dos::TextView::Open(sparse_fd);
    const uint64_t sparse_size = view != nullptr ? view->size() : 0;
    const double sparse_s = SecondsSince(start);
    std::printf("sparse file of %llu bytes (64 KiB of text, then a hole):\n",
                static_cast<unsigned long long>(kSparseBytes));
    std::printf("  view size                %llu bytes, after %.3f s\n",
                static_cast<unsigned long long>(sparse_size), sparse_s);
    view.reset();
  }
  close(sparse_fd);
  unlink(sparse_path.c_str());
  rmdir(dir_pattern);
  return made ? 0 : 1;
}
