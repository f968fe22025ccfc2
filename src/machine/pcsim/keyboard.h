// The keyboard: the BIOS keyboard buffer (0040:001E-003D, head 001A, tail
// 001C), INT 16h, and the keys waiting to come in from the host or a script.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "machine/pcsim/settings.h"

struct ServiceRegisters;

namespace pcsim {

class Machine;

// A key as the BIOS stores it: scan code in the high byte, character in the
// low byte (0 for an extended key). Ctrl+Break is the word 0000h.
using KeyWord = uint16_t;

struct ScriptedKey {
  KeyWord key;
  // Timer tick of simulated time since the program's start at which the
  // key enters the buffer; nullopt: when the program next waits for a key.
  std::optional<uint64_t> at_tick;
};

// The last tick a scripted key may name: a simulated week, so that a
// recording's script cannot make it run for ever.
constexpr uint64_t kMaxScriptedTick = 7 * uint64_t{kTicksPerDay};

// The exit code of a run that waits for a key that can never come.
constexpr uint8_t kOutOfKeysExitCode = 3;

// Parses a --keys list ("a,ESC@40,SPACE"); false and a message on error
// (an unknown key, a tick past kMaxScriptedTick).
bool ParseKeyList(const std::string& list, std::vector<ScriptedKey>& keys, std::string& error);
// The key word of one key name (a printable character, ESC, F1, ...).
std::optional<KeyWord> KeyWordByName(const std::string& name);

// A BIOS for the 101-key keyboard stores every key in one buffer and
// translates it as it hands it out, by the call that asks:
//
// - AH=00h/01h, the calls of the 84-key keyboard, report only its keys.
//   A key that only the enhanced calls report is taken from the buffer and
//   dropped (nullopt): a scan code above 84h (F11, F12, their shifted
//   forms, Ctrl with the cursor keys and the keypad) or a combination the
//   keyboard marks with the character F0h (Alt with Backspace, Tab, Enter
//   and the like). The grey keys' E0h marker becomes 00h (48E0h reads as
//   the arrow's 4800h), and the keypad's Enter and slash (scan code E0h)
//   read as the main keys' 1C0Dh and 352Fh.
// - AH=10h/11h report every key as stored, with the F0h marker cleared.
std::optional<KeyWord> KeyForOldCalls(KeyWord stored);
KeyWord KeyForEnhancedCalls(KeyWord stored);

class Keyboard {
 public:
  explicit Keyboard(Machine& machine);

  // Keys in list order: a timed key waits for its tick, an untimed key for
  // the program's next wait, and the keys behind it wait with it.
  void Script(std::vector<ScriptedKey> keys);
  bool script_empty() const { return script_.empty(); }
  // A key from the live host keyboard: enters the buffer at the next
  // service boundary.
  void PushHostKey(KeyWord key);
  // Whether host keys can come (interactive runs); when false, a wait for a
  // key with nothing scripted ends a headless run (kOutOfKeysExitCode).
  void set_host_input(bool live) { host_input_ = live; }
  // The reason given when a run ends that way (the front end words it as
  // its user gave, or did not give, the keys).
  void set_out_of_keys_reason(std::string reason) { out_of_keys_reason_ = std::move(reason); }

  // Moves due keys into the BIOS buffer (called at service boundaries):
  // host keys, and scripted keys from the head of the script up to the
  // first untimed or not yet due one. A full buffer drops them.
  void DeliverDue(uint64_t ticks_since_start);
  size_t pending_host_keys() const { return host_keys_.size(); }
  bool host_keys_waiting() const { return !host_keys_.empty(); }

  // BIOS buffer operations on 0040:001A/001C within the buffer that
  // 0040:0080/0082 bound (a full buffer drops the key, as the BIOS does
  // with a beep; the buffer holds 15 keys). BufferPut is a key coming from
  // the keyboard: Ctrl+Break (0000h) also sets the break flag.
  bool BufferPut(KeyWord key);
  std::optional<KeyWord> BufferPeek() const;
  std::optional<KeyWord> BufferTake();

  // INT 16h.
  void Int16(ServiceRegisters& regs);

 private:
  // INT 16h AH=00h with an empty buffer: the next untimed key, time passes
  // to the next timed one, live host input is awaited; with none of these
  // the run ends (code 3).
  void WaitForKey();
  // AH=00h: waits again after each key it drops. AH=01h: the dropped keys
  // leave the buffer; nullopt when no key the old calls report is left.
  KeyWord TakeForOldCall();
  std::optional<KeyWord> PeekForOldCall();
  struct Bounds {
    uint16_t start, end;
  };
  Bounds BufferBounds() const;
  uint16_t Next(uint16_t pointer) const;
  bool StoreKey(KeyWord key);

  Machine& machine_;
  std::deque<ScriptedKey> script_;
  std::deque<KeyWord> host_keys_;
  bool host_input_ = false;
  std::string out_of_keys_reason_ = "the program waits for a key and the key list is exhausted";
};

}  // namespace pcsim
