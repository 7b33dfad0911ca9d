// A recorded session (play --record): read line by line as `huddle replay` reads it, bounded
// per line and in total. Replaying needs the build that made it, so the read is the target.
#include "FuzzSupport.h"
#include "app/Replay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::Setup();
    std::string error;
    CheckRecording(std::string_view(reinterpret_cast<const char*>(data), size), "session.rec", error);
    return 0;
}
