#!/usr/bin/env python3
"""Writes a large slideshow project (UTF-8 with BOM, CR LF) and, beside it,
the answers the project queries must give for it, computed here on their own.

usage: make_big_project.py PROJECT EXPECTED [SLIDES]
       make_big_project.py --format9 PROJECT [SLIDES]

With --format9 it writes a pre-5.0 project (format 9) instead: per slide a
main picture, two comment lines, a group, and an old picture, text and
button, as the reader of old projects meets them.
"""
import sys


def write_format9(path, slides):
    out = ["[main]", "MinorVersion=9", "opt_scr_width=1280", "opt_scr_height=720",
           "opt_slidescount=%d" % slides, "opt_usetimer=1", "opt_timerint=4", "opt_fx_enable=1",
           "opt_fx_time=1000", "opt_fx_effectscount=2", "opt_fx_eff2=12", "opt_bname=C:\\Buttons\\b.png",
           "opt_font.name=Arial", "opt_font.size=20", "opt_MainShadowLength=12", "opt_cpbuttons_count=2",
           "opt_cpbutton1=First slide", "opt_cpbutton2=Exit", "opt_scrpercent=90", ""]
    for n in range(1, slides + 1):
        out += ["[Slide%d]" % n, "Picture=C:\\Photos\\IMG_%04d.jpg" % n, "CommentsCount=2",
                "Comment1=Slide %d" % n, "Comment2=Second line of slide %d" % n,
                "UsePersonal=%d" % (n % 2), "Pers_Timing=1", "Time=%d" % (3 + n % 4), "TimeMS=250",
                "GroupsCount=1", "Group1_Left=50,5", "Group1_Top=25", "Group1_Width=300", "Group1_Height=200",
                "ObjectsCount=3",
                "Object1_Style=Picture", "object1_PictureFN=C:\\Photos\\IMG_%04d.jpg" % n,
                "object1_Left=10", "object1_Top=20", "object1_Width=200", "object1_Height=100", "object1_Group=0",
                "Object2_Style=Text", "object2_Left=100", "object2_Top=500", "object2_Width=300",
                "object2_Height=60", "object2_TextCount=1", "object2_Text1=Caption %d" % n, "object2_Font_Size=24",
                "Object3_Style=Button", "object3_Left=20", "object3_Top=600", "object3_Width=120",
                "object3_Height=40", "object3_Caption=Next", "object3_action=2", ""]
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write("\ufeff" + "\r\n".join(out))


if sys.argv[1] == "--format9":
    write_format9(sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 500)
    sys.exit(0)

project_path, expected_path = sys.argv[1], sys.argv[2]
slides = int(sys.argv[3]) if len(sys.argv) > 3 else 2000
clips = 50
tracks, items_per_track = 3, 10

lines = []
add = lines.append
expected = {}


def guid(n):
    return "{%08X-0000-4000-8000-%012X}" % (n, n)


# [Main] with the soundtrack: some items have a GUID, some an empty one,
# some none at all.
add("[Main]")
add("minorversion=34")
add("globalversion=1")
add("opt_scr_width=1280")
add("opt_scr_height=720")
add("projectname=Big")
add("opt_Pass=")
add("object Music:Music")
restored = 0
music_files = 0
for t in range(tracks):
    add("  object Track%d:TMusicTrack" % (t + 1))
    add("    IsMute=%d" % (1 if t == 2 else 0))
    restored += 1  # tracks carry no GUID key
    for i in range(items_per_track):
        n = t * items_per_track + i
        add("    object Item%d:TMusicItem" % (n + 1))
        if n % 3 == 0:
            add("      GUID=%s" % guid(n + 1))
        elif n % 3 == 1:
            add("      GUID=")
            restored += 1
        else:
            restored += 1
        add("      FileName=/music/song%d.mp3" % (n + 1))
        add("      Duration=%d" % (60000 + n))
        music_files += 1
        add("    end")
    add("  end")
