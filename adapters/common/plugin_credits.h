// SPDX-License-Identifier: MIT
// Who holds the plug-ins' copyright and under which licence, as both formats'
// metadata names them; LICENSE at the top of the tree is the full text.
#pragma once

namespace quenvale::adapter {

inline constexpr const char *copyright_holder = "The Quenvale authors";
// An SPDX identifier: LV2 names the licence by its spdx.org address.
inline constexpr const char *license_id = "MIT";
// LADSPA's one Copyright field, for hosts that show it as it stands.
inline constexpr const char *copyright_notice = "Copyright (c) The Quenvale authors, MIT License";

} // namespace quenvale::adapter
