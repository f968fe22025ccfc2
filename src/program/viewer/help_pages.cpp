#include <cstdint>

#include "program/runtime/console.h"
#include "program/runtime/records.h"
#include "program/viewer/banner.h"
#include "program/viewer/colors.h"
#include "program/viewer/screens.h"

namespace {

// A help page as a list of steps. A step with a colour sets it first; a
// step without one keeps the colour of the step before.
enum class HelpAction : uint8_t { Write, EndLine, BannerTitle, BannerCredit };

constexpr int8_t kSameColor = -1;

struct HelpStep {
  HelpAction action;
  int8_t color;
  const char* text;
};

constexpr HelpStep Text(int8_t color, const char* text) { return {HelpAction::Write, color, text}; }
constexpr HelpStep Text(const char* text) { return {HelpAction::Write, kSameColor, text}; }
constexpr HelpStep EndLine(int8_t color = kSameColor) {
  return {HelpAction::EndLine, color, nullptr};
}
constexpr HelpStep kBannerTitle = {HelpAction::BannerTitle, kSameColor, nullptr};
constexpr HelpStep kBannerCredit = {HelpAction::BannerCredit, kSameColor, nullptr};

constexpr HelpStep kPageOne[] = {
    EndLine(),  // row 1
    kBannerTitle,
    kBannerCredit,
    EndLine(),  // row 4
    Text(kGrey, "Hi there! Have you ever wondered why futuristic computers in stupid movies"),
    EndLine(),
    Text("and games always display text slowly, char after char, with beep after each"),
    EndLine(),
    Text("one, and in green on black? Have you ever wanted your PC to do it? You didn't?"),
    EndLine(),
    Text("Try it, anyway! Tickwave will display any text file in exactly such a way -"),
    EndLine(),
    Text("green on black, char after char, with sounds. On VGA it will use special 80x30"),
    EndLine(),
    Text("text mode which looks very nice. On other cards, standard text mode will be"),
    EndLine(),
    Text("used. PC honker is used to generate sound. While reading the text, you may"),
    EndLine(),
    Text("press ESC to quit."),
    EndLine(),
    EndLine(),  // row 13
    Text(kGrey, "Program usage: "),
    Text(kLightGreen, "TICKWAVE.EXE"),
    Text(kLightMagenta, " file_to_display"),
    Text(kYellow, " speed_to_display_text_with"),
    EndLine(),
    EndLine(kGrey),  // row 15
    Text(kGrey, "You may use three parameters to set the speed: "),
    Text(kLightRed, "S"),
    Text(kGrey, " (slowest), "),
    EndLine(),
    Text(kLightRed, "M"),
    Text(kGrey, " (middle - default), "),
    Text(kLightRed, "F"),
    Text(kGrey, " (fastest)."),
    EndLine(),
    Text(kGrey, "You may also change the speeed of displaying text while reading it. To do"),
    EndLine(),
    Text("it, simply press an appropriate key when the text is displayed."),
    EndLine(),
    Text(kGrey, "Key "),
    Text(kLightRed, "1"),
    Text(kGrey, " turns on the slowest speed. Key "),
    Text(kLightRed, "2"),
    Text(kGrey, " turns on the default middle speed."),
    EndLine(),
    Text(kGrey, "Key "),
    Text(kLightRed, "3"),
    Text(kGrey, " turns on the fastest speed."),
    EndLine(),
    EndLine(),  // row 22
    Text(kLightCyan, "Press space to continue."),
    EndLine(),
};

// Page 2 is drawn after a clear in the colours page 1 left (7 on 0).
constexpr HelpStep kPageTwo[] = {
    EndLine(),  // row 1
    Text(kGrey, "Tickwave is free software; it comes with no warranty. It reads the file"),
    EndLine(),
    Text("it types and writes nothing into it, but it sets the file's attributes"),
    EndLine(),
    Text("to archive only, so a read-only, hidden or system file loses them."),
    EndLine(),
    EndLine(),  // row 5
    Text(kLightGreen, "Published with its sources."),
    EndLine(),
    EndLine(),  // row 7
    Text(kWhite, "Write to the Tickwave developers with your ideas."),
    // Fourteen line ends: the first ends the contact line, rows 9-21 stay
    // empty.
    // clang-format off
    EndLine(), EndLine(), EndLine(), EndLine(), EndLine(), EndLine(), EndLine(),
    EndLine(), EndLine(), EndLine(), EndLine(), EndLine(), EndLine(), EndLine(),
    // clang-format on
    Text(kLightCyan, "Press space to continue."),
    EndLine(),
};

template <unsigned N>
void ShowSteps(const HelpStep (&steps)[N]) {
  for (const HelpStep& step : steps) {
    if (step.color != kSameColor) ConsoleSetColor(static_cast<uint8_t>(step.color));
    switch (step.action) {
      case HelpAction::Write: ConsoleWrite(step.text); break;
      case HelpAction::EndLine: ConsoleEndLine(); break;
      case HelpAction::BannerTitle: WriteBannerTitle(); break;
      case HelpAction::BannerCredit: WriteBannerCredit(); break;
    }
  }
}

// Only the space continues. The console gives an extended key as 0 and
// then its scan code, so a key with scan code 32 (Alt+D) continues too.
void WaitForSpace() {
  ConsoleSetColor(kGrey);
  while (ConsoleGetKey() != ' ') {
  }
}

}  // namespace

void ShowHelp() {
  ConsoleSetColor(kGrey);
  ConsoleSetBackground(kBlack);
  ConsoleClear();
  ShowSteps(kPageOne);
  WaitForSpace();

  ConsoleClear();
  ShowSteps(kPageTwo);
  WaitForSpace();
  ExitProgram(0);
}
