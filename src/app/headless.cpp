#include "app/headless.h"

void RunHeadless(ReportSession& session) { session.RunWithoutWindow(); }
