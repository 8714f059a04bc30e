// Key messages taken by a wait that pumps messages.
//
// The page builder's visit to a program's home address and the browser's
// document wait pump messages through the forms library's loop, not the
// toolkit's. Without the toolkit's key translation there, a key pressed
// during such a wait skipped the window's accelerators, mnemonics and
// traversal: Alt+H reached the menu bar (opening Help) while a wait ran
// and pressed the Home button otherwise, and F1, Tab or Escape did nothing.
// Routing the forms loop's key messages through the display makes every
// key act the same way whichever loop takes it.
#pragma once

namespace ql::Quillory::WaitKeys {

// Offers every key message the forms library's loop takes on this thread to
// the current display's key translation first. Idempotent.
void route();

// Ends the routing (the window that asked for it is going).
void unroute();

}  // namespace ql::Quillory::WaitKeys
