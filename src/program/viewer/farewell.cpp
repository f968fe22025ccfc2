#include "program/runtime/console.h"
#include "program/runtime/operations.h"
#include "program/runtime/records.h"
#include "program/viewer/banner.h"
#include "program/viewer/colors.h"
#include "program/viewer/display.h"
#include "program/viewer/keyboard.h"
#include "program/viewer/screens.h"
#include "program/viewer/viewer.h"

void ShowFarewell() {
  // In the typing screen, wherever the typing left the cursor. The ESC
  // that led here is dropped, so the wait needs a new key.
  ConsoleSetColor(kGreen);
  DiscardKeys();
  ConsoleEndLine();
  ConsoleEndLine();
  ConsoleWrite("PRESS ANY KEY TO RETURN TO SYSTEM.");
  ConsoleEndLine();
  ConsoleWrite(">");
  ConsoleSetColor(kLightGreen);
  ConsoleGetKey();

  CloseFile(ViewedFile);
  SetCursorShape(kCursorUnderline);
  ConsoleSetMode(3);  // also ends the 30-row timing
  ConsoleSetBackground(kBlack);
  ConsoleSetColor(kGrey);
  ConsoleClear();

  ConsoleEndLine();
  WriteBannerTitle();
  WriteBannerCredit();
  ConsoleEndLine();
  ConsoleSetColor(kGrey);
  ConsoleWrite("Bye!");
  ConsoleEndLine();

  // Nothing typed during the farewell reaches the command line.
  DiscardKeys();
  ExitProgram(0);
}
