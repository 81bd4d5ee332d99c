// The journal over a report session: the records in its output folder, read as the launch
// insight reads records, and the baseline kept in its settings file. No GUI, so both shells
// (and the tests) hand it to their JournalController.
#pragma once

#include <memory>

#include "view/journal_model.h"

class ReportSession;

/// Whether session's window offers the journal: records kept in an output folder.
bool SessionOffersJournal(const ReportSession& session);

/// The records of session's output folder and its settings file, for the journal; session
/// outlives it.
std::unique_ptr<view::JournalSource> SessionJournalSource(const ReportSession& session);
