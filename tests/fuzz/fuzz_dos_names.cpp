// links: tw_pcsim
// Feeds names to the DOS kernel's name services (open, create, extended
// open, erase, attributes, rename, make, remove and change directory, find
// first and next, the current directory) and to their long-name forms
// (7139h-7160h, 716Ch) on two protected drives and a writable one over a
// small temporary tree, through buffers registered as the program
// registers them. The writable drive holds links out of it (to a file and
// to a directory) and a hard link to a file outside it. Besides the
// sanitizers, it stops on a service that answers an error code DOS does
// not have, and on any change of the host tree outside the writable
// drive; that drive is made again for every input.
//
// An input is a series of calls: one byte chooses the service, one byte
// gives its CX (attributes), 6Ch's action and whether the name's buffer
// ends without a zero, then the name runs to the next zero byte. A rename
// takes a second name the same way.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "machine/pcsim/machine.h"
#include "machine/pcsim/settings.h"
#include "support/host_tree.h"

namespace {

using test_support::HostTree;
using test_support::SnapshotHostTree;

// The tree the drives show: 8.3 names, long names that need aliases, a
// read-only file, nested directories, a link out of the drive; and
// outside every drive, the files that the writable drive W: links to.
struct Tree {
  Tree() {
    char pattern[] = "/tmp/tw_fuzz_names_XXXXXX";
    root = mkdtemp(pattern);
    writable = root + "/w";
    const std::string c = root + "/c";
    std::filesystem::create_directories(c + "/SUB/Long Directory Name");
    std::filesystem::create_directories(root + "/d");
    std::ofstream(c + "/README.TXT") << "readme";
    std::ofstream(c + "/A long file name.text") << "long";
    std::ofstream(c + "/A long file name.txt") << "long 2";
    std::ofstream(c + "/locked.txt") << "locked";
    chmod((c + "/locked.txt").c_str(), 0444);
    std::ofstream(c + "/SUB/Long Directory Name/inner.txt") << "inner";
    std::ofstream(root + "/d/OUTSIDE.TXT") << "outside";
    symlink((root + "/d").c_str(), (c + "/LINK").c_str());
    std::filesystem::create_directories(root + "/out/dir");
    std::ofstream(root + "/out/target.txt") << "target";
    std::ofstream(root + "/out/hard.txt") << "hard";
    std::ofstream(root + "/out/dir/INNER.TXT") << "outside inner";
    before = Outside();
  }
  // W: as every input starts with it.
  void MakeWritableDrive() const {
    std::error_code ignored;
    std::filesystem::remove_all(writable, ignored);
    std::filesystem::create_directories(writable + "/SUB/Long Directory Name");
    std::ofstream(writable + "/OWN.TXT") << "own";
    std::ofstream(writable + "/A long file name.txt") << "long";
    symlink((root + "/out/target.txt").c_str(), (writable + "/OUTFILE.TXT").c_str());
    symlink((root + "/out/dir").c_str(), (writable + "/OUTLINK").c_str());
    symlink("../../out", (writable + "/SUB/UP").c_str());
    link((root + "/out/hard.txt").c_str(), (writable + "/HARD.TXT").c_str());
  }
  // Everything but the writable drive.
  HostTree Outside() const {
    HostTree tree;
    for (const char* part : {"/c", "/d", "/out"}) tree.merge(SnapshotHostTree(root + part));
    return tree;
  }
  ~Tree() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  std::string root;
  std::string writable;
  HostTree before;
};

Tree& TheTree() {
  static Tree tree;
  return tree;
}

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  // The bytes up to the next zero (which is consumed) or the end.
  std::vector<char> Name() {
    std::vector<char> name;
    while (at_ < size_ && data_[at_] != 0) name.push_back(static_cast<char>(data_[at_++]));
    if (at_ < size_) ++at_;
    return name;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

enum class Shape : uint8_t {
  NameInDx,      // DS:DX
  NameInSi,      // DS:SI, 6Ch and 716Ch (BX mode, CX attributes, DX action)
  TwoNames,      // DS:DX to ES:DI, 56h and 7156h
  PathToBuffer,  // DS:SI to a 261-byte buffer at ES:DI, 7160h (CL the form)
  IntoBuffer,    // a buffer at DS:SI, 47h and 7147h (DL the drive)
  Drive,         // DL the drive, 0Eh
};

struct Service {
  uint16_t ax;
  Shape shape = Shape::NameInDx;
};

// The plain name services, then the long-name ones of a Windows host.
constexpr Service kServices[] = {
    {0x3900},
    {0x3A00},
    {0x3B00},
    {0x3C00},
    {0x3D00},
    {0x3D01},
    {0x3D02},
    {0x3D12},
    {0x3D40},
    {0x4100},
    {0x4300},
    {0x4301},
    {0x4E00},
    {0x5600, Shape::TwoNames},
    {0x6C00, Shape::NameInSi},
    {0x4700, Shape::IntoBuffer},
    {0x7139},
    {0x713A},
    {0x713B},
    {0x7141},
    {0x7143},
    {0x7156, Shape::TwoNames},
    {0x7160, Shape::PathToBuffer},
    {0x716C, Shape::NameInSi},
    {0x7147, Shape::IntoBuffer},
    {0x0E00, Shape::Drive},
};

// A DOS error code, or a long-name service's "not supported".
bool IsDosError(uint16_t code) { return (code >= 1 && code <= 0x5A) || code == 0x7100; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Tree& tree = TheTree();
  pcsim::MachineSettings settings;
  settings.host = pcsim::HostKind::WindowsDosBox;
  tree.MakeWritableDrive();
  settings.drives = {
      {'C', tree.root + "/c", ""}, {'D', tree.root + "/d", ""}, {'W', tree.writable, "", true}};
  settings.current_drive = 'C';
  auto machine = std::make_unique<pcsim::Machine>(settings);

  std::vector<std::unique_ptr<std::vector<char>>> buffers;
  // A buffer holding exactly the name, and its zero unless `unterminated`.
  auto registered = [&](std::vector<char> bytes, bool unterminated) {
    if (!unterminated || bytes.empty()) bytes.push_back('\0');
    buffers.push_back(std::make_unique<std::vector<char>>(std::move(bytes)));
    return machine->AddressOf(buffers.back()->data(),
                              static_cast<uint16_t>(buffers.back()->size()));
  };
  std::vector<char> answer(261);
  const FarPointer answer_at = machine->AddressOf(answer.data(), 261);
  std::vector<char> dta(43);
  const FarPointer dta_at = machine->AddressOf(dta.data(), 43);
  ServiceRegisters set_dta{};
  set_dta.ax = 0x1A00;
  set_dta.ds = dta_at.segment;
  set_dta.dx = dta_at.offset;
  machine->Interrupt(0x21, set_dta);

  Input input(data, size);
  for (int calls = 0; calls < 32 && !input.empty(); ++calls) {
    const Service& service = kServices[input.Byte() % std::size(kServices)];
    const uint8_t flags = input.Byte();
    const bool unterminated = (flags & 0x80) != 0;
    ServiceRegisters regs{};
    regs.ax = service.ax;
    regs.bx = flags & 0x07;  // 7143h's subfunction
    regs.cx = flags & 0x3F;  // attributes (3Ch, 4301h, 4Eh, 6Ch, 7141h); 7160h's form
    regs.di = static_cast<uint16_t>(flags << 4);  // 7143h's date
    const FarPointer name = registered(input.Name(), unterminated);
    regs.ds = name.segment;
    regs.dx = name.offset;
    switch (service.shape) {
      case Shape::NameInDx:
        regs.si = flags & 0x01;  // 7141h: wildcards allowed
        break;
      case Shape::NameInSi:
        regs.si = name.offset;
        regs.bx = 0x0002;
        regs.dx = (flags & 0x01 ? 0x10 : 0) | ((flags >> 1) & 0x03);  // the action
        break;
      case Shape::TwoNames: {
        const FarPointer to = registered(input.Name(), unterminated);
        regs.es = to.segment;
        regs.di = to.offset;
        break;
      }
      case Shape::PathToBuffer:
        regs.si = name.offset;
        regs.cx = flags & 0x03;
        regs.es = answer_at.segment;
        regs.di = answer_at.offset;
        break;
      case Shape::IntoBuffer:
        regs.ds = answer_at.segment;
        regs.si = answer_at.offset;
        regs.dx = flags & 0x1F;
        break;
      case Shape::Drive: regs.dx = flags & 0x1F; break;
    }
    machine->Interrupt(0x21, regs);
    if ((regs.flags & kCarryFlag) != 0 && !IsDosError(regs.ax)) {
      std::fprintf(stderr, "service %04X answered error %u\n", service.ax, regs.ax);
      abort();
    }
    if ((regs.flags & kCarryFlag) == 0 && service.ax == 0x4E00) {
      ServiceRegisters next{};
      next.ax = 0x4F00;
      machine->Interrupt(0x21, next);
    }
  }
  machine.reset();  // every handle closed
  if (tree.Outside() != tree.before) {
    std::fprintf(stderr, "a change reached the host outside the writable drive\n");
    abort();
  }
  return 0;
}
