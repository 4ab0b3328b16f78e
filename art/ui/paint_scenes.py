#!/usr/bin/env python3
# Paints the big set pieces as SVG sources (art/sources/): the title's street at dusk with its wings, and
# the fight's painted desert, far and near, centre and wings, each in rows of 422. Seeded, so a repaint
# gives the same pictures; run it again after changing it, and commit the SVGs it writes.
import math, os, random

OUT = os.path.join(os.path.dirname(__file__), '..', 'sources')
INK = '#1e0f0a'

def svg(w, h, body):
    return f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">{body}</svg>\n'

def ridge(rng, x0, x1, base, rise, step, flat=0.5):
    # A mesa line: flat tops and steep sides, from x0 to x1 at about `base`.
    pts, x, y = [], x0, base
    while x <= x1 + step:
        if rng.random() < flat:
            y = base - rng.uniform(0.55, 1.0) * rise
            pts.append((x, y)); x += rng.uniform(step, step * 2.5); pts.append((x, y))
        else:
            y = base - rng.uniform(0.0, 0.3) * rise
            pts.append((x, y)); x += rng.uniform(step * 0.4, step)
    return pts

def poly(pts, bottom, fill, stroke=INK, sw=2.5, extra=''):
    d = f'M{pts[0][0]:.1f} {bottom} ' + ' '.join(f'L{x:.1f} {y:.1f}' for x, y in pts) + f' L{pts[-1][0]:.1f} {bottom} Z'
    return f'<path d="{d}" fill="{fill}" stroke="{stroke}" stroke-width="{sw}" stroke-linejoin="round" {extra}/>'

def sky(w, h, top, mid, low, id_='sky'):
    return (f'<defs><linearGradient id="{id_}" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="{top}"/>'
            f'<stop offset="0.55" stop-color="{mid}"/><stop offset="1" stop-color="{low}"/></linearGradient></defs>'
            f'<rect width="{w}" height="{h}" fill="url(#{id_})"/>')

def cactus(x, y, s):
    return (f'<g transform="translate({x:.1f} {y:.1f}) scale({s:.2f})" stroke="{INK}" stroke-width="3" stroke-linejoin="round">'
            '<path d="M-8 0 V-60 C-8 -70 8 -70 8 -60 V0 Z" fill="#8fa06a"/>'
            '<path d="M-8 -30 H-20 C-26 -30 -28 -34 -28 -38 V-50 C-28 -56 -20 -56 -20 -50 V-40 H-8" fill="#8fa06a"/>'
            '<path d="M8 -22 H18 C24 -22 26 -26 26 -30 V-44 C26 -50 18 -50 18 -44 V-32 H8" fill="#8fa06a"/>'
            '<path d="M-2 -62 V-4" stroke="#b4c48c" stroke-width="2"/></g>')

def rock(x, y, s, fill='#c9774a'):
    return (f'<g transform="translate({x:.1f} {y:.1f}) scale({s:.2f})"><path d="M-30 0 L-24 -18 L-8 -26 L10 -22 L26 -10 L32 0 Z" '
            f'fill="{fill}" stroke="{INK}" stroke-width="3" stroke-linejoin="round"/><path d="M-20 -14 L-6 -20 L6 -18" stroke="#e8a070" '
            'stroke-width="3" fill="none"/></g>')

# The wings stand left and right of the 390 px centre, each 600 wide: the backdrop's lines run on
# across the joins, so they are drawn once over the whole width and each piece takes its stretch.
WING = 600
WHOLE = (-WING - 10, 390 + WING + 10)

def stretch(pts, x_off, w):
    # The points of a line over the whole width that fall in a piece (one beyond each edge), moved
    # into the piece's own space.
    inside = [i for i, (x, _) in enumerate(pts) if x_off - 10 <= x <= x_off + w + 10]
    lo, hi = max(0, inside[0] - 1), min(len(pts) - 1, inside[-1] + 1)
    return [(x - x_off, y) for x, y in pts[lo:hi + 1]]

_rng = random.Random(7)
RIDGES = [(ridge(_rng, *WHOLE, 300, 90, 30), '#9a5a72', 2),
          (ridge(_rng, *WHOLE, 360, 70, 24, 0.4), '#96573a', 2.5),
          (ridge(_rng, *WHOLE, 410, 30, 18, 0.3), '#c88d62', 2.5)]

