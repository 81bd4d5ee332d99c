// The form over a session in the same process, as the tests make it: the program's own table
// of calls, held by the form. Never part of the window's part, which meets a session only
// through the table the program hands it.
#include <memory>

#include "app/main_form.h"
#include "app/window_calls.h"

TMainForm::TMainForm(ReportSession& session, QWidget* parent)
    : TMainForm(std::make_shared<SessionWindowCalls>(session), parent) {}

TMainForm::TMainForm(std::shared_ptr<SessionWindowCalls> calls, QWidget* parent) : TMainForm(calls->Calls(), parent) {
  owned_calls_ = std::move(calls);
}
