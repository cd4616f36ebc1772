-- SPDX-License-Identifier: MIT
-- A new session on the Dummy backend with one track and no plug-in, saved
-- and closed, for the file to be put on its track.
-- Environment: SESSION_DIR, SESSION_NAME, RATE, TRACK_CHANNELS (1 or 2).
local common = dofile(debug.getinfo(1, "S").source:match("^@(.*/)") .. "session_common.lua")
local rate, channels = tonumber(common.need("RATE")), tonumber(common.need("TRACK_CHANNELS"))

common.start_engine(rate)
assert(create_session(common.need("SESSION_DIR"), common.need("SESSION_NAME"), rate), "cannot create the session")
assert(Session:nominal_sample_rate() == rate, "the session runs at " .. Session:nominal_sample_rate())
-- The track's outputs are stereo either way, as a new track's in Ardour.
local tracks = Session:new_audio_track(channels, 2, nil, 1, "Track",
  ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
assert(tracks:size() == 1, "no track")
-- Ardour connects a new track to the master bus later, in a thread of its
-- own; connected here, the saved session holds the connection however
-- loaded the machine is.
local outputs, master = tracks:front():output(), Session:master_out():input()
for channel = 0, 1 do
  local output, input = outputs:audio(channel), master:audio(channel):name()
  assert(output:connect(input) == 0 and output:connected_to(input), "cannot connect output " .. channel)
end
assert(Session:save_state("", false, false, false, false, false) == 0, "cannot save the session")
close_session()
