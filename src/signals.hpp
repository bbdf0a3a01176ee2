// How a run ends when it is told to stop: a Ctrl-C, a kill or a hangup
// leaves neither the progress line on the terminal nor the file's blocks
// asked for past its end on the disk, and the run still ends by the
// signal that stopped it, so that its caller sees what it sent.
#pragma once

namespace dmatrix {

// POSIX: SIGINT, SIGTERM and SIGHUP erase the progress line (if shown)
// and give back the blocks reserved past dmatrix.txt's end (if any), then
// end the run by the same signal, the default disposition back and the
// signal raised again.  A signal the caller ignores (a script's
// background job ignores SIGINT) stays ignored, and one it handles
// itself is left alone.  Windows: on a console, Ctrl-C and Ctrl-Break
// erase the line, and the system's own handler ends the run as it would
// without this one (there is no reserve there to give back).
void end_cleanly_on_signals();

}  // namespace dmatrix
