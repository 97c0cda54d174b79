# Prints, as JSON, the canonical decomposition field and the canonical
# combining class of every BMP code point from the Unicode 3.2 character
# database frozen in Python's standard library. generate.js keeps only the
# code points that Unicode 3.0 defines; for those the two fields did not change
# between 3.0 and 3.2 (generate.js checks the published totals).
import json
import unicodedata

db = unicodedata.ucd_3_2_0
out = {}
for cp in range(0x10000):
    ch = chr(cp)
    d = db.decomposition(ch)
    c = db.combining(ch)
    if d or c:
        out[cp] = [d, c]
print(json.dumps(out))
