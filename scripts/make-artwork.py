#!/usr/bin/python3
"""Generate the launcher's artwork procedurally.

Writes, relative to the repository root (the parent of this script's folder):

  resources/icon.xpm                 application icon, 256x256, XPM 3 as C source
  resources/galvorance-launcher.png  the same icon as a PNG, for desktop installation
  resources/galvorance-launcher-512.png  the icon drawn at 512x512, for 200 % desktops
  resources/left.png                 the 240x480 banner shown beside the launcher
  resources/left_2x.png              the banner drawn at 480x960, shown at 200 %

Everything is drawn from code with fixed random seeds, so every run writes the
same bytes.  Needs only Debian's python3 and python3-pil; no network access.

    /usr/bin/python3 scripts/make-artwork.py
"""

import math
import os
import random
import struct
import zlib

from PIL import Image, ImageChops, ImageDraw, ImageFilter

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RESOURCES = os.path.join(ROOT, "resources")

# ---------------------------------------------------------------------------
# Icon: pixel art on a 64x64 grid, scaled x4 with nearest neighbour.
# ---------------------------------------------------------------------------

GRID = 64
SCALE = 4
ICON_SIZE = GRID * SCALE

# Palette: name -> (R, G, B).  Order fixes the XPM characters.
PALETTE = [
    ("bg", (0x16, 0x08, 0x22)),       # dark purple square
    ("glow1", (0x24, 0x0E, 0x3A)),    # outermost glow ring
    ("glow2", (0x36, 0x15, 0x58)),
    ("glow3", (0x4E, 0x1E, 0x7C)),
    ("glow4", (0x6C, 0x2C, 0xA2)),
    ("glow5", (0x8E, 0x44, 0xC8)),    # innermost glow ring
    ("floor", (0x0C, 0x04, 0x12)),    # shadow under the foot
    ("outline", (0x2E, 0x14, 0x06)),  # dark outline around the goblet
    ("gold0", (0x5E, 0x33, 0x0A)),    # deepest shadow
    ("gold1", (0x8C, 0x55, 0x10)),    # shadow
    ("gold2", (0xBA, 0x80, 0x1C)),    # dark midtone
    ("gold3", (0xE2, 0xAA, 0x2C)),    # midtone
    ("gold4", (0xF6, 0xD2, 0x5A)),    # light
    ("gold5", (0xFF, 0xF3, 0xB0)),    # highlight
    ("wine0", (0x3A, 0x06, 0x14)),    # inside of the cup
    ("wine1", (0x6E, 0x10, 0x26)),
    ("red0", (0x6A, 0x08, 0x14)),
    ("red1", (0xC8, 0x1E, 0x2E)),
    ("red2", (0xFF, 0x70, 0x74)),
    ("blue0", (0x0C, 0x22, 0x6E)),
    ("blue1", (0x28, 0x5C, 0xDC)),
    ("blue2", (0x8C, 0xBC, 0xFF)),
    ("green0", (0x0A, 0x4E, 0x26)),
    ("green1", (0x1E, 0xAA, 0x4C)),
    ("green2", (0x90, 0xF0, 0xA4)),
    ("white", (0xFF, 0xFF, 0xF4)),    # gem glints and sparkles
    ("spark", (0xD8, 0xB8, 0xFF)),    # sparkle arms
]
PAL_INDEX = {name: i for i, (name, _) in enumerate(PALETTE)}
# One character per pixel; no '"' or '\\' so the C strings need no escapes.
XPM_CHARS = ".+@#$%&*=-;>,')!~{]^/(_:<[}|1234567890abcdefghijklmnopqrstuvwxyz"

GOLD = ["gold0", "gold1", "gold2", "gold3", "gold4", "gold5"]
CX = 32.0  # horizontal centre of the goblet (between columns 31 and 32)


def gold_shade(t, bias=0):
    """Gold tone for a point at relative position t in [-1, 1] across a
    rounded surface lit from the upper left.  bias darkens (<0) or lightens."""
    if t < -0.86:
        level = 3
    elif t < -0.62:
        level = 4
    elif t < -0.40:
        level = 5
    elif t < -0.18:
        level = 4
    elif t < 0.30:
        level = 3
    elif t < 0.66:
        level = 2
    elif t < 0.88:
        level = 1
    else:
        level = 0
    return GOLD[max(0, min(5, level + bias))]


