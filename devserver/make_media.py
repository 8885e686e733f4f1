#!/usr/bin/env python3
"""Generates the house-ad media of every campaign in the catalogue with ffmpeg, at build time:

  <slug>.mp4  a 4 s portrait clip, H.264 + AAC, the game's name over a moving backdrop
  <slug>.gif  an animated end card (looping, 12 frames) carrying a GIF comment block
  <slug>.png  the 128 x 128 icon

usage: make_media.py CATALOGUE FONT OUT_DIR
Nothing generated is committed; the build runs this when the catalogue or this script changes.
"""
import json
import os
import subprocess
import sys


def ffmpeg(*args):
    cmd = ["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", *args]
    result = subprocess.run(cmd, capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit("make_media: ffmpeg failed: " + " ".join(cmd) + "\n" + result.stderr)


def text_filter(font, text, size, y, color="white"):
    # drawtext takes its text through a file, so any character of a game name is safe.
    return (f"drawtext=fontfile='{font}':textfile='{text}':fontsize={size}:fontcolor={color}"
            f":x=(w-text_w)/2:y={y}:borderw=3:bordercolor=black@0.35")


def add_gif_comment(path, comment):
    """Insert a comment extension block right after the header and colour table."""
    data = bytearray(open(path, "rb").read())
    if data[:6] not in (b"GIF87a", b"GIF89a"):
        sys.exit("make_media: " + path + " is not a GIF")
    packed = data[10]
    offset = 13 + (3 * (2 << (packed & 7)) if packed & 0x80 else 0)
    payload = comment.encode("utf-8")
    block = bytearray(b"\x21\xfe")
    for i in range(0, len(payload), 255):
        chunk = payload[i:i + 255]
        block += bytes([len(chunk)]) + chunk
    block += b"\x00"
    data[:6] = b"GIF89a"
    data[offset:offset] = block
    open(path, "wb").write(bytes(data))


def make_campaign(c, font, out):
    slug = c["slug"]
    name = c.get("gameName", {}).get("English", slug)
    tagline = c.get("tagline", {}).get("English", "")
    color = c.get("color", "0x3366cc")
    accent = c.get("accent", "0xffffff")
    name_file = os.path.join(out, slug + ".name.txt")
    tag_file = os.path.join(out, slug + ".tag.txt")
    open(name_file, "w", encoding="utf-8").write(name)
    open(tag_file, "w", encoding="utf-8").write(tagline)

    video = os.path.join(out, slug + ".mp4")
    ffmpeg("-f", "lavfi", "-i", f"color=c={color}:s=360x640:r=30:d=4",
           "-f", "lavfi", "-i", "sine=frequency=523:sample_rate=44100:duration=4",
           "-vf", ",".join([
               f"drawbox=x='mod(t*90\\,360)':y=0:w=60:h=ih:color={accent}@0.35:t=fill",
               f"drawbox=x=0:y='ih-mod(t*160\\,ih)':w=iw:h=40:color=white@0.25:t=fill",
               text_filter(font, name_file, 40, "h*0.38"),
               text_filter(font, tag_file, 18, "h*0.50"),
           ]),
           "-c:v", "libx264", "-pix_fmt", "yuv420p", "-profile:v", "baseline", "-preset", "veryfast",
           "-c:a", "aac", "-b:a", "64k", "-shortest", "-movflags", "+faststart", video)

    gif = os.path.join(out, slug + ".gif")
    ffmpeg("-f", "lavfi", "-i", f"color=c={color}:s=256x256:r=8:d=1.5",
           "-vf", ",".join([
               f"drawbox=x=0:y='mod(t*170\\,256)':w=iw:h=48:color={accent}@0.5:t=fill",
               text_filter(font, name_file, 26, "h*0.42"),
               "split[a][b];[a]palettegen=max_colors=64[p];[b][p]paletteuse",
           ]),
           "-loop", "0", gif)
    add_gif_comment(gif, f"{name} end card, made by the Strap & Go dev server")

    icon = os.path.join(out, slug + ".png")
    ffmpeg("-f", "lavfi", "-i", f"color=c={color}:s=128x128:d=1",
           "-vf", ",".join([
               f"drawbox=x=12:y=12:w=104:h=104:color={accent}@0.45:t=fill",
               text_filter(font, name_file, 16, "h*0.42"),
           ]),
           "-frames:v", "1", icon)
    os.remove(name_file)
    os.remove(tag_file)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    catalogue, font, out = sys.argv[1:]
    os.makedirs(out, exist_ok=True)
    campaigns = json.load(open(catalogue, encoding="utf-8"))["campaigns"]
    for c in campaigns:
        make_campaign(c, os.path.abspath(font), out)
    open(os.path.join(out, ".stamp"), "w").write("\n".join(c["slug"] for c in campaigns) + "\n")


if __name__ == "__main__":
    main()
