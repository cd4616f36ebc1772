-- SPDX-License-Identifier: MIT
-- A new session on the Dummy backend with one track and no plug-in, saved
-- and closed, for the file to be put on its track.
-- Environment: SESSION_DIR, SESSION_NAME, RATE, TRACK_CHANNELS (1 or 2).
local function need(name) return (assert(os.getenv(name), name .. " is not set")) end
local dir, name, rate = need("SESSION_DIR"), need("SESSION_NAME"), tonumber(need("RATE"))
local channels = tonumber(need("TRACK_CHANNELS"))

assert(AudioEngine:set_backend("None (Dummy)", "", "") ~= nil, "no Dummy backend")
AudioEngine:set_sample_rate(rate)
assert(AudioEngine:start(false) == 0, "the Dummy backend did not start")
assert(create_session(dir, name, rate), "cannot create the session")
assert(Session:nominal_sample_rate() == rate, "the session runs at " .. Session:nominal_sample_rate())
-- The track's outputs are stereo either way, as a new track's in Ardour.
local tracks = Session:new_audio_track(channels, 2, nil, 1, "Track",
  ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
assert(tracks:size() == 1, "no track")
assert(Session:save_state("", false, false, false, false, false) == 0, "cannot save the session")
close_session()
