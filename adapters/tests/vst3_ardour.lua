-- SPDX-License-Identifier: MIT
-- Run by ardour7-lua: a session on the Dummy backend, Quenvale's VST3 plug-in
-- made as Ardour makes it for a track, and what Ardour shows of it: one line
-- per parameter (index, lower, upper, default, whole steps, toggle) and one
-- per preset label it was asked about (the label, found or not).
-- Environment: SESSION_DIR, a folder that does not exist yet; PRESET_LABELS,
-- a file of labels, one a line.
AudioEngine:set_backend("None (Dummy)", "", "")
local session = create_session(os.getenv("SESSION_DIR"), "vst3", 48000)
assert(session, "no session")
local processor = ARDOUR.LuaAPI.new_plugin(session, "Quenvale", ARDOUR.PluginType.VST3, "")
assert(not processor:isnil(), "Ardour made no Quenvale VST3 plug-in")
local plugin = processor:to_insert():plugin(0)
for i = 0, plugin:parameter_count() - 1 do
  local _, d = plugin:get_parameter_descriptor(i, ARDOUR.ParameterDescriptor())
  print(string.format("param %d %d %d %d %s %s", i, d[2].lower, d[2].upper, d[2].normal,
                      tostring(d[2].integer_step), tostring(d[2].toggled)))
end
for label in io.lines(os.getenv("PRESET_LABELS")) do
  local preset = plugin:preset_by_label(label)
  print(string.format("preset %s %s", label, tostring(preset ~= nil and preset.valid)))
end
close_session()