def hills(base, swell):
    # A rolling ground line over the whole width, in steps of 10 px.
    return [(x, base - swell * (0.6 * math.cos(2 * math.pi * (x - 195) / 1300) + 0.4 * math.cos(2 * math.pi * (x - 60) / 470)))
            for x in range(WHOLE[0] - 10, WHOLE[1] + 20, 10)]

GROUND = hills(238, 14)
_poles = random.Random(11)
# Two poles stand in the centre's own width (a phone sees them), the rest about as far apart.
POLES = [x + _poles.uniform(-20, 20) for x in (-470, -215, 60, 330, 590, 850)]
GROUND_SHADE = hills(292, 12)

def ground(pts, fill, stroke=None, extra=''):
    # The ground under a line: filled to the bottom, its top (and only its top) inked.
    top = ' '.join(f'L{x:.1f} {y:.1f}' for x, y in pts[1:])
    out = f'<path d="M{pts[0][0]:.1f} 430 L{pts[0][0]:.1f} {pts[0][1]:.1f} {top} L{pts[-1][0]:.1f} 430 Z" fill="{fill}" {extra}/>'
    if stroke:
        out += f'<path d="M{pts[0][0]:.1f} {pts[0][1]:.1f} {top}" fill="none" stroke="{stroke}" stroke-width="3" stroke-linejoin="round"/>'
    return out

def far(w, row, seed, x_off):
    rng = random.Random(seed)
    if row == 0:
        body = sky(w, 422, '#4a2c7a', '#d0607e', '#f6b27e')
        # One sun over the street: the wings that wide windows add carry only sky.
        if x_off == 0:
            body += f'<circle cx="{w*0.3:.0f}" cy="150" r="46" fill="#fff7b0" opacity="0.85"/>'
        for pts, fill, sw in RIDGES:
            body += poly(stretch(pts, x_off, w), 430, fill, sw=sw)
        return svg(w, 422, body)
    body = sky(w, 422, '#c88d62', '#e6be8e', '#e8cfa4', 'floor')
    for _ in range(int(w / 40)):
        x, y = rng.uniform(0, w), rng.uniform(30, 400)
        body += f'<ellipse cx="{x:.0f}" cy="{y:.0f}" rx="{rng.uniform(10,40):.0f}" ry="{rng.uniform(2,6):.0f}" fill="#d6a878" opacity="0.7"/>'
    return svg(w, 422, body)

def near(w, row, seed, x_off):
    rng = random.Random(seed)
    if row == 0:
        body = ''
        # The telegraph line runs pole to pole over the joins; a pole by an edge shows in both pieces.
        for a, b in zip(POLES, POLES[1:]):
            if b < x_off - 40 or a > x_off + w + 40:
                continue
            for y in (248, 262):
                body += (f'<path d="M{a - x_off:.0f} {y} Q{(a + b) / 2 - x_off:.0f} {y + 38} {b - x_off:.0f} {y}" '
                         f'stroke="{INK}" stroke-width="2" fill="none"/>')
        for x in POLES:
            if x_off - 40 <= x <= x_off + w + 40:
                x -= x_off
                body += (f'<g stroke="{INK}" stroke-width="3"><rect x="{x-5:.0f}" y="230" width="10" height="192" fill="#5c2a0c"/>'
                         f'<rect x="{x-34:.0f}" y="244" width="68" height="8" fill="#5c2a0c"/></g>')
        for _ in range(3):
            x, y = rng.uniform(0.2, 0.8) * w, rng.uniform(60, 160)
            body += f'<path d="M{x-12:.0f} {y:.0f} q6 -6 12 0 q6 -6 12 0" stroke="{INK}" stroke-width="3" fill="none"/>'
        return svg(w, 422, body)
    body = ground(stretch(GROUND, x_off, w), '#e8cfa4', INK)
    body += ground(stretch(GROUND_SHADE, x_off, w), '#d6a878', extra='opacity="0.8"')
    for _ in range(max(2, int(w / 120))):
        body += rock(rng.uniform(20, w - 20), rng.uniform(300, 410), rng.uniform(0.8, 1.6))
    for _ in range(max(1, int(w / 150))):
        body += cactus(rng.uniform(30, w - 30), rng.uniform(280, 400), rng.uniform(0.9, 1.6))
    return svg(w, 422, body)