def goblet_half_width(yc):
    """Half-width of the goblet silhouette at height yc (a row's centre, in
    grid cells), plus the part name, or None outside the goblet."""
    if 10 <= yc < 14:            # rim top (drawn as an ellipse elsewhere)
        return None
    if 13 <= yc < 33:            # bowl: rounded, narrowing to the stem
        u = (yc - 13) / 21.0
        return max(3.0, 17.5 * math.sqrt(max(0.0, 1 - u ** 1.8))), "bowl"
    if 33 <= yc < 47:            # stem with a knot in the middle
        k = (yc - 40) / 2.6
        knot = 5.5 * math.sqrt(max(0.0, 1 - k * k))
        neck = 2.6 + (0.9 if yc < 35 or yc > 45 else 0.0)
        if knot > neck:
            return knot, "knot"
        return neck, "stem"
    if 47 <= yc < 53:            # foot flaring out
        u = (yc - 47) / 6.0
        return 3.5 + 11.0 * u ** 1.6, "foot"
    if 53 <= yc < 56:            # foot base
        return 15.5 - (1.5 if yc >= 55 else 0.0), "base"
    return None


def draw_icon_grid(fine=1):
    """Return the 64x64 logical icon as a list of rows of palette indices;
    with fine > 1, (64 * fine) rows of as many finer cells, the smooth
    outlines drawn at that finer step and the small details in blocks."""
    size = GRID * fine
    g = [[PAL_INDEX["bg"]] * size for _ in range(size)]

    def put(x, y, name):
        """Colours the logical cell (x, y): a block of fine x fine cells."""
        for Y in range(y * fine, (y + 1) * fine):
            for X in range(x * fine, (x + 1) * fine):
                put_fine(X, Y, name)

    def put_fine(X, Y, name):
        if 0 <= X < size and 0 <= Y < size:
            g[Y][X] = PAL_INDEX[name]

    def centre(I):
        """Centre of the fine cell I, in logical cells."""
        return (I + 0.5) / fine

    # Radial glow: stepped rings, with a checkerboard dither on each edge.
    rings = [(31.0, "glow1"), (25.0, "glow2"), (19.5, "glow3"),
             (14.5, "glow4"), (10.0, "glow5")]
    gx, gy = 32.0, 24.0
    for Y in range(size):
        for X in range(size):
            d = math.hypot(centre(X) - gx, (centre(Y) - gy) * 1.05)
            name = "bg"
            for r, ring in rings:
                if d < r - 0.8:
                    name = ring
                elif d < r + 0.8 and (X + Y) % 2 == 0:
                    name = ring
            put_fine(X, Y, name)

    # Shadow on the floor under the foot.
    for Y in range(54 * fine, 60 * fine):
        for X in range(size):
            if ((centre(X) - CX) / 20.0) ** 2 + ((centre(Y) - 56.5) / 3.0) ** 2 < 1:
                put_fine(X, Y, "floor")

    # Goblet mask and shading.
    mask = [[False] * size for _ in range(size)]
    for Y in range(size):
        yc = centre(Y)
        hw_part = goblet_half_width(yc)
        if hw_part is None:
            continue
        hw, part = hw_part
        for X in range(size):
            t = (centre(X) - CX) / hw
            if abs(t) > 1.0:
                continue
            mask[Y][X] = True
            bias = 0
            if part == "bowl":
                if yc > 28:
                    bias = -1          # underside of the bowl turns away
                if 18 <= yc < 23:
                    bias = -1          # engraved band that carries the gems
                    if int(yc) in (18, 22):
                        bias = 1       # raised edges of the band
            elif part == "base":
                bias = -1 if yc >= 55 else 0
            elif part == "foot":
                bias = 0
            put_fine(X, Y, gold_shade(t, bias))

    # Rim: an ellipse seen from slightly above, showing the wine inside.
    rim_cy, rim_rx, rim_ry = 13.0, 18.0, 3.6
    for Y in range(8 * fine, 18 * fine):
        for X in range(size):
            dx, dy = centre(X) - CX, centre(Y) - rim_cy
            outer = (dx / rim_rx) ** 2 + (dy / rim_ry) ** 2
            if outer < 1:
                mask[Y][X] = True
                inner = (dx / (rim_rx - 2.2)) ** 2 + ((dy + 0.3) / (rim_ry - 1.4)) ** 2
                if inner < 1:
                    put_fine(X, Y, "wine0" if dy < 0.4 else "wine1")
                else:
                    # lip of the rim: bright on the front-left, darker behind
                    t = dx / rim_rx
                    put_fine(X, Y, gold_shade(t, 1 if dy > 0 else -1))

    # Outline, one logical cell wide: background cells that close to the
    # goblet, straight across or down, become dark.
    for Y in range(size):
        for X in range(size):
            if mask[Y][X]:
                continue
            near = ((X + k * ox, Y + k * oy) for k in range(1, fine + 1)
                    for ox, oy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
            if any(0 <= nx < size and 0 <= ny < size and mask[ny][nx] for nx, ny in near):
                put_fine(X, Y, "outline")

    # Gems: small cut stones with a dark facet, body, light facet and glint.
    def gem(cx, cy, r, colour):
        dark, body, light = colour + "0", colour + "1", colour + "2"
        for y in range(cy - r, cy + r + 1):
            for x in range(cx - r, cx + r + 1):
                d = abs(x - cx) + abs(y - cy)
                if d > r:
                    continue
                if d == r:
                    name = dark
                elif x - cx + y - cy < 0:
                    name = light
                else:
                    name = body
                put(x, y, name)
        put(cx - max(1, r // 2), cy - max(0, r // 2 - 1) - (1 if r > 1 else 0), "white")

    gem(31, 20, 3, "red")       # centre stone on the band
    gem(22, 20, 2, "blue")
    gem(40, 20, 2, "green")
    gem(15, 20, 1, "green")
    gem(47, 20, 1, "blue")
    gem(31, 40, 2, "red")       # on the knot
    gem(25, 52, 1, "blue")      # on the foot
    gem(37, 52, 1, "green")
    gem(31, 27, 1, "blue")      # below the band

    # Gleam on the rim lip and on the bowl's shoulder.
    put(20, 15, "gold5")
    put(21, 15, "white")
    put(20, 25, "white")
    put(20, 24, "gold5")

    # Sparkles: four-pointed stars around the goblet.
    def sparkle(cx, cy, arm):
        put(cx, cy, "white")
        for i in range(1, arm + 1):
            name = "white" if i == 1 and arm > 1 else "spark"
            for ox, oy in ((i, 0), (-i, 0), (0, i), (0, -i)):
                put(cx + ox, cy + oy, name)

    sparkle(10, 9, 3)
    sparkle(54, 14, 2)
    sparkle(52, 36, 1)
    sparkle(9, 31, 1)
    sparkle(45, 5, 1)

    return g


def icon_image(grid, size=ICON_SIZE):
    """Render a grid of palette indices to an opaque RGB image of size pixels."""
    small = Image.new("RGB", (len(grid), len(grid)))
    small.putdata([PALETTE[i][1] for row in grid for i in row])
    return small.resize((size, size), Image.NEAREST)


def write_xpm(grid, path):
    used = sorted({i for row in grid for i in row})
    char = {i: XPM_CHARS[n] for n, i in enumerate(used)}
    lines = ["/* XPM */", "static const char *const icon_xpm[] = {",
             '"%d %d %d 1",' % (ICON_SIZE, ICON_SIZE, len(used))]
    for i in used:
        r, g, b = PALETTE[i][1]
        lines.append('"%s\tc #%02X%02X%02X",' % (char[i], r, g, b))
    rows = []
    for row in grid:
        s = "".join(char[i] * SCALE for i in row)
        rows.extend([s] * SCALE)
    for n, s in enumerate(rows):
        lines.append('"%s"%s' % (s, "," if n < len(rows) - 1 else ""))
    lines.append("};")
    with open(path, "w", encoding="ascii", newline="\n") as f:
        f.write("\n".join(lines) + "\n")
    return len(used)


# ---------------------------------------------------------------------------
# Banner: a painted 240x480 strip.
# ---------------------------------------------------------------------------

BW, BH = 240, 480


def noise_layer(rng, size, lo, hi, k=1):
    """Greyscale noise image of size banner pixels, k device pixels each,
    with values uniformly in [lo, hi]. rng advances by the same amount at
    every k, so the rest of the picture stays where it is."""
    w, h = size
    span = hi - lo + 1
    noise = rng.randbytes(w * h)
    if k > 1:
        noise = random.Random(noise).randbytes(w * h * k * k)
    data = bytes(lo + (b * span >> 8) for b in noise)
    return Image.frombytes("L", (w * k, h * k), data)


def stone_wall(rng, k):
    """Stone-block wall, blurred, in cool violet-grey tones."""
    wall = Image.new("RGB", (BW * k, BH * k), (14, 8, 20))
    d = ImageDraw.Draw(wall)
    S = lambda *a: [c * k for c in a]
    y = -6
    row = 0
    while y < BH:
        h = rng.randint(30, 40)
        x = -rng.randint(0, 40) if row % 2 else -rng.randint(20, 60)
        while x < BW:
            w = rng.randint(46, 78)
            v = rng.randint(-20, 20)
            warm = rng.randint(-6, 6)
            base = (70 + v + warm, 58 + v, 86 + v - warm)
            d.rectangle(S(x + 2, y + 2, x + w - 2, y + h - 2), fill=base)
            # lighter top edge and darker bottom edge of each block
            d.line(S(x + 3, y + 3, x + w - 3, y + 3),
                   fill=tuple(c + 14 for c in base), width=2 * k)
            d.line(S(x + 3, y + h - 3, x + w - 3, y + h - 3),
                   fill=tuple(max(0, c - 16) for c in base), width=2 * k)
            # a few chips and cracks
            for _ in range(rng.randint(0, 3)):
                cx, cy = x + rng.randint(6, w - 6), y + rng.randint(6, h - 6)
                r = rng.randint(2, 5)
                d.ellipse(S(cx - r, cy - r, cx + r, cy + r),
                          fill=tuple(max(0, c - 12) for c in base))
            x += w
        y += h
        row += 1
    # stone grain
    grain = noise_layer(rng, (BW, BH), 0, 60, k).filter(ImageFilter.GaussianBlur(1.2 * k))
    grain_rgb = Image.merge("RGB", (grain, grain, grain))
    wall = ImageChops.add(wall, grain_rgb, 1.0, -30)
    return wall.filter(ImageFilter.GaussianBlur(2.6 * k))


def radial(k, cx, cy, rx, ry, power=1.0):
    """L image of the banner at k device pixels a banner pixel: 255 at
    (cx, cy) falling smoothly to 0 at the ellipse edge (in banner pixels)."""
    w, h = size = (BW * k, BH * k)
    small_w, small_h = max(1, w // 4), max(1, h // 4)
    data = bytearray(small_w * small_h)
    for j in range(small_h):
        dy = ((j + 0.5) * 4 / k - cy) / ry
        for i in range(small_w):
            dx = ((i + 0.5) * 4 / k - cx) / rx
            t = 1.0 - math.sqrt(dx * dx + dy * dy)
            if t > 0:
                data[j * small_w + i] = int(255 * (t ** power) + 0.5)
    img = Image.frombytes("L", (small_w, small_h), bytes(data))
    return img.resize(size, Image.BICUBIC).filter(ImageFilter.GaussianBlur(2 * k))


def tint(mask, colour):
    """RGB image of the given colour, scaled by mask."""
    return Image.merge("RGB", [mask.point(lambda v, c=c: v * c // 255)
                               for c in colour])


def screen(a, b):
    return ImageChops.screen(a, b)


# Banner chalice geometry (in banner pixels).
BCX = 120.0


def chalice_profile(y):
    """Half-width and part of the banner chalice at row y, or None."""
    if 150 <= y < 252:                      # bowl
        u = (y - 150) / 108.0
        return max(9.0, 74.0 * math.sqrt(max(0.0, 1 - u ** 1.7))), "bowl"
    if 252 <= y < 330:                      # stem with knots
        hw = 9.0 + 2.0 * math.cos((y - 252) / 78.0 * math.pi * 2) ** 2
        k = (y - 290) / 13.0
        if abs(k) < 1:
            hw = max(hw, 24.0 * math.sqrt(1 - k * k))
        k2 = (y - 258) / 6.0
        if abs(k2) < 1:
            hw = max(hw, 17.0 * math.sqrt(1 - k2 * k2))
        return hw, "stem"
    if 330 <= y < 372:                      # foot
        u = (y - 330) / 42.0
        return 12.0 + 52.0 * u ** 1.8, "foot"
    if 372 <= y < 384:                      # base ring
        return 66.0 - (y - 372) * 0.25, "base"
    return None


def gold_colour(t, v, y):
    """Smooth gold for relative x position t in [-1, 1]; v is extra brightness."""
    # light comes from the upper left and from the violet glow behind (rim light)
    key = math.exp(-((t + 0.45) / 0.28) ** 2)          # broad highlight
    spec = math.exp(-((t + 0.52) / 0.07) ** 2)         # sharp specular line
    body = 0.55 - 0.40 * t
    rim = math.exp(-((t - 0.93) / 0.08) ** 2)          # violet rim light
    b = max(0.0, min(1.4, body + 0.55 * key + v))
    r = 60 + 190 * b + 80 * spec
    g = 30 + 150 * b + 90 * spec
    bl = 8 + 40 * b * b + 120 * spec
    r += 90 * rim
    g += 20 * rim
    bl += 150 * rim
    return (min(255, int(r)), min(255, int(g)), min(255, int(bl)))


def draw_chalice(k):
    """Return (RGB image, L mask) of the golden chalice, antialiased, at k
    device pixels a banner pixel."""
    ss = 2 * k
    W, H = BW * ss, BH * ss
    img = Image.new("RGB", (W, H), (0, 0, 0))
    mask = Image.new("L", (W, H), 0)
    px = img.load()
    mp = mask.load()
    for Y in range(130 * ss, 386 * ss):
        y = (Y + 0.5) / ss
        prof = chalice_profile(y)
        if prof is None:
            continue
        hw, part = prof
        x0 = int((BCX - hw) * ss) - 1
        x1 = int((BCX + hw) * ss) + 2
        for X in range(max(0, x0), min(W, x1)):
            x = (X + 0.5) / ss
            t = (x - BCX) / hw
            if abs(t) > 1:
                continue
            v = 0.0
            if part == "bowl":
                if 176 <= y < 200:
                    v = -0.28                                  # engraved band
                    if y < 180 or y >= 196:
                        v = 0.15                               # beaded edges
                v -= max(0.0, (y - 225) / 60.0) * 0.5          # underside
            elif part == "stem":
                v = -0.1
            elif part == "foot":
                v = -0.05 - 0.3 * (1 - (y - 330) / 42.0)
            elif part == "base":
                v = 0.1 if y < 376 else -0.3
            px[X, Y] = gold_colour(t, v, y)
            mp[X, Y] = 255

    d = ImageDraw.Draw(img)
    dm = ImageDraw.Draw(mask)
    S = lambda *a: [c * ss for c in a]

    # Rim ellipse with dark wine inside, catching violet light.
    d.ellipse(S(BCX - 76, 138, BCX + 76, 164), fill=(200, 150, 40))
    dm.ellipse(S(BCX - 76, 138, BCX + 76, 164), fill=255)
    d.ellipse(S(BCX - 74, 140, BCX + 74, 162), fill=(250, 215, 110))
    d.ellipse(S(BCX - 68, 142, BCX + 68, 160), fill=(120, 70, 14))
    d.ellipse(S(BCX - 66, 144, BCX + 66, 160), fill=(70, 8, 30))
    d.ellipse(S(BCX - 50, 147, BCX + 30, 156), fill=(120, 24, 60))
    d.ellipse(S(BCX - 34, 149, BCX + 4, 153), fill=(190, 80, 140))

    # Filigree: mirrored spiral scrolls with tails, engraved dark with a
    # bright edge that catches the light.
    def polyline(points, colour, width):
        d.line([(x * ss, y * ss) for x, y in points], fill=colour, width=width,
               joint="curve")

    def scroll(cx, cy, r, direction, tail):
        pts = []
        steps = 40
        for k in range(steps + 1):
            u = k / steps
            a = math.pi * 0.5 + direction * u * 2.6 * math.pi
            rr = r * (1 - 0.82 * u)
            pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
        pts.reverse()
        # tail: from the spiral's outer end, sweep to (tx, ty) via (qx, qy)
        (qx, qy), (tx, ty) = tail
        x0, y0 = pts[-1]
        for k in range(1, 17):
            u = k / 16
            pts.append(((1 - u) ** 2 * x0 + 2 * u * (1 - u) * qx + u * u * tx,
                        (1 - u) ** 2 * y0 + 2 * u * (1 - u) * qy + u * u * ty))
        polyline([(x + 0.6, y + 0.6) for x, y in pts], (255, 236, 160), ss)
        polyline(pts, (104, 56, 8), ss + ss // 2)

    for side in (-1, 1):
        # large scrolls under the band, tails meeting at the centre line
        scroll(BCX + side * 26, 219, 8.5, side,
               ((BCX + side * 10, 236), (BCX + side * 1.5, 214)))
        scroll(BCX + side * 52, 214, 6.5, -side,
               ((BCX + side * 44, 230), (BCX + side * 34, 232)))
        # small scrolls on the foot
        scroll(BCX + side * 28, 358, 5, side,
               ((BCX + side * 16, 366), (BCX + side * 9, 352)))
    # a teardrop leaf on the centre line between the scroll tails
    d.polygon(S(BCX, 206, BCX + 4, 216, BCX, 226, BCX - 4, 216), fill=(120, 66, 10))
    d.polygon(S(BCX - 0.5, 209, BCX + 2, 216, BCX - 0.5, 222, BCX - 2.5, 216),
              fill=(250, 222, 120))
    # beads along the band edges
    for y_b in (178, 197):
        for ox in range(-66, 67, 7):
            hw = chalice_profile(y_b)[0]
            if abs(ox) > hw - 4:
                continue
            t = ox / hw
            c = gold_colour(t, 0.35, y_b)
            d.ellipse(S(BCX + ox - 1.6, y_b - 1.6, BCX + ox + 1.6, y_b + 1.6), fill=c)

    # Gems set into the band and the knot.
    def gem(cx, cy, rx, ry, base, bright):
        d.ellipse(S(cx - rx - 2, cy - ry - 2, cx + rx + 2, cy + ry + 2), fill=(130, 80, 14))
        d.ellipse(S(cx - rx - 1, cy - ry - 1, cx + rx + 1, cy + ry + 1), fill=(250, 214, 100))
        d.ellipse(S(cx - rx, cy - ry, cx + rx, cy + ry), fill=base)
        d.ellipse(S(cx - rx * 0.7, cy - ry * 0.75, cx + rx * 0.3, cy + ry * 0.2), fill=bright)
        d.ellipse(S(cx - rx * 0.55, cy - ry * 0.6, cx - rx * 0.15, cy - ry * 0.2),
                  fill=(255, 255, 240))

    gem(BCX, 188, 9, 8, (150, 10, 30), (240, 60, 80))
    gem(BCX - 32, 188, 6, 6, (16, 40, 150), (70, 130, 250))
    gem(BCX + 32, 188, 6, 6, (10, 110, 50), (60, 220, 110))
    gem(BCX - 56, 188, 3, 4, (10, 110, 50), (60, 220, 110))
    gem(BCX + 56, 188, 3, 4, (16, 40, 150), (70, 130, 250))
    gem(BCX, 290, 6, 6, (16, 40, 150), (70, 130, 250))
    gem(BCX - 15, 290, 3, 4, (150, 10, 30), (240, 60, 80))
    gem(BCX + 15, 290, 3, 4, (150, 10, 30), (240, 60, 80))
    gem(BCX, 364, 5, 4, (10, 110, 50), (60, 220, 110))

    img = img.resize((BW * k, BH * k), Image.LANCZOS)
    mask = mask.resize((BW * k, BH * k), Image.LANCZOS)
    return img, mask


def light_rays(rng, cx, cy, k):
    """Soft rays fanning out from (cx, cy)."""
    layer = Image.new("L", (BW * k, BH * k), 0)
    d = ImageDraw.Draw(layer)
    n = 15
    for i in range(n):
        a = -math.pi / 2 + (i - (n - 1) / 2) * (2.4 / n) + rng.uniform(-0.05, 0.05)
        spread = rng.uniform(0.025, 0.06)
        length = rng.uniform(260, 420)
        p1 = (cx + length * math.cos(a - spread), cy + length * math.sin(a - spread))
        p2 = (cx + length * math.cos(a + spread), cy + length * math.sin(a + spread))
        d.polygon([(c * k) for p in ((cx, cy), p1, p2) for c in p],
                  fill=rng.randint(70, 150))
    layer = layer.filter(ImageFilter.GaussianBlur(5 * k))
    # rays fade with distance from the source
    fade = radial(k, cx, cy, 320, 320, 1.2)
    return ImageChops.multiply(layer, fade)


def sparkle(d, x, y, size, colour):
    """Four-pointed star sparkle."""
    for dx, dy in ((1, 0), (0, 1)):
        d.polygon([(x - dx * size, y - dy * size), (x + dy * size * 0.14, y + dx * size * 0.14),
                   (x + dx * size, y + dy * size), (x - dy * size * 0.14, y - dx * size * 0.14)],
                  fill=colour)
    d.ellipse([x - size * 0.18, y - size * 0.18, x + size * 0.18, y + size * 0.18], fill=(255, 255, 255))


def make_banner(k=1):
    """The banner at k device pixels a banner pixel: the same picture at
    every k, each drawn at its own size."""
    rng = random.Random(0x6A1F0)
    size = (BW * k, BH * k)
    S = lambda *a: [c * k for c in a]
    img = stone_wall(rng, k)

    # Colour grade the wall toward violet and darken it away from the centre.
    violet_wash = Image.new("RGB", size, (150, 110, 200))
    img = ImageChops.multiply(img, violet_wash)
    img = ImageChops.add(img, img, 1.0, 0)  # lift back up after the multiply

    # Violet magical haze behind the chalice, in several soft layers.
    haze = tint(radial(k, 120, 200, 200, 250, 1.4), (150, 50, 220))
    img = screen(img, haze)
    core = tint(radial(k, 120, 175, 110, 120, 1.6), (230, 140, 255))
    img = screen(img, core)
    # drifting mist bands
    mist = Image.new("L", size, 0)
    dm = ImageDraw.Draw(mist)
    for _ in range(9):
        y = rng.randint(60, 440)
        x = rng.randint(-80, 160)
        dm.ellipse(S(x, y, x + rng.randint(140, 260), y + rng.randint(18, 40)),
                   fill=rng.randint(40, 90))
    mist = mist.filter(ImageFilter.GaussianBlur(14 * k))
    img = screen(img, tint(mist, (170, 90, 230)))

    # Golden light rays from the cup's mouth.
    rays = light_rays(rng, 120, 150, k)
    img = screen(img, tint(rays, (255, 210, 120)))

    # Floor: a stone ledge the chalice stands on, lit from above.
    floor = Image.new("L", size, 0)
    ImageDraw.Draw(floor).rectangle(S(0, 384, BW, BH), fill=255)
    floor = floor.filter(ImageFilter.GaussianBlur(1.5 * k))
    ledge = Image.new("RGB", size, (0, 0, 0))
    ld = ImageDraw.Draw(ledge)
    for y in range(380 * k, BH * k):
        u = (y - 380 * k) / ((BH - 380) * k)
        ld.line([0, y, BW * k, y], fill=(int(70 - 50 * u), int(48 - 36 * u), int(92 - 58 * u)))
    ledge_grain = noise_layer(rng, (BW, BH), 0, 40, k).filter(ImageFilter.GaussianBlur(0.8 * k))
    ledge = ImageChops.add(ledge, Image.merge("RGB", (ledge_grain,) * 3), 1.0, -20)
    img = Image.composite(ledge, img, floor)
    # Glow pooled on the ledge beneath the chalice.
    pool = tint(radial(k, 120, 392, 130, 34, 1.3), (255, 190, 120))
    img = screen(img, pool)

    # Contact shadow under the base.
    shadow = radial(k, 120, 386, 80, 9, 0.8)
    img = ImageChops.subtract(img, Image.merge("RGB", (shadow,) * 3), 1.4)

    # The chalice, with a warm bloom around it.
    cup, mask = draw_chalice(k)
    bloom = mask.filter(ImageFilter.GaussianBlur(16 * k))
    img = screen(img, tint(bloom, (200, 130, 60)))
    img = Image.composite(cup, img, mask)
    bloom2 = tint(mask.filter(ImageFilter.GaussianBlur(4 * k)), (90, 60, 20))
    highlights = ImageChops.multiply(cup, Image.merge("RGB", (mask,) * 3)).point(
        lambda v: max(0, v - 200) * 3)
    img = screen(img, ImageChops.add(bloom2.point(lambda v: v // 3),
                                     highlights.filter(ImageFilter.GaussianBlur(3 * k))))

    # Sparkles and floating motes.
    sp = Image.new("RGB", size, (0, 0, 0))
    ds = ImageDraw.Draw(sp)
    for _ in range(40):
        x, y = rng.uniform(10, 230), rng.uniform(20, 370)
        r = rng.uniform(0.6, 1.8)
        c = rng.choice([(255, 220, 140), (220, 170, 255), (255, 240, 200)])
        ds.ellipse(S(x - r, y - r, x + r, y + r), fill=c)
    motes = sp.filter(ImageFilter.GaussianBlur(1.2 * k))
    img = screen(img, ImageChops.add(motes, motes))
    stars = Image.new("RGB", size, (0, 0, 0))
    dst = ImageDraw.Draw(stars)
    for x, y, s in ((62, 148, 13), (186, 166, 9), (150, 118, 7), (44, 236, 6),
                    (198, 300, 8), (84, 96, 5), (176, 80, 6), (36, 350, 5)):
        sparkle(dst, x * k, y * k, s * k, (255, 236, 180))
    img = screen(img, stars.filter(ImageFilter.GaussianBlur(0.6 * k)))
    img = screen(img, stars.filter(ImageFilter.GaussianBlur(4 * k)))

    # Vignette: darken edges, top and bottom.
    vig = radial(k, 120, 230, 250, 400, 0.6)
    vig = vig.point(lambda v: 90 + v * 165 // 255)
    img = ImageChops.multiply(img, Image.merge("RGB", (vig,) * 3))

    # Painterly finish: slight smoothing plus fine canvas grain.
    img = img.filter(ImageFilter.SMOOTH)
    grain = noise_layer(rng, (BW, BH), 0, 8, k)
    img = ImageChops.add(img, Image.merge("RGB", (grain,) * 3), 1.0, -4)

    out = img.convert("RGBA")
    out.putalpha(255)
    return out


def save_png(img, path):
    # No metadata chunks: Pillow writes only IHDR/IDAT/IEND unless told otherwise.
    img.save(path, "PNG", optimize=True)


def save_stored_png(img, path):
    """Writes an RGBA image as a PNG whose rows are neither filtered nor
    compressed. The launcher decodes a banner on every start, and inflating
    and unfiltering it costs several times more than copying it; the program
    grows by the difference in size instead."""
    width, height = img.size
    raw = img.tobytes()
    stride = width * 4
    rows = b"".join(b"\0" + raw[y * stride:(y + 1) * stride] for y in range(height))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data)))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                + chunk(b"IDAT", zlib.compress(rows, 0)) + chunk(b"IEND", b""))


def main():
    os.makedirs(RESOURCES, exist_ok=True)
    grid = draw_icon_grid()
    n = write_xpm(grid, os.path.join(RESOURCES, "icon.xpm"))
    icon = icon_image(grid).convert("RGBA")
    icon.putalpha(255)
    save_png(icon, os.path.join(RESOURCES, "galvorance-launcher.png"))
    icon_2x = icon_image(draw_icon_grid(2), 2 * ICON_SIZE).convert("RGBA")
    icon_2x.putalpha(255)
    save_png(icon_2x, os.path.join(RESOURCES, "galvorance-launcher-512.png"))
    save_stored_png(make_banner(), os.path.join(RESOURCES, "left.png"))
    save_stored_png(make_banner(2), os.path.join(RESOURCES, "left_2x.png"))
    print("icon.xpm: %d colours, 1 char per pixel" % n)


if __name__ == "__main__":
    main()
