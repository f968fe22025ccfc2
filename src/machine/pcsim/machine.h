// The simulated PC: one single-threaded machine behind the program's
// machine interface (platform/machine.h).
//
// The program's machine:: calls reach the machine made current with
// SetCurrentMachine. Every call advances simulated time by the period
// machine's cost, lets due timer ticks and keys "interrupt", and then is
// answered by the component that owns it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "machine/pcsim/clock.h"
#include "machine/pcsim/settings.h"
#include "machine/pcsim/speaker.h"

namespace pcsim {

class Memory;
class Keyboard;
class Video;
class DosKernel;

// Thrown through the program's frames when it ends: by INT 21h AH=4Ch or
// machine::ExitProgram (code = the program's exit code), or by the machine
// itself (a headless run waiting for a key that will never come: code 3).
struct ProgramEnded {
  uint8_t code;
  std::string reason;  // empty for the program's own exit
};

// What a host front end or a test can watch. All callbacks run on the
// machine's one thread, in the middle of a program call.
class MachineObserver {
 public:
  virtual ~MachineObserver() = default;
  // A software interrupt, with the registers before and after.
  virtual void OnInterrupt(uint8_t /*number*/, const ServiceRegisters& /*in*/,
                           const ServiceRegisters& /*out*/, uint64_t /*clocks*/) {}
  // Whether OnPortWrite is wanted (asked once, when the observer is
  // added): one that says no leaves the click burst's 400 writes a byte on
  // the machine's quick path.
  virtual bool WatchesPortWrites() const { return true; }
  // A port write (width 8 or 16).
  virtual void OnPortWrite(uint16_t /*port*/, uint16_t /*value*/, uint8_t /*width*/,
                           uint64_t /*clocks*/) {}
  // Whether OnPortWrite wants the speaker's port 61h too, the click burst's
  // hundreds of writes a byte (asked once, when the observer is added; an
  // 8-bit write of 61h is then never told to it): with no observer that
  // wants them (and no speaker events kept) such a write takes the
  // machine's short way.
  virtual bool WatchesSpeakerPort() const { return true; }
  // The program is about to wait for a key (INT 16h AH=00h or 10h).
  virtual void OnKeyWait() {}
  // Called often (at least once per timer tick of simulated time, and while
  // the machine waits): the real-time front end draws, reads its terminal
  // and feeds audio here.
  virtual void OnIdle() {}
  // A real-time run is about to sleep until the wall clock catches up
  // with simulated time: what the program has drawn should be shown now,
  // not after the sleep.
  virtual void OnBeforeSleep() {}
  // A real-time run waits for a key with nothing else to do (the speaker
  // silent, no scripted key due): a front end that can block until its
  // input is ready, or a signal comes, does so here, takes what came, and
  // returns true. The machine then takes the wall clock's time as the
  // present simulated time. False: the machine waits tick by tick.
  virtual bool OnWaitForHostInput() { return false; }
};

class Machine {
 public:
  explicit Machine(MachineSettings settings);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  const MachineSettings& settings() const { return settings_; }
  Memory& memory() { return *memory_; }
  Clock& clock() { return clock_; }
  Keyboard& keyboard() { return *keyboard_; }
  Video& video() { return *video_; }
  Speaker& speaker() { return speaker_; }
  DosKernel& dos() { return *dos_; }

  void AddObserver(MachineObserver* observer);
  void RemoveObserver(MachineObserver* observer);

  // For tests that play a host answering as no simulated DOS does: sees
  // every software interrupt first, and answers it by returning true
  // (false leaves it to the machine). Empty: none.
  using InterruptStandIn = std::function<bool(uint8_t number, ServiceRegisters& regs)>;
  void SetInterruptStandIn(InterruptStandIn stand_in) { stand_in_ = std::move(stand_in); }

  // The program-facing side, as machine:: forwards it.
  void Interrupt(uint8_t number, ServiceRegisters& regs);
  uint8_t InPort8(uint16_t port);
  uint16_t InPort16(uint16_t port);
  // Inline: the click burst writes port 61h 400 times a byte, and in a
  // headless run with nothing watching such a write, inside the quiet and
  // with the timer gate off (so that no count restarts), is a few stores.
  // Anything else goes out of line.
  void OutPort8(uint16_t port, uint8_t value) {
    clock_.NoteAccess();
    clock_.Charge(port_cost_);
    if (port == Speaker::kSystemControl && (value & Speaker::kGateBit) == 0 && plain_writes_ &&
        clock_.quiet()) [[likely]] {
      speaker_.WriteControlGateOff(value);
      return;
    }
    OutPort8Slow(port, value);
  }
  void OutPort16(uint16_t port, uint16_t value);
  uint8_t ReadFar8(uint16_t segment, uint16_t offset);
  uint16_t ReadFar16(uint16_t segment, uint16_t offset);
  void WriteFar8(uint16_t segment, uint16_t offset, uint8_t value);
  void WriteFar16(uint16_t segment, uint16_t offset, uint16_t value);
  void InterruptsOff();
  void InterruptsOn();
  bool interrupts_enabled() const { return interrupts_enabled_; }
  // The program's empty counting loop: its time on the period machine
  // passes (delay_loop_iteration_ns a count), with no access and no
  // boundary: what falls due meanwhile comes in at the next access, as a
  // real PC's interrupts would come in the middle of the loop.
  // Inline: the click burst calls it 400 times.
  void SpendDelayLoop(int16_t count) {
    // delay_count_ is never below 1, so one compare finds the common case.
    if (count != delay_count_) [[unlikely]]
      return SpendOtherDelayLoop(count);
    clock_.ChargeDelay(delay_cost_);
  }
  FarPointer AddressOf(void* buffer, uint16_t size);
  [[noreturn]] void ExitProgram(uint8_t code);

