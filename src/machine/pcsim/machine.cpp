#include "machine/pcsim/machine.h"

#include <algorithm>

#include "machine/pcsim/clock.h"
#include "machine/pcsim/dos/dos_kernel.h"
#include "machine/pcsim/keyboard.h"
#include "machine/pcsim/layout.h"
#include "machine/pcsim/memory.h"
#include "machine/pcsim/speaker.h"
#include "machine/pcsim/video.h"

namespace pcsim {

namespace machine_detail {
Machine* current_machine = nullptr;
}  // namespace machine_detail

namespace {

using machine_detail::current_machine;

constexpr uint64_t kPaceSlackClocks = Clock::kPaceSlackUs * kTimerHz / 1'000'000;

// Marks the time inside a service that runs with interrupts enabled
// whatever the caller had: DOS, and the BIOS while it waits for a key.
class InterruptsOnInside {
 public:
  explicit InterruptsOnInside(bool& flag) : flag_(flag), before_(flag) { flag_ = true; }
  ~InterruptsOnInside() { flag_ = before_; }
  InterruptsOnInside(const InterruptsOnInside&) = delete;
  InterruptsOnInside& operator=(const InterruptsOnInside&) = delete;

 private:
  bool& flag_;
  bool before_;
};

}  // namespace

namespace {

std::unique_ptr<Memory> LaidOutMemory(const MachineSettings& settings) {
  auto memory = std::make_unique<Memory>();
  LayOutFixedMemory(*memory, settings);
  return memory;
}

}  // namespace

Machine::Machine(MachineSettings settings)
    : settings_(std::move(settings)),
      memory_(LaidOutMemory(settings_)),
      clock_(*memory_, settings_.start_ticks, settings_.real_time),
      speaker_(*this) {
  keyboard_ = std::make_unique<Keyboard>(*this);
  video_ = std::make_unique<Video>(*this);
  dos_ = std::make_unique<DosKernel>(*this);
  UpdatePlainWrites();
  const AccessCosts& period = settings_.period;
  port_cost_ = Clock::CostOfNs(period.port_access_ns);
  memory_cost_ = Clock::CostOfNs(period.memory_access_ns);
  bios_call_cost_ = Clock::CostOfNs(period.bios_call_ns);
  dos_call_cost_ = Clock::CostOfNs(period.dos_call_ns);
}

Machine::~Machine() {
  if (current_machine == this) current_machine = nullptr;
}

void Machine::AddObserver(MachineObserver* observer) {
  observers_.push_back(observer);
  if (observer->WatchesPortWrites()) {
    port_observers_.push_back(observer);
    if (observer->WatchesSpeakerPort()) speaker_port_observers_.push_back(observer);
  }
  UpdatePlainWrites();
}

void Machine::RemoveObserver(MachineObserver* observer) {
  std::erase(observers_, observer);
  std::erase(port_observers_, observer);
  std::erase(speaker_port_observers_, observer);
  UpdatePlainWrites();
}

void Machine::UpdatePlainWrites() {
  plain_writes_ = speaker_port_observers_.empty() && !speaker_.keeps_events();
}

uint16_t Machine::prefix_segment() const { return kPrefixSegment; }

void Machine::Charge(const ClockCost& cost) { clock_.Charge(cost); }

// Pacing comes first and the observers' OnIdle before the keys, so that a
// key the front end reads in OnIdle (typed while the machine slept) enters
// the buffer at this very boundary.
//
void Machine::ServiceBoundary() {
  const bool interrupts = interrupts_enabled_ || inside_service_;
  if (interrupts) clock_.DeliverTicks();
  // One reading of the wall clock unless the machine is to sleep; none
  // while simulated time is within the slack of the last reading, since
  // the wall clock has only gone on since (a typed byte's dozen service
  // calls then read it about once).
  if (!settings_.real_time || clock_.clocks() >= clock_.LastWallClocks() + kPaceSlackClocks) {
    const int64_t ahead_ns = clock_.AheadNs();
    if (ahead_ns > static_cast<int64_t>(Clock::kPaceSlackUs) * 1000) {
      Notify([](MachineObserver& o) { o.OnBeforeSleep(); });
      clock_.Pace();  // the observers may have slept: read again
    } else {
      clock_.PaceAhead(ahead_ns);
    }
  }
  const uint64_t tick = clock_.ticks_since_start();
  if (tick != last_idle_tick_) {
    last_idle_tick_ = tick;
    Notify([](MachineObserver& o) { o.OnIdle(); });
  }
  if (interrupts) keyboard_->DeliverDue(clock_.ticks_since_start());
  if (!interrupts) {
    clock_.SetQuietUntil(0);
    return;
  }
  // Until the next tick an access boundary has nothing to do: every tick
  // so far and the keys due with it are in, and the observers have had
  // their idle call for this tick. A real-time run need not look again
  // before simulated time could be more than the pacing slack ahead of the
  // wall clock: the wall clock has only gone on since this boundary read
  // it, so until then no access would sleep. The click burst's hundreds of
  // writes then read no clock.
  uint64_t quiet_until = (clock_.ticks_since_start() + 1) * kClocksPerTick;
  if (settings_.real_time) {
    quiet_until = std::min(quiet_until, clock_.LastWallClocks() + kPaceSlackClocks);
  }
  clock_.SetQuietUntil(quiet_until);
}

void Machine::WaitClocks(uint64_t clocks) {
  const uint64_t until = clock_.clocks() + clocks;
  while (clock_.clocks() < until) {
    const uint64_t next_tick = (clock_.ticks_since_start() + 1) * kClocksPerTick;
    clock_.AdvanceTo(std::min(until, next_tick));
    ServiceBoundary();
  }
}

bool Machine::WaitForHostInput() {
  if (!settings_.real_time) return false;
  // A tone left on must go on being fed to the sound card.
  if (speaker_.gate() && speaker_.data()) return false;
  bool blocked = false;
  for (MachineObserver* o : observers_) {
    if (o->OnWaitForHostInput()) {
      blocked = true;
      break;
    }
  }
  if (!blocked) return false;
  // The time the user took passed on the PC too, and all of it is past:
  // simulated time takes the wall clock's in one step, and the key read
  // meanwhile comes in at this boundary. Caught up tick by tick it would
  // be paced again, and the run would sleep as long as it had waited.
  clock_.AdvanceTo(clock_.clocks() + clock_.ClocksBehindWall());
  ServiceBoundary();
  return true;
}

// ---- Software interrupts -------------------------------------------------

void Machine::Interrupt(uint8_t number, ServiceRegisters& regs) {
  const ServiceRegisters in = regs;
  clock_.NoteAccess();
  Charge(number == 0x21 ? dos_call_cost_ : bios_call_cost_);
  // The boundaries of a service, as of any access: inside the quiet
  // nothing is due.
  AccessBoundary();
  if (stand_in_ && stand_in_(number, regs)) {
    const uint64_t now = clock_.clocks();
    Notify([&](MachineObserver& o) { o.OnInterrupt(number, in, regs, now); });
    return;
  }
  try {
    switch (number) {
      case 0x10: video_->Int10(regs); break;
      case 0x16: {
        InterruptsOnInside bios(inside_service_);
        keyboard_->Int16(regs);
        break;
      }
      case 0x21: {
        InterruptsOnInside dos(inside_service_);
        dos_->Int21(regs);
        AccessBoundary();
        break;
      }
      case 0x2F: Multiplex(regs); break;
      default: break;  // nothing installed: the vector points at an IRET
    }
  } catch (const ProgramEnded&) {
    const uint64_t now = clock_.clocks();
    Notify([&](MachineObserver& o) { o.OnInterrupt(number, in, regs, now); });
    throw;
  }
  AccessBoundary();
  if (observers_.empty()) return;
  const uint64_t now = clock_.clocks();
  Notify([&](MachineObserver& o) { o.OnInterrupt(number, in, regs, now); });
}

// INT 2Fh AX=160Ah, the Windows version: a Windows DOS box answers AX=0,
// BX=version (major in BH), CX=3 (enhanced mode); plain DOS has no
// handler and leaves the registers as they were.
void Machine::Multiplex(ServiceRegisters& regs) {
  if (regs.ax == 0x160A && settings_.host == HostKind::WindowsDosBox) {
    regs.ax = 0;
    regs.bx = settings_.windows_version;
    regs.cx = 3;
  }
}

// ---- Ports ----------------------------------------------------------------

void Machine::PortWrite8(uint16_t port, uint8_t value, uint64_t now) {
  if (speaker_.PortWrite8(port, value, now)) return;
  video_->PortWrite8(port, value);
}

// An open bus reads all ones.
uint8_t Machine::PortRead8(uint16_t port) {
  uint8_t value = 0xFF;
  if (speaker_.PortRead8(port, value)) return value;
  if (video_->PortRead8(port, value)) return value;
  return 0xFF;
}

uint8_t Machine::InPort8(uint16_t port) {
  clock_.NoteAccess();
  Charge(port_cost_);
  const uint8_t value = PortRead8(port);
  AccessBoundary();
  return value;
}

uint16_t Machine::InPort16(uint16_t port) {
  clock_.NoteAccess();
  Charge(port_cost_);
  const uint8_t low = PortRead8(port);
  const uint8_t high = PortRead8(static_cast<uint16_t>(port + 1));
  AccessBoundary();
  return MakeWord(high, low);
}

void Machine::OutPort8Slow(uint16_t port, uint8_t value) {
  const uint64_t now = clock_.clocks();
  PortWrite8(port, value, now);
  const std::vector<MachineObserver*>& told =
      port == Speaker::kSystemControl ? speaker_port_observers_ : port_observers_;
  for (MachineObserver* o : told) o->OnPortWrite(port, value, 8, now);
  AccessBoundary();
}

// A 16-bit OUT writes the low byte to the port and the high byte to the
// next one: at an index register that sets one register with one write.
void Machine::OutPort16(uint16_t port, uint16_t value) {
  clock_.NoteAccess();
  Charge(port_cost_);
  const uint64_t now = clock_.clocks();
  PortWrite8(port, LowByte(value), now);
  PortWrite8(static_cast<uint16_t>(port + 1), HighByte(value), now);
  for (MachineObserver* o : port_observers_) o->OnPortWrite(port, value, 16, now);
  AccessBoundary();
}

// ---- Far memory -------------------------------------------------------------

uint8_t Machine::ReadFar8(uint16_t segment, uint16_t offset) {
  Charge(memory_cost_);
  AccessBoundary();
  return memory_->ReadFar8(segment, offset);
}

uint16_t Machine::ReadFar16(uint16_t segment, uint16_t offset) {
  Charge(memory_cost_);
  AccessBoundary();
  const uint8_t low = memory_->ReadFar8(segment, offset);
  const uint8_t high = memory_->ReadFar8(segment, static_cast<uint16_t>(offset + 1));
  return MakeWord(high, low);
}

void Machine::WriteFar8(uint16_t segment, uint16_t offset, uint8_t value) {
  Charge(memory_cost_);
  memory_->WriteFar8(segment, offset, value);
  AccessBoundary();
}

void Machine::WriteFar16(uint16_t segment, uint16_t offset, uint16_t value) {
  Charge(memory_cost_);
  memory_->WriteFar8(segment, offset, LowByte(value));
  memory_->WriteFar8(segment, static_cast<uint16_t>(offset + 1), HighByte(value));
  AccessBoundary();
}

// ---- The rest of the interface ---------------------------------------------

void Machine::InterruptsOff() { interrupts_enabled_ = false; }

void Machine::InterruptsOn() {
  interrupts_enabled_ = true;
  ServiceBoundary();  // what was held back comes in now
}

void Machine::SpendOtherDelayLoop(int16_t count) {
  if (count < 1) return;
  delay_count_ = count;
  delay_cost_ = Clock::CostOfNs(uint64_t{settings_.period.delay_loop_iteration_ns} *
                                static_cast<uint64_t>(count));
  clock_.ChargeDelay(delay_cost_);
}

FarPointer Machine::AddressOf(void* buffer, uint16_t size) {
  return memory_->Register(buffer, size);
}

void Machine::ExitProgram(uint8_t code) { throw ProgramEnded{code, ""}; }

void Machine::EndRun(uint8_t code, const std::string& reason) { throw ProgramEnded{code, reason}; }

void SetCurrentMachine(Machine* machine) { current_machine = machine; }

int RunProgram(Machine& machine, void (*program)(uint16_t prefix_segment), std::string* reason) {
  struct Restore {
    Machine* previous;
    ~Restore() { SetCurrentMachine(previous); }
  } restore{CurrentMachine()};
  SetCurrentMachine(&machine);
  if (reason != nullptr) reason->clear();
  machine.clock().SyncWallClock();
  try {
    machine.ServiceBoundary();  // keys due at tick 0 are there from the start
    program(machine.prefix_segment());
  } catch (const ProgramEnded& ended) {
    if (reason != nullptr) *reason = ended.reason;
    return ended.code;
  }
  return 0;  // the entry returned: a program that falls off its end exits 0
}

}  // namespace pcsim
