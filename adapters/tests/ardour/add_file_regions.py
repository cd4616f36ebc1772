# SPDX-License-Identifier: MIT
"""Puts a file on a track of a saved, closed Ardour session, as Ardour's import
does: the file's channels, as mono sources in the session's audio files
folder, one whole-file region and its copy on the track's playlist at frame
0, and the session's range around it. ardour7-lua cannot import (the import
lives in the editor), so the tests write what an import leaves in the session
file. The region's fades are off, so that the file plays as it is.

Usage: add_file_regions.py SESSION_FILE TRACK FRAMES SOURCE.wav...
"""
import sys
import xml.etree.ElementTree as ET

# Ardour 7's positions on the audio timeline are in superclock ticks.
SUPERCLOCK_PER_SECOND = 282240000


def main(session_path, track, frames, sources):
    tree = ET.parse(session_path)
    session = tree.getroot()
    rate = int(session.get("sample-rate"))
    end = "a%d" % (int(frames) * SUPERCLOCK_PER_SECOND // rate)
    # A length is a distance with the position it is measured from.
    length = end + "@a0"
    next_id = int(session.get("id-counter"))

    def new_id():
        nonlocal next_id
        next_id += 1
        return str(next_id)

    playlist = session.find("Playlists/Playlist[@name='%s']" % track)
    if playlist is None:
        sys.exit("no playlist for track %s in %s" % (track, session_path))
    source_ids = []
    for path in sources:
        source_id = new_id()
        source_ids.append(source_id)
        ET.SubElement(session.find("Sources"), "Source", {
            "name": path.rsplit("/", 1)[-1], "type": "audio", "flags": "", "id": source_id,
            "captured-for": "", "channel": "0", "origin": path, "natural-position": "a0"})

    def region(whole_file):
        attributes = {
            "name": track, "id": new_id(), "type": "audio", "start": "a0", "length": length,
            "position": "a0", "sync-position": "a0", "ancestral-start": "a0", "ancestral-length": length,
            "stretch": "1", "shift": "1", "layering-index": "0", "whole-file": whole_file, "muted": "0", "opaque": "1",
            "channels": str(len(sources)), "scale-amplitude": "1", "envelope-active": "0",
            "default-fade-in": "0", "default-fade-out": "0", "fade-in-active": "0", "fade-out-active": "0"}
        for channel, source_id in enumerate(source_ids):
            attributes["source-%d" % channel] = source_id
            attributes["master-source-%d" % channel] = source_id
        return attributes

    ET.SubElement(session.find("Regions"), "Region", region("1"))
    ET.SubElement(playlist, "Region", region("0"))
    ET.SubElement(session.find("Locations"), "Location", {
        "id": new_id(), "name": "session", "start": "a0", "end": end, "flags": "IsSessionRange",
        "locked": "0", "timestamp": "0", "cue": "0"})
    session.set("id-counter", str(next_id + 1))
    tree.write(session_path, encoding="UTF-8", xml_declaration=True)


if __name__ == "__main__":
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:])
