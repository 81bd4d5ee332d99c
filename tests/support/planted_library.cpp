// What another user would put under the name of the window's part: says so when it is loaded.
#include <unistd.h>

namespace {

[[gnu::constructor]] void SayPlantedLibraryRan() {
  static const char kSaid[] = "planted library ran\n";
  (void)!write(2, kSaid, sizeof kSaid - 1);
}

}  // namespace
