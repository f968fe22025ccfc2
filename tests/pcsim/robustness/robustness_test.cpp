// A few hundred thousand random register blocks and pointers into the
// machine's services (INT 21h, 10h, 16h, 2Fh). The machine must never
// crash (the test runs under AddressSanitizer), never write outside the
// buffers the program registered (canary bytes around each stay intact) and
// never touch host files outside its one drive.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "machine/pcsim/keyboard.h"
#include "machine/pcsim/machine.h"
#include "machine/pcsim/settings.h"

namespace pcsim {
namespace {

constexpr uint32_t kCalls = 300'000;
constexpr uint32_t kSeed = 0x7A11C0DE;
constexpr size_t kCanaryBytes = 64;
constexpr uint8_t kCanary = 0xA5;

// A registered buffer between two canary areas, in one host allocation.
struct GuardedBuffer {
  explicit GuardedBuffer(uint16_t bytes_inside)
      : bytes(kCanaryBytes + bytes_inside + kCanaryBytes, kCanary), size(bytes_inside) {
    std::memset(data(), 0, size);
  }
  uint8_t* data() { return bytes.data() + kCanaryBytes; }
  bool CanariesIntact() const {
    for (size_t i = 0; i < kCanaryBytes; ++i) {
      if (bytes[i] != kCanary || bytes[kCanaryBytes + size + i] != kCanary) return false;
    }
    return true;
  }
  std::vector<uint8_t> bytes;
  uint16_t size;
  FarPointer address{};
};

// Names that lead the file services somewhere: existing and new files and
// directories, wildcards, devices, climbs, other drives, long names.
// clang-format off
constexpr const char* kNames[] = {
    "A.TXT", "b.txt", "SUB", "sub\\inner.txt", "..\\..\\..\\etc\\passwd", "C:\\SUB\\*.*", "*.*",
    "NEW.DAT", "Long file name.txt", "LONGFI~1.TXT", "CON", "NUL", "D:\\X", "SUB\\..\\..\\A.TXT",
    "", "\\", ".", "..", "NEWDIR", "NEWDIR\\F.TXT", "x*?.t?t", "a+b.c", "////", "C:", "LOCKED.TXT",
};
// clang-format on

// The functions a program would call, most of the time; random ones else.
constexpr uint8_t kDosFunctions[] = {
    0x02, 0x06, 0x09, 0x0B, 0x0E, 0x19, 0x1A, 0x25, 0x2C, 0x2F, 0x30, 0x35, 0x39, 0x3A, 0x3B, 0x3C,
    0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x47, 0x4E, 0x4F, 0x56, 0x57, 0x6C, 0x71};

// The long-name functions the Windows host offers (AH = 71h).
constexpr uint8_t kLongNameFunctions[] = {0x39, 0x3A, 0x3B, 0x41, 0x43, 0x47,
                                          0x56, 0x60, 0x6C, 0xA6, 0xA7};

// Counts the INT 21h calls that succeeded, by function, to show that the
// random calls reach past the argument checks into the file system.
class SuccessCounter : public MachineObserver {
 public:
  void OnInterrupt(uint8_t number, const ServiceRegisters& in, const ServiceRegisters& out,
                   uint64_t) override {
    if (number == 0x21 && (out.flags & kCarryFlag) == 0) ++successes[HighByte(in.ax)];
  }
  std::array<uint32_t, 256> successes{};
};

class Fuzzer {
 public:
  explicit Fuzzer(const std::string& drive_root) : random_(kSeed) {
    MachineSettings settings;
    settings.drives = {{'C', drive_root, "", true}};
    settings.current_drive = 'C';
    machine_ = std::make_unique<Machine>(settings);
    machine_->AddObserver(&counter_);
    for (uint16_t size : {16, 43, 64, 128, 512, 4096}) {
      auto& buffer = buffers_.emplace_back(std::make_unique<GuardedBuffer>(size));
      buffer->address = machine_->AddressOf(buffer->data(), size);
    }
  }

  void Run(uint32_t calls) {
    for (uint32_t i = 0; i < calls; ++i) {
      if (i % 64 == 0) PlantName();
      if (machine_->keyboard().script_empty()) ScriptEnterKeys();
      uint8_t number = 0x21;
      switch (Pick(10)) {
        case 0: number = 0x10; break;
        case 1: number = 0x16; break;
        case 2: number = 0x2F; break;
        default: break;
      }
      ServiceRegisters regs = RandomRegisters(number);
      if (!Allowed(number, regs)) continue;
      try {
        machine_->Interrupt(number, regs);
      } catch (const ProgramEnded&) {
        ++ended_runs_;  // a wait the script could not satisfy: the machine stays usable
      }
    }
  }

  bool CanariesIntact() const {
    for (const auto& b : buffers_) {
      if (!b->CanariesIntact()) return false;
    }
    return true;
  }
  uint32_t ended_runs() const { return ended_runs_; }
  uint32_t successes(uint8_t ah) const { return counter_.successes[ah]; }

 private:
  uint32_t Pick(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(random_); }
  uint16_t Word() { return static_cast<uint16_t>(Pick(0x10000)); }

  // Ends the program or waits for a key forever: left out.
  static bool Allowed(uint8_t number, const ServiceRegisters& regs) {
    const uint8_t ah = HighByte(regs.ax);
    if (number == 0x21 && (ah == 0x00 || ah == 0x4C || ah == 0x31)) return false;
    return true;
  }

