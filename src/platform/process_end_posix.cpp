/*
 * Ends through _exit; wait reports only the low eight bits, 256 as 0.
 */
#include "platform/process_end.h"

#include <unistd.h>

namespace platform {

void EndProcessNow(int exit_code) { _exit(exit_code); }

}  // namespace platform
