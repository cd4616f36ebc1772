-- SPDX-License-Identifier: MIT
-- What the test's session scripts share, loaded with
--   local common = dofile(debug.getinfo(1, "S").source:match("^@(.*/)") .. "session_common.lua")
local common = {}

-- The environment variable NAME, which the calling check sets.
function common.need(name)
  return (assert(os.getenv(name), name .. " is not set"))
end

-- The Dummy backend at RATE, with cycles of 1024 frames.
function common.start_engine(rate)
  assert(AudioEngine:set_backend("None (Dummy)", "", "") ~= nil, "no Dummy backend")
  AudioEngine:set_sample_rate(rate)
  assert(AudioEngine:set_buffer_size(1024) == 0, "the Dummy backend takes no 1024-frame cycles")
  assert(AudioEngine:start(false) == 0, "the Dummy backend did not start")
end

-- Exports the open session's range to PATH (a .wav) through the export
-- preset whose id is PRESET.
function common.export_session(path, preset)
  local export = Session:simple_export()
  export:set_folder(path:match("^(.*)/[^/]*$"))
  export:set_name(path:match("([^/]*)%.wav$"))
  export:set_range(Session:current_start_sample(), Session:current_end_sample())
  assert(export:set_preset(preset), "no export preset " .. preset)
  assert(export:run_export(), "the export failed")
end

return common
