#include "platform/runtime/console.h"
#include "platform/runtime/operations.h"
#include "platform/runtime/records.h"
#include "viewer/banner.h"
#include "viewer/display.h"
#include "viewer/keyboard.h"
#include "viewer/screens.h"
#include "viewer/viewer.h"

void ShowFarewell() {
  // In the typing screen, wherever the typing left the cursor. The ESC
  // that led here is dropped, so the wait needs a new key.
  ConsoleSetColor(2);
  DiscardKeys();
  ConsoleEndLine();
  ConsoleEndLine();
  ConsoleWrite("PRESS ANY KEY TO RETURN TO SYSTEM.");
  ConsoleEndLine();
  ConsoleWrite(">");
  ConsoleSetColor(10);
  ConsoleGetKey();

  CloseFile(ViewedFile);
  SetCursorShape(kCursorUnderline);
  ConsoleSetMode(3);  // also ends the 30-row timing
  ConsoleSetBackground(0);
  ConsoleSetColor(7);
  ConsoleClear();

  ConsoleEndLine();
  WriteBannerTitle();
  WriteBannerCredit();
  ConsoleEndLine();
  ConsoleSetColor(7);
  ConsoleWrite("Bye!");
  ConsoleEndLine();

  // Nothing typed during the farewell reaches the command line.
  DiscardKeys();
  ExitProgram(0);
}
