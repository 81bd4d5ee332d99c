// The journal's records as the window part reaches them: through the program's table of calls,
// which reads the output folder and stores the baseline.
#pragma once

#include <memory>

#include "app/window_part.h"
#include "view/journal_model.h"

/// Whether program's window offers the journal.
bool SeamOffersJournal(const TarvelProgramCalls& program);

/// The journal's source over program's calls, which outlive it.
std::unique_ptr<view::JournalSource> SeamJournalSource(const TarvelProgramCalls& program);
