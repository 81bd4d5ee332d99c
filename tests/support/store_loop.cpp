// Stores the window placement into the settings file named by its argument, again and again
// with new values (Top=i, Left=-i, Height=i+1, Width=i+2), until it is killed. One byte on
// standard output says the stores are about to begin, a second one that the first has finished.
#include <unistd.h>

#include "config/window_pos.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  if (write(STDOUT_FILENO, "r", 1) != 1) return 3;
  for (int i = 0;; i = (i + 1) % 1000000) {
    WriteWindowPos(argv[1], TWindowBounds{.Left = -i, .Top = i, .Width = i + 2, .Height = i + 1});
    if (i == 0 && write(STDOUT_FILENO, "s", 1) != 1) return 3;
  }
}
