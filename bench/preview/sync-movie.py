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
rect = bytes([0x70, 0x00, 0x09, 0x60, 0x00, 0x02, 0x58, 0x00])  # nbits 14: 0..4800 x 0..4800? 
# RECT with nbits=15: xmin 0 xmax 4000 ymin 0 ymax 3000
bits = '01111' + format(0, '015b') + format(4000, '015b') + format(0, '015b') + format(3000, '015b')
bits += '0' * (-len(bits) % 8)
rect = bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))
head = rect + struct.pack('<HH', fps << 8, n)
data = head + body
open(out, 'wb').write(b'FWS' + bytes([8]) + struct.pack('<I', 8 + len(data)) + data)
