#pragma once
// Where the data folder must be carried further once a file in it was written whole: in the
// browser the folder lives in memory, and a handler copies it to the page's persistent storage
// after each completed write. On the desktop nobody sets a handler and Written() does nothing.
#include <functional>

namespace Orbel::Storage {

// Tells the handler (when one is set) that a file of the data folder was completely written:
// the preference store, an analytics report, the reminder schedule. Main thread only.
void Written();
// Sets the handler (empty to remove it).
void SetWrittenHandler(std::function<void()> handler);

}  // namespace Orbel::Storage