  // Segment of the program segment prefix the machine laid out.
  uint16_t prefix_segment() const;

  // Ends the run from inside the machine (throws ProgramEnded).
  [[noreturn]] void EndRun(uint8_t code, const std::string& reason);

  // Lets due ticks and keys in (deferred while the program has interrupts
  // off, except inside DOS and the BIOS key wait, which turn them on), gives observers their
  // OnIdle once per timer tick, and paces a real-time run; called at every
  // service boundary and while waiting.
  void ServiceBoundary();

  // Lets `clocks` of simulated time pass as a BIOS busy wait does: tick by
  // tick, with a service boundary at each (keys arrive, observers idle).
  void WaitClocks(uint64_t clocks);

  // In a real-time run with the speaker silent: lets a front end block
  // until host input is ready (OnWaitForHostInput), then sets simulated
  // time to the wall clock's in one step (never slept off). False, having
  // waited for nothing, when no front end blocks.
  bool WaitForHostInput();

  // A key pushed by the host: the next access lets it in.
  void NoteHostKey() { clock_.EndQuiet(); }

  // Whether a port write has anyone to tell: the speaker keeps its events,
  // or an observer watches port writes (worked out again when either
  // changes).
  void UpdatePlainWrites();

  // For components: the observers, to report to.
  template <typename F>
  void Notify(F&& f) {
    for (MachineObserver* o : observers_) f(*o);
  }

 private:
  void Charge(const ClockCost& cost);
  // The boundary of a port or memory access. A headless run has nothing to
  // do there between two timer ticks once a boundary of the tick has let
  // everything in with interrupts on: ticks, scripted keys and idle calls
  // all come with a tick, so the many accesses in between (the click
  // burst's 400 writes) pass at once. A key the host pushes meanwhile ends
  // the quiet (NoteHostKey); a real-time run's quiet ends sooner, where
  // it might have to sleep to pace.
  void AccessBoundary() {
    if (clock_.quiet()) return;
    ServiceBoundary();
  }
  // OutPort8 past its charge, for any other port, with observers, with
  // the speaker's events kept, or at the end of the quiet.
  void OutPort8Slow(uint16_t port, uint8_t value);
  // SpendDelayLoop for a length other than the last one's (out of line,
  // so that the common loop saves no registers).
  void SpendOtherDelayLoop(int16_t count);
  void Multiplex(ServiceRegisters& regs);  // INT 2Fh
  void PortWrite8(uint16_t port, uint8_t value, uint64_t now);
  uint8_t PortRead8(uint16_t port);

  MachineSettings settings_;
  // The clock and the speaker by value: the inline port write reaches
  // them without a load of their address.
  std::unique_ptr<Memory> memory_;
  Clock clock_;
  Speaker speaker_;
  std::unique_ptr<Keyboard> keyboard_;
  std::unique_ptr<Video> video_;
  std::unique_ptr<DosKernel> dos_;
  std::vector<MachineObserver*> observers_;
  std::vector<MachineObserver*> port_observers_;          // those of them that watch port writes
  std::vector<MachineObserver*> speaker_port_observers_;  // and of those, port 61h's too
  InterruptStandIn stand_in_;
  bool interrupts_enabled_ = true;
  bool inside_service_ = false;
  uint64_t last_idle_tick_ = 0;
  // The period machine's costs, as clocks.
  ClockCost port_cost_;
  ClockCost memory_cost_;
  ClockCost bios_call_cost_;
  ClockCost dos_call_cost_;
  // The last delay loop's length (0 before the first, never below 1 after)
  // and cost (the viewer uses one length).
  int16_t delay_count_ = 0;
  ClockCost delay_cost_;
  // No observer of port 61h's writes and no speaker events: the inline
  // port write tells no one.
  bool plain_writes_ = true;
};

// The machine that machine:: calls reach (none: they abort). Read inline:
// the program's every port write goes through it.
namespace machine_detail {
extern Machine* current_machine;
}
void SetCurrentMachine(Machine* machine);
inline Machine* CurrentMachine() { return machine_detail::current_machine; }

// Runs `program` (the program's entry, given the PSP segment) on the
// machine until it ends; returns the exit code. `reason` receives the
// machine's reason when the machine ended the run itself.
int RunProgram(Machine& machine, void (*program)(uint16_t prefix_segment),
               std::string* reason = nullptr);

}  // namespace pcsim
