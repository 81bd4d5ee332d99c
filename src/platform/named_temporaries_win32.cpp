#include "platform/named_temporaries.h"

namespace platform {

// Not listed on Windows yet: its named temporary files are removed by their owners alone.
void RemoveNamedTemporaries() {}

void RemoveNamedTemporariesOnSignals() {}

}  // namespace platform
