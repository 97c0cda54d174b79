"""The rate control an H.264 file was really encoded with, as x264 records it
in the file ("x264 - core ... options: ..."): "crf=15.0", "qp=0" (lossless),
"bitrate=..."; None when the file holds no x264 settings. Encode probes check
it so that a parameter string asking for one quality and getting another
cannot go unseen."""


def x264_rate_setting(path):
    with open(path, "rb") as f:
        data = f.read()
    start = data.find(b"x264 - core ")
    if start < 0:
        return None
    end = data.find(b"\0", start)
    text = data[start:end if end >= 0 else len(data)].decode("latin-1")
    values = dict(item.split("=", 1) for item in text.split(" ") if "=" in item)
    rc = values.get("rc")
    if rc == "crf":
        return "crf=" + values.get("crf", "")
    if rc == "cqp":
        return "qp=" + values.get("qp", "")
    if rc in ("abr", "cbr"):
        return "bitrate=" + values.get("bitrate", "")
    return "rc=" + str(rc)
