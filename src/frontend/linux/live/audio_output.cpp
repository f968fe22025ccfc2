#include "frontend/linux/live/audio_output.h"

#include <SDL.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>

namespace host {
namespace {

// How far the queue runs ahead of the device: enough to bridge the gaps
// between two feeds of a busy machine, little enough to stay with the text.
constexpr uint32_t kLeadMs = kAudioLeadMs;
// A queue this long means the machine ran ahead: drop it and catch up.
constexpr uint32_t kMaxQueuedMs = 300;
// Samples this close to zero are the speaker at rest (the DC blocker's
// output decays to it): leaving some out is not heard.
constexpr int16_t kQuietLevel = 64;

// The sound libraries under SDL report a missing card on standard error,
// many lines of it: held back while the device is looked for, since the
// one line of notice says it all.
class QuietStandardError {
 public:
  QuietStandardError() : saved_(dup(2)) {
    const int null_fd = open("/dev/null", O_WRONLY);
    if (saved_ >= 0 && null_fd >= 0) dup2(null_fd, 2);
    if (null_fd >= 0) close(null_fd);
  }
  ~QuietStandardError() {
    if (saved_ >= 0) {
      dup2(saved_, 2);
      close(saved_);
    }
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_;
};

}  // namespace

size_t QuietSamplesToSkip(uint32_t queued_ms, const std::vector<int16_t>& samples,
                          uint32_t sample_rate_hz) {
  if (queued_ms <= kAudioMaxLagMs) return 0;
  const size_t excess = static_cast<size_t>(queued_ms - kAudioLeadMs) * sample_rate_hz / 1000;
  size_t skip = 0;
  while (skip < samples.size() && skip < excess &&
         (samples[skip] <= kQuietLevel && samples[skip] >= -kQuietLevel)) {
    ++skip;
  }
  return skip;
}

AudioOutput::~AudioOutput() {
  FinishOpening();
  Close();
}

bool AudioOutput::Open(uint32_t sample_rate_hz, std::string& notice) {
  // The launcher handles the signals itself.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  const QuietStandardError quiet;
  // The run goes on silent; the notice says how to ask for that.
  constexpr char kSilenceHint[] = " (--audio=off runs without sound and without this notice)";
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    notice = std::string("no sound: ") + SDL_GetError() + kSilenceHint;
    return false;
  }
  const char* driver = SDL_GetCurrentAudioDriver();
  if (driver == nullptr || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "disk") == 0) {
    notice = std::string("no sound: no sound device") + kSilenceHint;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(sample_rate_hz);
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 512;
  want.callback = nullptr;  // queued, not pulled
  SDL_AudioSpec have{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    notice = std::string("no sound: ") + SDL_GetError() + kSilenceHint;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  sample_rate_hz_ = sample_rate_hz;
  return true;
}

void AudioOutput::OpenInBackground(uint32_t sample_rate_hz) {
  if (opening_ || device_ != 0) return;
  // The thread starts with every signal blocked, so that the terminal's
  // handlers run on the main thread only.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  opened_.store(false);
  opener_ = std::thread([this, sample_rate_hz] {
    Open(sample_rate_hz, notice_);
    opened_.store(true, std::memory_order_release);
  });
  opening_ = true;
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

std::string AudioOutput::FinishOpening() {
  if (!opening_) return "";
  opener_.join();
  opening_ = false;
  return notice_;
}

uint32_t AudioOutput::QueuedMs() const {
  const uint32_t bytes = SDL_GetQueuedAudioSize(device_);
  return static_cast<uint32_t>(uint64_t{bytes} / 2 * 1000 / sample_rate_hz_);
}

void AudioOutput::Queue(const std::vector<int16_t>& samples) {
  // Until a background open is done the samples have nowhere to go.
  if (opening_ && !opened_.load(std::memory_order_acquire)) return;
  if (device_ == 0 || samples.empty()) return;
  uint32_t queued_ms = QueuedMs();
  if (queued_ms > kMaxQueuedMs) {
    SDL_ClearQueuedAudio(device_);
    queued_ms = 0;
  }
  if (queued_ms < kLeadMs / 4) {
    // Run dry (the start, or the machine fell behind): lead with silence.
    const std::vector<int16_t> lead(sample_rate_hz_ * (kLeadMs - queued_ms) / 1000, 0);
    SDL_QueueAudio(device_, lead.data(), static_cast<uint32_t>(lead.size() * 2));
  }
  // The device's pulls come in bursts, so the lead above is sometimes added
  // while the queue still holds enough; each time the sound would fall
  // further behind the text for good. Quiet samples bring it back.
  const size_t skip = QuietSamplesToSkip(queued_ms, samples, sample_rate_hz_);
  SDL_QueueAudio(device_, samples.data() + skip,
                 static_cast<uint32_t>((samples.size() - skip) * 2));
  if (!started_) {
    SDL_PauseAudioDevice(device_, 0);
    started_ = true;
  }
}

void AudioOutput::Drain(uint32_t max_ms) {
  FinishOpening();
  if (device_ == 0) return;
  for (uint32_t waited = 0; waited < max_ms && SDL_GetQueuedAudioSize(device_) > 0; waited += 10) {
    SDL_Delay(10);
  }
  Close();
}

void AudioOutput::Close() {
  FinishOpening();
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace host
