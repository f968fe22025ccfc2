// Live sound: the rendered speaker played through the sound card (SDL2's
// audio queue). Samples are queued as simulated time advances, which in a
// live run follows the wall clock, with a small lead so the device never
// runs dry between two feeds; the sound then lags the screen by that lead
// and no more.
//
// Without a sound device (SDL cannot start its audio, or only its dummy
// driver is there) the run is silent and says so once, naming the option
// that silences it.
//
// Looking for the device can take a tenth of a second or more (a sound
// server that does not answer): OpenInBackground does it on a thread of
// its own while the run starts, and the sound begins once it is open.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace host {

// How far ahead of the device the queue is kept, and the most it may hold
// before the sound counts as behind the text.
constexpr uint32_t kAudioLeadMs = 40;
constexpr uint32_t kAudioMaxLagMs = kAudioLeadMs + 60;

// How many of the first `samples` to leave out so that a queue holding
// `queued_ms` comes back to the lead: only quiet ones (the speaker at
// rest), so that no click or beep is lost; 0 while the queue is no longer
// than kAudioMaxLagMs.
size_t QuietSamplesToSkip(uint32_t queued_ms, const std::vector<int16_t>& samples,
                          uint32_t sample_rate_hz);

class AudioOutput {
 public:
  AudioOutput() = default;
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  // False, and `notice` says why, when there is no device to play on.
  bool Open(uint32_t sample_rate_hz, std::string& notice);
  // Open, on a thread of its own (signals are left to the main thread);
  // samples queued before the device is open are dropped.
  void OpenInBackground(uint32_t sample_rate_hz);
  // Waits for a background open to finish; its notice, if it failed.
  std::string FinishOpening();
  // Open, or being opened in the background: the sound may yet be played.
  // False once a background open has failed.
  bool is_open() const { return OpenerBusy() || device_ != 0; }
  // Open: what is queued now is played.
  bool playing() const { return !OpenerBusy() && device_ != 0; }
  // The most samples worth queueing at once: a longer stretch is more than
  // the queue keeps, and its start would only be dropped.
  size_t max_queued_samples() const {
    return static_cast<size_t>(sample_rate_hz_) * kAudioMaxLagMs / 1000;
  }

  void Queue(const std::vector<int16_t>& samples);
  // Lets the queued sound play out (at most `max_ms`), then closes.
  void Drain(uint32_t max_ms);
  void Close();

 private:
  uint32_t QueuedMs() const;
  // A background open that has not finished (device_ is the opener's
  // until then).
  bool OpenerBusy() const { return opening_ && !opened_.load(std::memory_order_acquire); }

  uint32_t device_ = 0;
  uint32_t sample_rate_hz_ = 0;
  bool started_ = false;
  std::thread opener_;
  bool opening_ = false;             // the opener started and not joined
  std::atomic<bool> opened_{false};  // the opener is done (device_ set, or not)
  std::string notice_;
};

}  // namespace host
