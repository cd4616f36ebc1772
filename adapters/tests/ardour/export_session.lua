-- SPDX-License-Identifier: MIT
-- Opens a saved session and exports it, as insert_plugin.lua exports it
-- before closing it.
-- Environment: SESSION_DIR, SESSION_NAME, RATE, EXPORT_FILE, EXPORT_PRESET.
local common = dofile(debug.getinfo(1, "S").source:match("^@(.*/)") .. "session_common.lua")
common.start_engine(tonumber(common.need("RATE")))
assert(load_session(common.need("SESSION_DIR"), common.need("SESSION_NAME")), "cannot open the session")
common.export_session(common.need("EXPORT_FILE"), common.need("EXPORT_PRESET"))
close_session()
