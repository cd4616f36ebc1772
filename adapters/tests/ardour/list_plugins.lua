-- SPDX-License-Identifier: MIT
-- Prints each Quenvale plug-in that Ardour's plug-in manager finds, as
-- "FORMAT NAME" lines. The manager lists plug-ins once a session is open:
-- a throwaway one in SESSION_DIR.
local dir = (assert(os.getenv("SESSION_DIR"), "SESSION_DIR is not set"))
assert(AudioEngine:set_backend("None (Dummy)", "", "") ~= nil, "no Dummy backend")
AudioEngine:set_sample_rate(48000)
assert(AudioEngine:start(false) == 0, "the Dummy backend did not start")
assert(create_session(dir, "listing", 48000), "cannot create a session")
local formats = {}
for name, value in pairs({LV2 = ARDOUR.PluginType.LV2, LADSPA = ARDOUR.PluginType.LADSPA,
                          VST3 = ARDOUR.PluginType.VST3}) do
  formats[value] = name
end
for info in ARDOUR.LuaAPI.list_plugins():iter() do
  if info.name:find("^Quenvale") then print(formats[info.type] or "other", info.name) end
end
close_session()
