-- SPDX-License-Identifier: MIT
-- Prints each Quenvale plug-in that Ardour's plug-in manager finds, as
-- "FORMAT NAME" lines. The manager lists plug-ins once a session is open:
-- a throwaway one in SESSION_DIR.
local common = dofile(debug.getinfo(1, "S").source:match("^@(.*/)") .. "session_common.lua")
common.start_engine(48000)
assert(create_session(common.need("SESSION_DIR"), "listing", 48000), "cannot create a session")
local formats = {}
for name, value in pairs({LV2 = ARDOUR.PluginType.LV2, LADSPA = ARDOUR.PluginType.LADSPA,
                          VST3 = ARDOUR.PluginType.VST3}) do
  formats[value] = name
end
for info in ARDOUR.LuaAPI.list_plugins():iter() do
  if info.name:find("^Quenvale") then print(formats[info.type] or "other", info.name) end
end
close_session()
