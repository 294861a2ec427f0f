# Writes OUT.swf: SECONDS at 12 fps with an uncompressed 44.1 kHz stream of exactly one frame
# (3675 samples) a block, silent but for a 440 Hz burst of 20 ms at the start of every twelfth
# frame, for bench/preview/sync.sh.
# Usage: python3 bench/preview/sync-movie.py OUT.swf SECONDS
import struct, sys, math
out, seconds = sys.argv[1], int(sys.argv[2])
fps, rate, per = 12, 44100, 3675
def tag(code, body):
    if len(body) >= 63: return struct.pack('<HI', (code << 6) | 63, len(body)) + body
    return struct.pack('<H', (code << 6) | len(body)) + body
# 16-bit, mono, 44 kHz, little-endian uncompressed (codec 3)
fmt = (3 << 4) | (3 << 2) | (1 << 1) | 0
body = tag(9, b'\xff\xff\xff') + tag(45, bytes([(3 << 2) | 2, fmt]) + struct.pack('<H', per))
n = seconds * fps
for f in range(n):
    # a 440 Hz tone burst in the first 20 ms of every twelfth frame, silence between
    s = b''.join(struct.pack('<h', int(12000 * math.sin(2 * math.pi * 440 * i / rate)) if f % 12 == 0 and i < 882 else 0) for i in range(per))
    body += tag(19, s) + tag(1, b'')
body += tag(0, b'')
# The stage: a RECT of 15-bit fields, 0..4000 x 0..3000 twips
bits = '01111' + format(0, '015b') + format(4000, '015b') + format(0, '015b') + format(3000, '015b')
bits += '0' * (-len(bits) % 8)
rect = bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))
head = rect + struct.pack('<HH', fps << 8, n)
data = head + body
open(out, 'wb').write(b'FWS' + bytes([8]) + struct.pack('<I', 8 + len(data)) + data)
