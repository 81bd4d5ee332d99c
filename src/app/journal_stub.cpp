// Stands in for the journal of launches until it is built: View > Journal does nothing yet.
#include "app/main_form.h"

void TMainForm::ShowJournal() {}
