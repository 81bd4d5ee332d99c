// Stands in for the journal of launches until it is built: View > Journal does nothing yet.
#include "app/win32/main_form_win32.h"

void TMainForm::ShowJournal() {}
