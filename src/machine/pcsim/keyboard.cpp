#include "machine/pcsim/keyboard.h"

#include "machine/machine.h"
#include "machine/pcsim/bios_data.h"
#include "machine/pcsim/clock.h"
#include "machine/pcsim/machine.h"
#include "machine/pcsim/memory.h"

namespace pcsim {

namespace {

constexpr uint8_t kLastOldScanCode = 0x84;
constexpr uint8_t kEnhancedMarker = 0xF0;  // character of an Alt/Ctrl combination
constexpr uint8_t kGreyKeyMarker = 0xE0;   // character of a grey cursor key
constexpr uint8_t kKeypadScanCode = 0xE0;  // scan code of keypad Enter and slash

}  // namespace

std::optional<KeyWord> KeyForOldCalls(KeyWord stored) {
  const uint8_t scan = HighByte(stored);
  const uint8_t character = LowByte(stored);
  if (scan == kKeypadScanCode) {
    const bool enter = character == 0x0D || character == 0x0A;
    return MakeWord(enter ? 0x1C : 0x35, character);
  }
  if (scan > kLastOldScanCode || (scan != 0 && character == kEnhancedMarker)) return std::nullopt;
  if (scan != 0 && character == kGreyKeyMarker) return MakeWord(scan, 0);
  return stored;
}

KeyWord KeyForEnhancedCalls(KeyWord stored) {
  const uint8_t scan = HighByte(stored);
  if (scan != 0 && LowByte(stored) == kEnhancedMarker) return MakeWord(scan, 0);
  return stored;
}

Keyboard::Keyboard(Machine& machine) : machine_(machine) {}

void Keyboard::Script(std::vector<ScriptedKey> keys) { script_.assign(keys.begin(), keys.end()); }

void Keyboard::PushHostKey(KeyWord key) { host_keys_.push_back(key); }

void Keyboard::DeliverDue(uint64_t ticks_since_start) {
  while (!host_keys_.empty()) {
    BufferPut(host_keys_.front());
    host_keys_.pop_front();
  }
  while (!script_.empty() && script_.front().at_tick &&
         *script_.front().at_tick <= ticks_since_start) {
    BufferPut(script_.front().key);
    script_.pop_front();
  }
}

// The keyboard interrupt's part of a key: Ctrl+Break also sets bit 7 of
// the break flag at 0040:0071, where DOS looks for it.
bool Keyboard::BufferPut(KeyWord key) {
  if (key == 0x0000) {
    Memory& m = machine_.memory();
    m.SetByte(bda::At(bda::kBreakFlag),
              static_cast<uint8_t>(m.Byte(bda::At(bda::kBreakFlag)) | 0x80));
  }
  return StoreKey(key);
}

// ---- The BIOS keyboard buffer ----------------------------------------------
// A ring of words in segment 40h between the offsets at 0080h and 0082h
// (001Eh-003Dh by default); head 001Ah is the next key to read, tail 001Ch
// the next free place. One slot always stays free: head == tail is empty.

Keyboard::Bounds Keyboard::BufferBounds() const {
  const Memory& m = machine_.memory();
  Bounds b{m.Word(bda::At(bda::kKeyBufferStart)), m.Word(bda::At(bda::kKeyBufferStop))};
  if (b.start >= b.end || b.end - b.start < 4) b = {bda::kKeyBufferFirst, bda::kKeyBufferEnd};
  return b;
}

uint16_t Keyboard::Next(uint16_t pointer) const {
  const Bounds b = BufferBounds();
  const uint16_t next = static_cast<uint16_t>(pointer + 2);
  return next >= b.end ? b.start : next;
}

bool Keyboard::StoreKey(KeyWord key) {
  Memory& m = machine_.memory();
  const uint16_t tail = m.Word(bda::At(bda::kKeyTail));
  const uint16_t next = Next(tail);
  if (next == m.Word(bda::At(bda::kKeyHead))) return false;
  m.SetWord(bda::At(tail), key);
  m.SetWord(bda::At(bda::kKeyTail), next);
  return true;
}

std::optional<KeyWord> Keyboard::BufferPeek() const {
  const Memory& m = machine_.memory();
  const uint16_t head = m.Word(bda::At(bda::kKeyHead));
  if (head == m.Word(bda::At(bda::kKeyTail))) return std::nullopt;
  return m.Word(bda::At(head));
}

std::optional<KeyWord> Keyboard::BufferTake() {
  std::optional<KeyWord> key = BufferPeek();
  if (key) {
    Memory& m = machine_.memory();
    m.SetWord(bda::At(bda::kKeyHead), Next(m.Word(bda::At(bda::kKeyHead))));
  }
  return key;
}

// ---- INT 16h ---------------------------------------------------------------

void Keyboard::WaitForKey() {
  machine_.Notify([](MachineObserver& o) { o.OnKeyWait(); });
  while (!BufferPeek()) {
    if (!script_.empty() && !script_.front().at_tick) {
      BufferPut(script_.front().key);
      script_.pop_front();
      machine_.ServiceBoundary();  // timed keys right behind it may be due
    } else if (!script_.empty()) {
      // Tick by tick, so that a real-time front end keeps drawing and
      // playing while the machine waits for the key's tick.
      // Saturated: a tick too far for the clock is never due, and never wraps
      // to one that is.
      const uint64_t tick = *script_.front().at_tick;
      const uint64_t due = tick > UINT64_MAX / kClocksPerTick ? UINT64_MAX : tick * kClocksPerTick;
      const uint64_t now = machine_.clock().clocks();
      machine_.WaitClocks(due > now ? due - now : 0);
      machine_.ServiceBoundary();
    } else if (host_input_ || !host_keys_.empty()) {
      // A live front end blocks until the user types; otherwise, or with
      // keys already on their way, a tick at a time.
      if (!host_keys_.empty() || !machine_.WaitForHostInput()) machine_.WaitClocks(kClocksPerTick);
    } else {
      machine_.EndRun(kOutOfKeysExitCode, out_of_keys_reason_);
    }
  }
}

KeyWord Keyboard::TakeForOldCall() {
  for (;;) {
    if (!BufferPeek()) WaitForKey();
    if (std::optional<KeyWord> key = KeyForOldCalls(*BufferTake())) return *key;
  }
}

std::optional<KeyWord> Keyboard::PeekForOldCall() {
  while (std::optional<KeyWord> stored = BufferPeek()) {
    if (std::optional<KeyWord> key = KeyForOldCalls(*stored)) return key;
    BufferTake();
  }
  return std::nullopt;
}

void Keyboard::Int16(ServiceRegisters& regs) {
  switch (HighByte(regs.ax)) {
    case 0x00:  // wait for a key and take it
      regs.ax = TakeForOldCall();
      break;
    case 0x10:
      if (!BufferPeek()) WaitForKey();
      regs.ax = KeyForEnhancedCalls(*BufferTake());
      break;
    case 0x01:  // is a key there? ZF set: none; else AX = key, left in place
    case 0x11: {
      const bool enhanced = HighByte(regs.ax) == 0x11;
      std::optional<KeyWord> key = enhanced ? BufferPeek() : PeekForOldCall();
      if (key) {
        regs.ax = enhanced ? KeyForEnhancedCalls(*key) : *key;
        regs.flags &= static_cast<uint16_t>(~kZeroFlag);
      } else {
        regs.flags |= kZeroFlag;
      }
      break;
    }
    case 0x02:  // shift flags
      SetLowByte(regs.ax, machine_.memory().Byte(bda::At(bda::kShiftFlags)));
      break;
    case 0x12:  // extended shift flags
      regs.ax = machine_.memory().Byte(bda::At(bda::kShiftFlags));
      break;
    case 0x05:  // store key CX: AL=0 stored, 1 buffer full
      SetLowByte(regs.ax, StoreKey(regs.cx) ? 0 : 1);
      break;
    default: break;
  }
}

}  // namespace pcsim