  void ScriptEnterKeys() {
    std::vector<ScriptedKey> keys;
    for (int i = 0; i < 200; ++i)
      keys.push_back({static_cast<KeyWord>(i % 7 == 0 ? 0x1E61 : 0x1C0D), std::nullopt});
    machine_->keyboard().Script(std::move(keys));
  }

  // Writes one of the names (or random bytes) somewhere into a buffer.
  void PlantName() {
    GuardedBuffer& b = *buffers_[Pick(buffers_.size())];
    if (Pick(8) == 0) {
      for (uint16_t i = 0; i < b.size; ++i) b.data()[i] = static_cast<uint8_t>(Pick(256));
      return;
    }
    const std::string name = kNames[Pick(std::size(kNames))];
    if (name.size() + 1 > b.size) return;
    const size_t at = Pick(static_cast<uint32_t>(b.size - name.size()));
    std::memcpy(b.data() + at, name.c_str(), name.size() + 1);
  }

  // A segment:offset pair: mostly inside a registered buffer (sometimes
  // near or past its end), else anywhere.
  FarPointer RandomPointer() {
    if (Pick(4) == 0) return {Word(), Word()};
    const GuardedBuffer& b = *buffers_[Pick(buffers_.size())];
    uint16_t offset = b.address.offset;
    switch (Pick(4)) {
      case 0: break;
      case 1: offset = static_cast<uint16_t>(offset + Pick(b.size)); break;
      case 2: offset = static_cast<uint16_t>(offset + b.size - Pick(8)); break;
      default: offset = static_cast<uint16_t>(offset + Pick(b.size + 64)); break;
    }
    return {offset, b.address.segment};
  }

  ServiceRegisters RandomRegisters(uint8_t number) {
    ServiceRegisters r{};
    uint8_t ah = static_cast<uint8_t>(Pick(256));
    if (number == 0x21 && Pick(5) != 0) ah = kDosFunctions[Pick(std::size(kDosFunctions))];
    if (number == 0x16 && Pick(4) != 0) ah = static_cast<uint8_t>(Pick(3));
    if (number == 0x10 && Pick(2) != 0) ah = static_cast<uint8_t>(Pick(0x20));
    if (number == 0x2F && Pick(2) != 0) ah = 0x16;
    r.ax = MakeWord(ah, static_cast<uint8_t>(Pick(4) == 0 ? Pick(256) : Pick(8)));
    if (number == 0x21 && ah == 0x3D) r.ax = MakeWord(ah, static_cast<uint8_t>(Pick(0x80)));
    if (number == 0x21 && ah == 0x71 && Pick(4) != 0) {
      r.ax = MakeWord(ah, kLongNameFunctions[Pick(std::size(kLongNameFunctions))]);
    }
    r.bx = Pick(3) == 0 ? Word() : static_cast<uint16_t>(Pick(24));
    r.cx = Pick(3) == 0 ? Word() : static_cast<uint16_t>(Pick(600));
    const FarPointer data = RandomPointer();
    const FarPointer extra = RandomPointer();
    r.ds = data.segment;
    r.dx = Pick(3) == 0 ? Word() : data.offset;
    r.si = Pick(2) == 0 ? data.offset : Word();
    r.es = extra.segment;
    r.di = extra.offset;
    r.bp = Word();
    r.flags = Pick(2) == 0 ? 0 : Word();
    return r;
  }

  std::mt19937 random_;
  SuccessCounter counter_;
  std::unique_ptr<Machine> machine_;
  std::vector<std::unique_ptr<GuardedBuffer>> buffers_;
  uint32_t ended_runs_ = 0;
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::set<std::string> Listing(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename());
  return names;
}

TEST(Robustness, RandomServiceCallsStayInsideRegisteredBuffersAndTheDrive) {
  char pattern[] = "/tmp/tw_robustness_XXXXXX";
  const std::string parent = mkdtemp(pattern);
  const std::string drive = parent + "/drive";
  const std::string outside = parent + "/outside.txt";
  std::filesystem::create_directories(drive + "/SUB");
  std::ofstream(drive + "/A.TXT") << "some text\r\nin lines\r\n";
  std::ofstream(drive + "/SUB/INNER.TXT") << "inner";
  std::ofstream(drive + "/Long file name.txt") << "long";
  std::ofstream(outside) << "must stay";
  const auto outside_time = std::filesystem::last_write_time(outside);
  {
    Fuzzer fuzzer(drive);
    fuzzer.Run(kCalls);
    EXPECT_TRUE(fuzzer.CanariesIntact());
    for (uint8_t ah :
         {0x39, 0x3B, 0x3C, 0x3D, 0x3F, 0x40, 0x41, 0x43, 0x47, 0x4E, 0x4F, 0x56, 0x71}) {
      EXPECT_GT(fuzzer.successes(ah), 0u) << "function " << std::hex << int(ah);
    }
    RecordProperty("ended_runs", static_cast<int>(fuzzer.ended_runs()));
  }
  EXPECT_EQ(Listing(parent), (std::set<std::string>{"drive", "outside.txt"}));
  EXPECT_EQ(ReadAll(outside), "must stay");
  EXPECT_EQ(std::filesystem::last_write_time(outside), outside_time);
  for (const auto& e : std::filesystem::recursive_directory_iterator(parent)) {
    std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add);
  }
  std::filesystem::remove_all(parent);
}

}  // namespace
}  // namespace pcsim
