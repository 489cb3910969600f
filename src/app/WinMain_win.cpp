// The program's entry. The start words are ASCII, so the command line in
// the system's code page compares the same as any other form of it.
#include "app/MessageLoop_win.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int showCommand)
{
    return RunVelmora(instance, commandLine, showCommand);
}