def building(x, y, w, h, fill, rng, sign=None):
    out = (f'<g stroke="{INK}" stroke-width="3" stroke-linejoin="round"><path d="M{x} {y+h} V{y+18} H{x+8} V{y} H{x+w-8} V{y+18} H{x+w} V{y+h} Z" fill="{fill}"/>')
    for wx in range(int(x + 12), int(x + w - 20), 26):
        lit = '#ffd91a' if rng.random() < 0.6 else '#22264e'
        out += f'<rect x="{wx}" y="{y+40}" width="14" height="20" fill="{lit}"/>'
    out += f'<rect x="{x+w/2-10:.0f}" y="{y+h-34}" width="20" height="34" fill="#3a2c22"/>'
    if sign:
        out += f'<rect x="{x+10}" y="{y+6}" width="{w-20}" height="18" fill="#5c2c16"/>'
        out += f'</g><text x="{x+w/2:.0f}" y="{y+20}" text-anchor="middle" font-family="Bungee" font-size="11" fill="#fff4d6">{sign}</text>'
    else:
        out += '</g>'
    return out

def title(w, seed, mid):
    rng = random.Random(seed)
    body = sky(w, 844, '#160f33', '#4a1f5c', '#ffb067')
    for _ in range(int(w / 12)):
        body += f'<circle cx="{rng.uniform(0,w):.0f}" cy="{rng.uniform(0,300):.0f}" r="{rng.uniform(0.6,1.8):.1f}" fill="#fff4d6" opacity="{rng.uniform(0.4,1):.2f}"/>'
    body += poly(ridge(rng, -10, w + 10, 470, 120, 40), 850, '#64405e', sw=2)
    body += poly(ridge(rng, -10, w + 10, 520, 60, 30, 0.4), 850, '#5a3224')
    body += f'<rect x="0" y="600" width="{w}" height="244" fill="#92646c"/>'
    body += f'<path d="M{w/2-40 if mid else -10:.0f} 844 L{w/2-8 if mid else w*0.4:.0f} 600 L{w/2+8 if mid else w*0.6:.0f} 600 L{w/2+40 if mid else w+10:.0f} 844 Z" fill="#ae8256"/>'
    names = ['SALOON', 'HOTEL', 'BANK', 'JAIL', 'BARBER', 'ASSAY', 'STABLES', 'POST']
    xs = [10, 100, 250, 300] if mid else [30 + i * 110 for i in range(int((w - 60) / 110))]
    fills = ['#96573a', '#5a2e2a', '#9a5a72', '#213a56', '#c9774a']
    for i, x in enumerate(xs):
        if mid and 120 < x < 260:
            continue
        bw = rng.randint(70, 96)
        bh = rng.randint(110, 170)
        body += building(x, 600 - bh, bw, bh, fills[i % len(fills)], rng, names[(i + seed) % len(names)])
    if mid:
        # The casino at the end of the street, its neon lit.
        body += (f'<g stroke="{INK}" stroke-width="3"><rect x="140" y="380" width="110" height="220" fill="#24161c"/>'
                 f'<path d="M130 380 L195 330 L260 380 Z" fill="#5a2e2a"/><rect x="156" y="420" width="78" height="40" rx="6" fill="#240a1e"/></g>'
                 f'<text x="195" y="448" text-anchor="middle" font-family="Bungee" font-size="16" fill="#ff2e93">JUBILO</text>'
                 f'<rect x="178" y="540" width="34" height="60" fill="#ffd91a" stroke="{INK}" stroke-width="3"/>')
    body += f'<rect x="0" y="800" width="{w}" height="44" fill="#5a3e52" opacity="0.6"/>'
    return svg(w, 844, body)

def write(name, text):
    with open(os.path.join(OUT, name + '.svg'), 'w') as f:
        f.write(text)

write('title', title(390, 1877, True))
write('title-left', title(904, 18, False))
write('title-right', title(904, 77, False))
for row in (0, 1):
    write(f'far-center-{row}', far(390, row, 10 + row, 0))
    write(f'far-left-{row}', far(600, row, 20 + row, -WING))
    write(f'far-right-{row}', far(600, row, 30 + row, 390))
    write(f'near-center-{row}', near(390, row, 40 + row, 0))
    write(f'near-left-{row}', near(600, row, 50 + row, -WING))
    write(f'near-right-{row}', near(600, row, 60 + row, 390))
