#include "machine/pcsim/dos/handles.h"

#include <unistd.h>

#include "machine/pcsim/dos/text_view.h"

namespace pcsim::dos {

OpenFile::~OpenFile() {
  text_view.reset();  // its scan reads the descriptor until it is stopped
  if (fd >= 0) close(fd);
}

HandleTable::HandleTable() {
  auto console = std::make_shared<OpenFile>();
  console->kind = DeviceKind::Console;
  handles_[0] = console;
  handles_[1] = console;
  handles_[2] = console;
  auto aux = std::make_shared<OpenFile>();
  aux->kind = DeviceKind::Aux;
  handles_[3] = aux;
  auto printer = std::make_shared<OpenFile>();
  printer->kind = DeviceKind::Printer;
  printer->access = Access::Write;
  handles_[4] = printer;
}

OpenFile* HandleTable::Get(uint16_t handle) const {
  return handle < kHandleCount ? handles_[handle].get() : nullptr;
}

std::optional<uint16_t> HandleTable::Allocate(std::shared_ptr<OpenFile> file) {
  for (uint16_t h = 0; h < kHandleCount; ++h) {
    if (!handles_[h]) {
      handles_[h] = std::move(file);
      return h;
    }
  }
  return std::nullopt;
}

bool HandleTable::Close(uint16_t handle) {
  if (handle >= kHandleCount || !handles_[handle]) return false;
  handles_[handle].reset();
  return true;
}

namespace {

bool Denies(Sharing sharing, Access access) {
  switch (sharing) {
    case Sharing::DenyAll: return true;
    case Sharing::DenyWrite: return access != Access::Read;
    case Sharing::DenyRead: return access != Access::Write;
    default: return false;
  }
}

}  // namespace

// SHARE's table, for opens by the one program there is: compatibility-mode
// opens stand beside each other; a compatibility-mode open and an open with
// a sharing mode clash; two opens with sharing modes clash when either
// denies what the other does.
bool HandleTable::SharingAllows(dev_t device, ino_t inode, Access access, Sharing sharing) const {
  for (const auto& file : handles_) {
    if (!file || file->kind != DeviceKind::DiskFile) continue;
    if (file->host_device != device || file->host_inode != inode) continue;
    const bool old_compat = file->sharing == Sharing::Compatibility;
    const bool new_compat = sharing == Sharing::Compatibility;
    if (old_compat && new_compat) continue;
    if (old_compat != new_compat) return false;
    if (Denies(file->sharing, access) || Denies(sharing, file->access)) return false;
  }
  return true;
}

}  // namespace pcsim::dos
