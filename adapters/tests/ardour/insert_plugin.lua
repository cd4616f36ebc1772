-- SPDX-License-Identifier: MIT
-- Opens the session, inserts Quenvale on its track, sets the five parameters
-- and steps one of them by automation at a known frame, exports the session
-- while it is still open, then saves and closes it.
-- Environment: SESSION_DIR, SESSION_NAME, RATE, FORMAT (LV2, LADSPA or VST3),
-- PARAMETERS (five values), STEP_PARAMETER (0-based), STEP_VALUE, STEP_FRAME,
-- EXPORT_FILE, EXPORT_PRESET.
local common = dofile(debug.getinfo(1, "S").source:match("^@(.*/)") .. "session_common.lua")
local need = common.need
local function numbers(text)
  local values = {}
  for value in text:gmatch("%S+") do values[#values + 1] = tonumber(value) end
  return values
end
local rate = tonumber(need("RATE"))
local parameters = numbers(need("PARAMETERS"))
local step_parameter, step_value = tonumber(need("STEP_PARAMETER")), tonumber(need("STEP_VALUE"))
local step_frame = tonumber(need("STEP_FRAME"))

common.start_engine(rate)
assert(load_session(need("SESSION_DIR"), need("SESSION_NAME")), "cannot open the session")
-- The step, half a second in, falls inside a 1024-frame cycle at either
-- rate, so the plug-in sees it at an offset within a block.
assert(Session:get_block_size() == 1024, "the session runs cycles of " .. Session:get_block_size())
local track = Session:route_by_name("Track")
assert(not track:isnil(), "no track")

-- The one plug-in of the format whose name is Quenvale's, as Ardour's
-- plug-in manager found it on the format's search path.
local format = assert(ARDOUR.PluginType[need("FORMAT")], "no plug-in format " .. need("FORMAT"))
local found = {}
for info in ARDOUR.LuaAPI.list_plugins():iter() do
  if info.type == format and info.name:find("^Quenvale") then found[#found + 1] = info.unique_id end
end
assert(#found == 1, "Ardour finds " .. #found .. " Quenvale plug-ins as " .. need("FORMAT"))
local plugin = ARDOUR.LuaAPI.new_plugin(Session, found[1], format, "")
assert(not plugin:isnil(), "Ardour cannot instantiate " .. found[1])
assert(track:add_processor_by_index(plugin, 0, nil, true) == 0, "cannot insert the plug-in")
for index, value in ipairs(parameters) do
  assert(ARDOUR.LuaAPI.set_processor_param(plugin, index - 1, value), "cannot set parameter " .. index - 1)
end

-- The step: the set value up to the frame, the new one from it on, held
-- between the points rather than ramped.
local list = ARDOUR.LuaAPI.plugin_automation(plugin, step_parameter)
assert(not list:isnil(), "no automation for parameter " .. step_parameter)
local control = list:list()
control:set_interpolation(Evoral.InterpolationStyle.Discrete)
control:add(Temporal.timepos_t(0), parameters[step_parameter + 1], false, false)
control:add(Temporal.timepos_t(step_frame), step_value, false, false)
local port = plugin:to_insert():plugin(0):nth_parameter(step_parameter, true)
local automated = plugin:to_automatable():automation_control(
  Evoral.Parameter(ARDOUR.AutomationType.PluginAutomation, 0, port), false)
assert(not automated:isnil(), "no control for parameter " .. step_parameter)
automated:set_automation_state(ARDOUR.AutoState.Play)

-- 32-bit float WAV at the session's rate, no dither or normalisation: the
-- preset installed in the private configuration folder.
common.export_session(need("EXPORT_FILE"), need("EXPORT_PRESET"))

assert(Session:save_state("", false, false, false, false, false) == 0, "cannot save the session")
close_session()
