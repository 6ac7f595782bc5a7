// For a presenter whose toolkit uses fontconfig in the same process.
#pragma once

namespace mfc {

// Another part of the process (a toolkit) uses fontconfig as well: from now
// on shutting the fonts down (ShutdownFonts, and at exit) releases only the
// drawing layer's own configuration and leaves fontconfig's global state to
// its other users (finishing it under them aborts the process at exit).
void ShareFontconfig();

}  // namespace mfc