add("end")
add("object TheEffect:AnEffect")
add("  time=2000")
add("end")
add("")
expected["restored_guids"] = restored
expected["music_files"] = music_files

# [Tracks]: clip j is muted when j is even.
add("[Tracks]")
for j in range(clips):
    add("object Clip%d:VideoClip" % (j + 1))
    add("  ClipGUID=%s" % guid(100000 + j))
    add("  ClipCaption=Clip %d" % (j + 1))
    add("  FileName=/clips/clip%d.mp4" % (j + 1))
    add("  Mute=%d" % (1 if j % 2 == 0 else 0))
    add("end")
add("")

files_listed = 0
stabilize = 0
non_static = 0
non_static_ignoring_delays = 0
first_use = {}
ends = []
total = 0
main_videos = 0
for s in range(1, slides + 1):
    add("[Slide%d]" % s)
    add("SlideID=")
    add("KFSD=0")
    add("object Container:Root")
    kind = s % 3
    moving = s % 5 == 0
    delayed = s % 11 == 0
    if kind == 0:
        clip = (s // 3) % clips
        first_use.setdefault(clip, s)
        add("  object Main:Video")
        add("    GUID=%s" % guid(s))
        add("    ClipGUID=%s" % guid(100000 + clip).lower())
        add("    FileName=")
        add("    ImageIndex=1")
        files_listed += 1
        main_videos += 1
    elif kind == 1:
        add("  object img%d:Image" % s)
        add("    ImageName=/media/img%d.jpg" % s)
        add("    ImageIndex=1")
        files_listed += 1
    else:
        add("  object Main:Video")
        add("    FileName=/media/vid%d.mp4" % s)
        add("    ImageIndex=1")
        add("    Mute=1")
        if s % 10 == 2:
            add("    DoStabilize=1")
            add("    StartVideoTime=%d" % (s * 10))
            add("    Duration=3000")
            stabilize += 1
        files_listed += 1
        main_videos += 1
    if delayed:
        add("    DeltaTime1=250")
    add("    object KeyPoint1:KeyPoint")
    add("      Origin=SlideBegin")
    add("    end")
    if moving:
        add("    object KeyPoint2:KeyPoint")
        add("      Origin=SlideEnd")
        add("    end")
    add("  end")
    if s % 7 == 0:
        add("  object Caption:Text")
        add("    ImageName=/text/t%d.png" % s)
        add("    Rasterize=1")
        add("  end")
        files_listed += 1
    add("end")
    add("object TheEffect:AnEffect")
    add("  ref=default")
    add("end")
    add("")
    if moving or delayed:
        non_static += 1
    if moving:
        non_static_ignoring_delays += 1
    duration = 3000 + (s % 4) * 500
    total += duration
    ends.append(total)

add("[Times]")
for s, end in enumerate(ends, 1):
    add("opt_synchpos%d=%d" % (s, end))
add("opt_slidescount=%d" % slides)

expected["slides"] = slides
expected["files_listed"] = files_listed
expected["stabilize"] = stabilize
expected["non_static"] = non_static
expected["non_static_ignoring_delays"] = non_static_ignoring_delays
expected["main_videos"] = main_videos
expected["show_length"] = total
probe = 7
k = first_use[probe]
expected["clip7_start"] = 0 if k == 1 else ends[k - 2]
expected["clip7_first_slide"] = k
expected["audible_video"] = int(any(s % 3 == 0 and ((s // 3) % clips) % 2 == 1 for s in range(1, slides + 1)))
expected["clip7_uses"] = sum(1 for s in range(1, slides + 1) if s % 3 == 0 and (s // 3) % clips == probe)

with open(project_path, "wb") as f:
    f.write(b"\xef\xbb\xbf" + "\r\n".join(lines).encode("utf-8") + b"\r\n")
with open(expected_path, "w") as f:
    for key in sorted(expected):
        f.write("%s=%d\n" % (key, expected[key]))
