// SPDX-License-Identifier: MIT
// Fontconfig for the picture's labels. A machine without fontconfig's own
// configuration file would have fontconfig print an error on stderr of a run
// that succeeds; there the fonts of the usual font folders are used without it.
#pragma once

namespace quenvale {

// Call before the first text is drawn.
void set_up_fonts();

} // namespace quenvale
